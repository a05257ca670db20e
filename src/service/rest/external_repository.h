#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The app-session log of the partner telecom's members.
class ExternalRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apisHost); }
};

[[nodiscard]] inline ExternalRepository externalRepositoryProvider(Container &container)
{
    return makeRepository<ExternalRepository>(container);
}

} // namespace tindral
