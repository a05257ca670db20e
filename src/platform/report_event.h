#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tindral::platform {

struct ReportException
{
    QString type; // the error's type name, e.g. "StateError"
    QString value; // its text
    QString stackTrace; // free text; empty when there is none
};

struct ReportBreadcrumb
{
    QDateTime timestamp;
    QString category;
    QString message;
};

// One error or message event as the reporter sends it. The event filter sees and may change it.
struct ReportEvent
{
    enum class Level { info, warning, error };

    QString eventId; // 32 lower-case hex digits
    QDateTime timestamp;
    Level level = Level::error;
    std::optional<QString> message;
    QList<ReportException> exceptions;
    QVariantMap extras;
    QMap<QString, QString> tags;
    QList<ReportBreadcrumb> breadcrumbs;
    std::optional<QString> userId;
    QString environment;
    QString release;

    [[nodiscard]] QJsonObject toJson() const;
};

[[nodiscard]] QString newEventId();
// Seconds since the epoch with millisecond precision, as the report format counts time.
[[nodiscard]] double reportTimestamp(const QDateTime &moment);

// The type name carried by an error's text form: the identifier before the first ":"
// ("_AssertionError: failed" gives "_AssertionError"), the text itself when it is one
// identifier, else "Error".
[[nodiscard]] QString exceptionTypeName(const QString &errorText);

} // namespace tindral::platform
