/*
 * Turns an event into the JSON object that is sent, and supplies the ids, times and type names
 * that go into it. Id, time, platform and level are written for every event; the other parts
 * appear when they are set or hold something, so the receiver sees no empty sections.
 */
#include "platform/report_event.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

namespace tindral::platform {
namespace {

constexpr auto kPlatformName = "native";
constexpr auto kFallbackTypeName = "Error";

QString levelName(ReportEvent::Level level)
{
    switch (level) {
    case ReportEvent::Level::info: return QStringLiteral("info");
    case ReportEvent::Level::warning: return QStringLiteral("warning");
    case ReportEvent::Level::error: return QStringLiteral("error");
    }
    // Not reached for the three declared levels; a value cast from outside them counts as an
    // error.
    return QStringLiteral("error");
}

QJsonObject tagsJson(const QMap<QString, QString> &tags)
{
    QJsonObject object;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

// Id128 is the form without braces or dashes, which gives the 32 digits an event id needs.
QString newEventId() { return QUuid::createUuid().toString(QUuid::Id128); }

// Dividing by 1000.0 keeps the fraction: 1700000000123 ms becomes 1700000000.123.
double reportTimestamp(const QDateTime &moment) { return double(moment.toMSecsSinceEpoch()) / 1000.0; }

QString exceptionTypeName(const QString &errorText)
{
    // The identifier must be followed by ":" or the end of the text. "StateError: bad" gives
    // "StateError", while "Bad state: x" fails at the space after "Bad" and falls back to "Error".
    static const QRegularExpression identifier(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*(:|$)"));
    const QRegularExpressionMatch match = identifier.match(errorText);
    return match.hasMatch() ? match.captured(1) : QLatin1String(kFallbackTypeName);
}

QJsonObject ReportEvent::toJson() const
{
    QJsonObject json{
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("timestamp"), reportTimestamp(timestamp)},
        {QStringLiteral("platform"), QLatin1String(kPlatformName)},
        {QStringLiteral("level"), levelName(level)},
    };
    if (!environment.isEmpty())
        json.insert(QStringLiteral("environment"), environment);
    if (!release.isEmpty())
        json.insert(QStringLiteral("release"), release);
    // Presence decides for the user id and the message, not content: either one set to an empty
    // string is still written.
    if (userId)
        json.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), *userId}});
    if (message)
        json.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), *message}});
    if (!exceptions.isEmpty()) {
        QJsonArray values;
        for (const ReportException &exception : exceptions) {
            QJsonObject value{{QStringLiteral("type"), exception.type}, {QStringLiteral("value"), exception.value}};
            // The text form of a stack trace has no frame structure; it travels as mechanism data.
            if (!exception.stackTrace.isEmpty())
                value.insert(QStringLiteral("mechanism"),
                             QJsonObject{{QStringLiteral("type"), QStringLiteral("generic")},
                                         {QStringLiteral("data"),
                                          QJsonObject{{QStringLiteral("stack_trace"), exception.stackTrace}}}});
            values.append(value);
        }
        json.insert(QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), values}});
    }
    // Extras may hold types JSON lacks; Qt turns those into strings, or null where no text
    // results.
    if (!extras.isEmpty())
        json.insert(QStringLiteral("extra"), QJsonObject::fromVariantMap(extras));
    if (!tags.isEmpty())
        json.insert(QStringLiteral("tags"), tagsJson(tags));
    // List order is kept, so breadcrumbs go out in the order they were added.
    if (!breadcrumbs.isEmpty()) {
        QJsonArray values;
        for (const ReportBreadcrumb &crumb : breadcrumbs)
            values.append(QJsonObject{{QStringLiteral("timestamp"), reportTimestamp(crumb.timestamp)},
                                      {QStringLiteral("category"), crumb.category},
                                      {QStringLiteral("message"), crumb.message}});
        json.insert(QStringLiteral("breadcrumbs"), QJsonObject{{QStringLiteral("values"), values}});
    }
    return json;
}

} // namespace tindral::platform
