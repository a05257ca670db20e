#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The member's registered devices.
class DeviceRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apiHost); }
};

[[nodiscard]] inline DeviceRepository deviceRepositoryProvider(Container &container)
{
    return makeRepository<DeviceRepository>(container);
}

} // namespace tindral
