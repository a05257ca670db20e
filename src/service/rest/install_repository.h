#pragma once

#include "service/http/service_hosts.h"
#include "service/models/server/version_file_models.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The version files of the install host: the same fixed host in every environment, no
// marker headers, so no session is needed.
class InstallRepositoryProvider final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &) { return ServiceHosts::installHost(); }

    [[nodiscard]] QCoro::Task<TindralReaderVersionModel> getReaderVersion() const
    {
        return fetch<TindralReaderVersionModel>(RestRequest::get("/fpcv-reader/version.json"));
    }
    [[nodiscard]] QCoro::Task<TindralJsVersionModel> getJsVersion() const
    {
        return fetch<TindralJsVersionModel>(RestRequest::get("/lib/version.json"));
    }
    [[nodiscard]] QCoro::Task<TindralDesktopVersionModel> getDesktopVersion() const
    {
        return fetch<TindralDesktopVersionModel>(RestRequest::get("/tindral/tindral_desktop_version.json"));
    }
};

[[nodiscard]] inline InstallRepositoryProvider installRepositoryProvider(Container &container)
{
    return makeRepository<InstallRepositoryProvider>(container);
}

} // namespace tindral
