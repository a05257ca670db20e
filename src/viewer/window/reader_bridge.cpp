#include "viewer/window/reader_bridge.h"

#include "service/log/pagora_log.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::viewer {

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
    return true;
}

} // namespace tindral::viewer
