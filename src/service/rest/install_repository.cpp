/*
 * Settles which install host may be fetched from and reads one JSON object from it. The address is
 * checked before the request is sent, and the raw reply bytes are parsed here, so the HTTP
 * client's own decoding plays no part.
 */
#include "service/rest/install_repository.h"

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tindral {
namespace {

const QString kHttps = QStringLiteral("https");
const QString kHttp = QStringLiteral("http");

} // namespace

InstallHost InstallHost::configured()
{
    const std::optional<ServiceHosts::Override> override = ServiceHosts::loadOverride();
    // An override that sets only other hosts does not unlock plain http.
    const bool overridden = override && override->installHost.has_value();
    return {ServiceHosts::installHost(), overridden};
}

QUrl InstallHost::url(const QString &path) const
{
    const QUrl address(base + path);
    const QString scheme = address.scheme();
    const bool allowed = scheme == kHttps || (plainHttpAllowed && scheme == kHttp);
    if (!address.isValid() || address.host().isEmpty() || !allowed)
        throw InstallHostError(
            QStringLiteral("Refused the install host %1: only https is fetched").arg(base).toStdString());
    return address;
}

namespace installdetail {

QCoro::Task<QJsonObject> readObject(std::shared_ptr<HttpClient> http, InstallHost host, QString path)
{
    HttpRequest request;
    // Thrown inside the coroutine, a refusal reaches the caller when it awaits the task.
    request.url = host.url(path);
    request.redirects = RedirectRule::sameOrigin;
    request.responseType = ResponseType::plain;
    QCoro::Task<HttpResponse> fetching = http->fetch(std::move(request));
    const HttpResponse response = co_await std::move(fetching);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.rawBody, &error);
    if (error.error != QJsonParseError::NoError)
        throw RestReplyError(QStringLiteral("%1 is not JSON: %2").arg(path, error.errorString()).toStdString());
    if (!document.isObject())
        throw RestReplyError(QStringLiteral("%1 is not a JSON object").arg(path).toStdString());
    co_return document.object();
}

} // namespace installdetail
} // namespace tindral
