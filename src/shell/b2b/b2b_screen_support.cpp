/*
 * Supplies the certification screens' defaults: navigation on the main router, a countdown clock
 * that counts from its making, and the domain list read from a JSON resource. A missing or
 * malformed setting gives an empty list instead of an error.
 */
#include "shell/b2b/b2b_screen_support.h"

#include "service/log/pagora_log.h"
#include "shell/router/app_router.h"
#include "shell/router/route_notifier.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tindral::shell::b2b {

B2BNavigation B2BNavigation::router(Container &container)
{
    // The router is looked up at each call, not when the entry is made; the container is held by
    // reference and must outlive these functions.
    const auto router = [&container]() -> AppRouter & { return *container.read<RouteNotifier>().router(); };
    return {[router](const QString &location) { router().push(location); }, [router] { return router().canPop(); },
            [router] { router().pop(); }};
}

B2BCountdownClock B2BCountdownClock::steady()
{
    // Shared by the copies of the function, so they all count from the same start.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return {[started] { return std::chrono::milliseconds(started->elapsed()); }};
}

B2BDomains B2BDomains::fromSetting(const QString &path)
{
    QFile file(path);
    B2BDomains result;
    if (!file.open(QIODevice::ReadOnly)) {
        PagoraLog::info(u"\nb2b domains setting missing: "_s + path);
        return result;
    }
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value(u"domains"_s).toArray();
    for (const QJsonValue &value : list) {
        const QString domain = value.toString();
        // "@abc.kr" is kept; "abc.kr", a bare "@" and a non-string value, which reads as empty
        // text, are dropped.
        if (domain.startsWith(u'@') && domain.size() > 1)
            result.domains.append(domain);
    }
    return result;
}

} // namespace tindral::shell::b2b
