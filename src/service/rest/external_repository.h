#pragma once

#include "service/http/service_hosts.h"
#include "service/models/server/tracking_models.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The app-session log of the partner telecom's members.
class ExternalRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container)
    {
        return configuredHost(container, hostkeys::apisHost);
    }

    // Completes when the reply arrives, whatever its body holds: it is taken as text and dropped.
    [[nodiscard]] QCoro::Task<void> postAppSessionLog(const VanetLogModel &body) const
    {
        return fetchNothing(
            RestRequest::post("/v1/external/kovanet/log/app-session/").json(body.toJson()).plainText().session());
    }
};

[[nodiscard]] inline ExternalRepository externalRepositoryProvider(Container &container)
{
    return makeRepository<ExternalRepository>(container);
}

} // namespace tindral
