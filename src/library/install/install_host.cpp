/*
 * Builds the URL of a file on the install host and downloads such a URL to a local path. The name
 * is checked and encoded before a request exists, so a refused name costs no network traffic.
 */
#include "library/install/install_host.h"

#include "library/files/storage_item.h"
#include "service/http/http_client.h"
#include "service/rest/rest_request.h"

namespace tindral::library {

QUrl installFileUrl(const InstallHost &host, const QString &folder, const QString &fileName)
{
    // A NUL is spelled out as \0 in the message, because text read through what() would end at the
    // raw character.
    if (!isPlainName(fileName))
        throw InstallHostError(QStringLiteral("Refused the package name \"%1\": not a bare file name")
                                   .arg(QString(fileName).replace(QChar(0), QStringLiteral("\\0")))
                                   .toStdString());
    return host.url(folder + u'/' + QString::fromLatin1(encodePathSegment(fileName)));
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
