/*
 * Registers a device and lists the registered ones, each call built as a session request on the
 * configured API host. Registration hands back the decoded JSON as it came, while the list is read
 * into a typed response wrapper.
 */
#pragma once

#include "service/http/service_hosts.h"
#include "service/models/member/device_models.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The member's registered devices.
class DeviceRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container) { return configuredHost(container, hostkeys::apiHost); }

    [[nodiscard]] QCoro::Task<QJsonValue> postDevice(const DeviceModel &device) const
    {
        return fetchUntyped(RestRequest::post("/v1/device/").json(device.toJson()).session());
    }
    // A reply without RESP_DATA is a wrapper without content.
    [[nodiscard]] QCoro::Task<BaseResponseModel<DeviceListModel>> getDeviceList() const
    {
        // A wholly empty body is different: it throws RestReplyError before any wrapper is read.
        return fetchResponse<DeviceListModel>(RestRequest::get("/v1/device/list").session());
    }
};

[[nodiscard]] inline DeviceRepository deviceRepositoryProvider(Container &container)
{
    return makeRepository<DeviceRepository>(container);
}

} // namespace tindral
