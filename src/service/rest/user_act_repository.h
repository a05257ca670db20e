#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// User-action tracking records.
class UserActRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::userActApiHost); }
};

[[nodiscard]] inline UserActRepository userActRepositoryProvider(Container &container)
{
    return makeRepository<UserActRepository>(container);
}

} // namespace tindral
