#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The service's description of books and episodes.
class ContentRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apiHost); }
};

[[nodiscard]] inline ContentRepository contentRepositoryProvider(Container &container)
{
    return makeRepository<ContentRepository>(container);
}

} // namespace tindral
