#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The e-mail certification of business members.
class B2BRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apiHost); }
};

[[nodiscard]] inline B2BRepository b2BRepositoryProvider(Container &container)
{
    return makeRepository<B2BRepository>(container);
}

} // namespace tindral
