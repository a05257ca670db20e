#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// Crash reports of failed downloads and checks.
class LogRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apiHost); }
};

[[nodiscard]] inline LogRepository logRepositoryProvider(Container &container)
{
    return makeRepository<LogRepository>(container);
}

} // namespace tindral
