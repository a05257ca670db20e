#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The version files of the install host: the same fixed host in every environment, no session.
class InstallRepositoryProvider final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return ServiceHosts::installHost(); }
};

[[nodiscard]] inline InstallRepositoryProvider installRepositoryProvider(Container &container)
{
    return makeRepository<InstallRepositoryProvider>(container);
}

} // namespace tindral
