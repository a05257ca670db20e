#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The PC viewer device registration and the member's subscription flags.
class MemberInfoRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apiHost); }
};

[[nodiscard]] inline MemberInfoRepository memberInfoRepositoryProvider(Container &container)
{
    return makeRepository<MemberInfoRepository>(container);
}

} // namespace tindral
