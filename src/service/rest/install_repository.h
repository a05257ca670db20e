#pragma once

#include "service/container/container.h"
#include "service/http/dio_provider.h"
#include "service/http/http_client.h"
#include "service/models/server/version_file_models.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace tindral {

// A request to the install host refused before anything went out: a host that is not https, a
// file name that is not a bare name.
class InstallHostError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The install host as everything that fetches from it reaches it: HTTPS only (plain http only
// for a host the hosts override names, a local fake of the service), certificates checked by
// the shared client, and no redirect away from the host.
struct InstallHost
{
    QString base; // scheme and authority, maybe a path prefix; no trailing slash
    bool plainHttpAllowed = false;

    // The built-in host, or the hosts override's (which may be plain http).
    [[nodiscard]] static InstallHost configured();

    // base + path (a fixed path of ours, such as "/lib/version.json"). Throws InstallHostError
    // for a base that is not https (unless allowed).
    [[nodiscard]] QUrl url(const QString &path) const;
};

namespace installdetail {
// A GET of the host's JSON object at `path`. The body is read as text whatever its content type
// (a server may call static files text/plain); a redirect is followed only on the same origin.
[[nodiscard]] QCoro::Task<QJsonObject> readObject(std::shared_ptr<HttpClient> http, InstallHost host, QString path);

template<class T>
QCoro::Task<T> readModel(std::shared_ptr<HttpClient> http, InstallHost host, QString path)
{
    QCoro::Task<QJsonObject> reading = readObject(std::move(http), std::move(host), std::move(path));
    const QJsonObject object = co_await std::move(reading);
    co_return T::fromJson(object);
}
} // namespace installdetail

// The version files of the install host: the same fixed host in every environment, no marker
// headers, so no session is needed. Failures reach the caller: HttpRequestError from the
// client, InstallHostError, RestReplyError for a body that is not a JSON object.
class InstallRepositoryProvider final
{
public:
    static constexpr auto kReaderVersionPath = "/fpcv-reader/version.json";
    static constexpr auto kJsVersionPath = "/lib/version.json";
    static constexpr auto kDesktopVersionPath = "/tindral/tindral_desktop_version.json";

    InstallRepositoryProvider(std::shared_ptr<HttpClient> http, InstallHost host)
        : m_http(std::move(http))
        , m_host(std::move(host))
    {
    }

    [[nodiscard]] const QString &baseUrl() const { return m_host.base; }
    [[nodiscard]] const std::shared_ptr<HttpClient> &http() const { return m_http; }

    // The call owns copies of what it needs: the client object may go before the call ends.
    [[nodiscard]] QCoro::Task<TindralReaderVersionModel> getReaderVersion() const
    {
        return installdetail::readModel<TindralReaderVersionModel>(m_http, m_host,
                                                                   QString::fromLatin1(kReaderVersionPath));
    }
    [[nodiscard]] QCoro::Task<TindralJsVersionModel> getJsVersion() const
    {
        return installdetail::readModel<TindralJsVersionModel>(m_http, m_host, QString::fromLatin1(kJsVersionPath));
    }
    [[nodiscard]] QCoro::Task<TindralDesktopVersionModel> getDesktopVersion() const
    {
        return installdetail::readModel<TindralDesktopVersionModel>(m_http, m_host,
                                                                    QString::fromLatin1(kDesktopVersionPath));
    }

private:
    std::shared_ptr<HttpClient> m_http;
    InstallHost m_host;
};

} // namespace tindral

namespace tindral {
template<>
struct Provider<InstallHost>
{
    static std::unique_ptr<InstallHost> create(Container &)
    {
        return std::make_unique<InstallHost>(InstallHost::configured());
    }
};

// On the current shared client, so a rebuilt HTTP client reaches the install host too.
[[nodiscard]] inline InstallRepositoryProvider installRepositoryProvider(Container &container)
{
    return InstallRepositoryProvider(dioProvider(container), container.read<InstallHost>());
}
} // namespace tindral
