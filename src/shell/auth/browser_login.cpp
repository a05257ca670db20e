/*
 * Builds the web login address from this computer's id, the configured web host and the client
 * version, and hands it to the URL launcher. The id is read once per login and encoded into the
 * uid; the address is then made twice, once with the real uid for the launcher and once with a
 * placeholder for the log.
 */
#include "shell/auth/browser_login.h"

#include "platform/device_info.h"
#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/url_launcher.h"
#include "shell/window/package_info.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace tindral::shell::auth {

QString browserLoginUid(const QString &deviceId)
{
    // For example, "abcd" becomes "YWJjZA=="; the URL-safe alphabet uses - and _ in place of + and
    // /.
    return QString::fromLatin1(deviceId.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

QString browserLoginDeviceId()
{
    const QString guid = platform::DeviceInfo::systemGuid();
    // With no system id, two calls give two different ids.
    return guid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : guid;
}

QUrl browserLoginUrl(const QString &webHost, const QString &uid, const QString &version)
{
    // Built as text and parsed tolerantly, so that the uid's "=" stays as it is.
    return QUrl(webHost + QLatin1String(kBrowserLoginPath) + uid + u"&ver="_s + version, QUrl::TolerantMode);
}

void startBrowserLogin(Container &container)
{
    const QString uid = browserLoginUid(browserLoginDeviceId());
    const QString webHost = container.read<FlavorConfig>().variable(hostkeys::webHost).value_or(QString());
    const QUrl url = browserLoginUrl(webHost, uid, PackageInfo::current().version);
    // The uid identifies this computer: it stays out of the log.
    PagoraLog::debug(u"uri : "_s + browserLoginUrl(webHost, u"(uid)"_s, PackageInfo::current().version).toString());
    container.read<platform::UrlLauncher>().open(url);
}

} // namespace tindral::shell::auth
