/*
 * Writes single values as log text, as the end points of the container and model templates in the
 * header. Enums pass their type name to enumText, and a JSON object is printed compact so that it
 * stays on one line.
 */
#include "service/models/base/text_form.h"

#include "service/json/converters.h"
#include "service/json/json_fields.h"

#include <QJsonDocument>

namespace tindral {

QString textOf(const QString &value) { return value; }
QString textOf(qint64 value) { return QString::number(value); }
QString textOf(int value) { return QString::number(value); }
QString textOf(double value) { return json::formatDecimal(value); }
QString textOf(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString textOf(FileTypeCode value) { return enumText(value, "FileTypeCode"); }
QString textOf(BookDownloadState value) { return enumText(value, "BookDownloadState"); }
QString textOf(OSType value) { return enumText(value, "OSType"); }
QString textOf(EpisodeOpenStatus value) { return enumText(value, "EpisodeOpenStatus"); }

QString textOf(const QJsonObject &value)
{
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

QString textOf(const QJsonValue &value) { return json::StringConverter::fromJson(value); }

QString redactedTextOf(const std::optional<QString> &secret)
{
    // An unset secret gives "null", an empty one gives no text and any other gives the fixed
    // marker, so a log can tell the three apart without the value.
    if (!secret)
        return QStringLiteral("null");
    return secret->isEmpty() ? QString() : QStringLiteral("<redacted>");
}

} // namespace tindral
