#pragma once

#include "service/http/service_hosts.h"
#include "service/models/member/member_models.h"
#include "service/rest/rest_client.h"

#include <QString>

namespace tindral {

// The PC viewer device registration and the member's subscription flags.
class MemberInfoRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container) { return configuredHost(container, hostkeys::apiHost); }

    // Multipart form data, one text field per entry of the device record; the reply is read
    // as plain text.
    [[nodiscard]] QCoro::Task<QString> postPcViewerDevice(const HttpFormData &form) const
    {
        return fetchText(RestRequest::post("/v1/memberinfo/pc_viewer_device").form(form).session());
    }
    [[nodiscard]] QCoro::Task<BaseResponseModel<MemberPremiumModel>> getFirstFreeSubscribe() const
    {
        return fetchResponse<MemberPremiumModel>(RestRequest::get("/v1/memberinfo/first_free_subscribe/").session());
    }
    [[nodiscard]] QCoro::Task<BaseResponseModel<MemberPremiumModel>> getMemberPremium() const
    {
        return fetchResponse<MemberPremiumModel>(RestRequest::get("/v1/memberinfo/get_member_premium").session());
    }
};

[[nodiscard]] inline MemberInfoRepository memberInfoRepositoryProvider(Container &container)
{
    return makeRepository<MemberInfoRepository>(container);
}

} // namespace tindral
