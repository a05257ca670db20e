#include "library/install/install_host.h"

#include "library/files/storage_item.h"
#include "service/http/http_client.h"
#include "service/http/service_hosts.h"
#include "service/rest/rest_request.h"

#include <QJsonDocument>

namespace tindral::library {
namespace {

const QString kHttps = QStringLiteral("https");
const QString kHttp = QStringLiteral("http");

} // namespace

InstallHost InstallHost::configured()
{
    const std::optional<ServiceHosts::Override> override = ServiceHosts::loadOverride();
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

QUrl InstallHost::fileUrl(const QString &folder, const QString &fileName) const
{
    if (!isPlainName(fileName))
        throw InstallHostError(QStringLiteral("Refused the package name \"%1\": not a bare file name")
                                   .arg(QString(fileName).replace(QChar(0), QStringLiteral("\\0")))
                                   .toStdString());
    return url(folder + u'/' + QString::fromLatin1(encodePathSegment(fileName)));
}

QCoro::Task<QJsonObject> fetchInstallJson(std::shared_ptr<HttpClient> http, InstallHost host, QString path)
{
    HttpRequest request;
    request.url = host.url(path);
    request.redirects = RedirectRule::sameOrigin;
    // Static files: a server may call them text/plain, so the body is read here.
    request.responseType = ResponseType::plain;
    const HttpResponse response = co_await http->fetch(std::move(request));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.rawBody, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw InstallHostError(
            QStringLiteral("%1 is not a JSON object: %2").arg(path, error.errorString()).toStdString());
    co_return document.object();
}

QCoro::Task<void> downloadInstallFile(std::shared_ptr<HttpClient> http, QUrl url, QString destination,
                                      std::function<void(qint64, qint64)> progress)
{
    HttpRequest request;
    request.url = std::move(url);
    request.redirects = RedirectRule::sameOrigin;
    co_await http->download(std::move(request), std::move(destination), std::move(progress));
}

} // namespace tindral::library
