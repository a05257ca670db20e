#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The viewer's reading data, downloads and logs.
class ViewerRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apisHost); }
};

[[nodiscard]] inline ViewerRepository viewerRepositoryProvider(Container &container)
{
    return makeRepository<ViewerRepository>(container);
}

} // namespace tindral
