#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The member's ids, status and session.
class MemberRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apisHost); }
};

[[nodiscard]] inline MemberRepository memberRepositoryProvider(Container &container)
{
    return makeRepository<MemberRepository>(container);
}

} // namespace tindral
