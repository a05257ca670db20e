#include "support/fake_devtools.h"

namespace tindral::test {

void answerDevtools(FakeService &service, QJsonObject &hosts)
{
    // On the web host: the API outage switch of the local run leaves it alone.
    service.on(FakeHost::web, "GET", QLatin1String(kStatusTestPath), FakeReply::text("Service Unavailable", 503));
    hosts.insert(QStringLiteral("statusTestUrl"), service.baseUrl(FakeHost::web) + QLatin1String(kStatusTestPath));
}

} // namespace tindral::test
