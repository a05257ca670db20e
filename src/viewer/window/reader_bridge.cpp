/*
 * Turns the text of a web message into a name and a body, and runs the handler registered under a
 * name. Failures stay inside: bad text gives none, and a throwing handler leaves only a log line.
 */
#include "viewer/window/reader_bridge.h"

#include "service/log/pagora_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::viewer {

std::optional<WebMessage> decodeWebMessage(const QString &text)
{
    const auto dropped = [](const char *reason) {
        PagoraLog::info(u"Reader web message dropped: "_s + QLatin1String(reason));
        return std::nullopt;
    };
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return dropped("not JSON");
    if (!document.isArray())
        return dropped("not an array");
    const QJsonArray message = document.array();
    // The checks go from the outside in, so both at() calls below find an element.
    // ["pauseTtsText", null] passes with a null body, while ["pauseTtsText"] is dropped.
    if (message.size() != 2)
        return dropped("not a pair of name and body");
    if (!message.at(0).isString() || message.at(0).toString().isEmpty())
        return dropped("its name is not text");
    return WebMessage{message.at(0).toString(), message.at(1)};
}

bool ReaderBridge::dispatch(const QString &name, ViewerWindow &window, ViewerWindowContext &context,
                            const QJsonValue &body) const
{
    const auto it = m_handlers.find(name);
    if (it == m_handlers.end()) {
        PagoraLog::debug(u"reader message without a handler: "_s + name);
        return false;
    }
    try {
        it->second(window, context, body);
    } catch (const std::exception &e) {
        PagoraLog::error(u"Reader message failed: "_s + name, {.error = QString::fromUtf8(e.what())});
    } catch (...) {
        PagoraLog::error(u"Reader message failed: "_s + name);
    }
    // Also reached after a handler threw: false means only that the name has no handler.
    return true;
}

} // namespace tindral::viewer
