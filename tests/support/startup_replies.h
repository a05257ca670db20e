#pragma once

// What the client asks of the service while it starts, answered harmlessly: the internal-network
// probe, the remote settings, and the install host's version files (nothing newer to install).
// Tests of the start-up and the local run's fake service both use it.

#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tindral::test {

struct StartupReplies
{
    // What the probe reports as the caller's address; not an internal one by default.
    QString requestIp = QStringLiteral("127.0.0.1");
    QJsonObject remoteSettings{{QStringLiteral("sentry_transaction"), false},
                               {QStringLiteral("mem_seq"), QJsonArray()},
                               {QStringLiteral("proxy"), false}};
};

void answerStartup(FakeService &service, const StartupReplies &replies = {});

// The local run's replies: with TINDRAL_FAKE_INTERNAL=1 in the environment the probe reports an
// address of the operator's internal network, so that the developer tools show.
[[nodiscard]] StartupReplies localRunReplies();

} // namespace tindral::test
