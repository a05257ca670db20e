/*
 * Registers five fixed GET replies on a FakeService, one on the API host and four on the install
 * host, from a StartupReplies value. That value supplies the caller's address and the remote
 * settings; the version files are the same for every caller. localRunReplies makes the value for a
 * local run, to be passed on to answerStartup.
 */
#include "support/startup_replies.h"

#include "service/http/network_util.h"
#include "service/http/service_hosts.h"

#include <QtGlobal>

namespace tindral::test {
namespace {

// No entry for any environment: nothing to install or update.
QJsonObject emptyPerEnvironment()
{
    return {{QStringLiteral("release"), QJsonObject()},
            {QStringLiteral("stage"), QJsonObject()},
            {QStringLiteral("dev"), QJsonObject()}};
}

} // namespace

void answerStartup(FakeService &service, const StartupReplies &replies)
{
    service.on(FakeHost::apis, "GET", QLatin1String(NetworkUtil::kProbePath),
               FakeReply::json(QJsonObject{{QStringLiteral("request_ip"), replies.requestIp}}));
    service.on(FakeHost::install, "GET", QStringLiteral("/tindral/settings.json"),
               FakeReply::json(replies.remoteSettings));
    // The lowest version allowed to run is older than any build.
    service.on(FakeHost::install, "GET", QStringLiteral("/tindral/tindral_desktop_version.json"),
               FakeReply::json(QJsonObject{
                   {QStringLiteral("versions"), QJsonObject()},
                   {QStringLiteral("min"), QJsonObject{{QStringLiteral("macos"), QStringLiteral("0.0.0")}}}}));
    service.on(FakeHost::install, "GET", QStringLiteral("/fpcv-reader/version.json"),
               FakeReply::json(emptyPerEnvironment()));
    service.on(FakeHost::install, "GET", QStringLiteral("/lib/version.json"), FakeReply::json(emptyPerEnvironment()));
}

StartupReplies localRunReplies()
{
    StartupReplies replies;
    // An unset or non-numeric variable reads as 0 and keeps the default address. With an empty
    // address list, value(0) gives a default-constructed entry instead of asserting.
    if (qEnvironmentVariableIntValue("TINDRAL_FAKE_INTERNAL") == 1)
        replies.requestIp = ServiceHosts::internalNetworkAddresses().value(0);
    return replies;
}

} // namespace tindral::test
