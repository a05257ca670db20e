#pragma once

// The install host as the reader, script and voice installers reach it: HTTPS only (plain http
// only for a host the hosts override names, a local fake of the service), certificates checked
// by the shared client, and no redirect away from the host.

#include "service/container/container.h"
#include "service/http/http_types.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>

#include <memory>
#include <stdexcept>

namespace tindral {
class HttpClient;
}

namespace tindral::library {

// A request the installers refuse to send: a host that is not https, a file name that is not a
// bare name. Nothing went out.
class InstallHostError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct InstallHost
{
    QString base; // scheme and authority, maybe a path prefix; no trailing slash
    bool plainHttpAllowed = false;

    // The built-in host, or the hosts override's (which may be plain http).
    [[nodiscard]] static InstallHost configured();

    // base + folder + "/" + fileName, the name percent-encoded as one segment. Throws
    // InstallHostError for a base that is not https (unless allowed) or a name that is not bare.
    [[nodiscard]] QUrl fileUrl(const QString &folder, const QString &fileName) const;
    // base + path (a fixed path of ours, such as "/lib/version.json"). Throws InstallHostError.
    [[nodiscard]] QUrl url(const QString &path) const;
};

// A GET of the host's JSON object at `path`, following no redirect off the host.
[[nodiscard]] QCoro::Task<QJsonObject> fetchInstallJson(std::shared_ptr<HttpClient> http, InstallHost host,
                                                        QString path);

// Downloads `url` (from InstallHost::fileUrl) into `destination` through the client's part file,
// following no redirect off the host. Throws HttpRequestError.
[[nodiscard]] QCoro::Task<void> downloadInstallFile(std::shared_ptr<HttpClient> http, QUrl url, QString destination,
                                                    std::function<void(qint64 received, qint64 total)> progress);

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::InstallHost>
{
    static std::unique_ptr<library::InstallHost> create(Container &)
    {
        return std::make_unique<library::InstallHost>(library::InstallHost::configured());
    }
};
} // namespace tindral
