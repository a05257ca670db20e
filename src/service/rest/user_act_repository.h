#pragma once

#include "service/http/service_hosts.h"
#include "service/models/server/tracking_models.h"
#include "service/rest/rest_client.h"

#include <QString>

#include <optional>

namespace tindral {

// User-action tracking records, all posted to the root of the user-action host.
class UserActRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container)
    {
        return configuredHost(container, hostkeys::userActApiHost);
    }

    [[nodiscard]] QCoro::Task<QJsonValue> postUserAct(const UserActModel &body) const
    {
        return fetchUntyped(RestRequest::post("/").json(body.toJson()).trackingId().session());
    }
    [[nodiscard]] QCoro::Task<QJsonValue> postUserActMap(const UserActMapModel &body) const
    {
        return fetchUntyped(RestRequest::post("/").json(body.toJson()).trackingId().session());
    }
    // `body` is the record's JSON text, sent as it is; no session needed.
    [[nodiscard]] QCoro::Task<QJsonValue> postUserActMa(const QString &body) const
    {
        return fetchUntyped(RestRequest::post("/").text(body).trackingId().session(false));
    }
    // Ties a new tracking id (from a deep link) to the one stored before it. Header names
    // compare case-insensitively, so a given `trackingId` takes the place of the "false"
    // marker; an absent id or previous id leaves its header out.
    [[nodiscard]] QCoro::Task<QJsonValue> postUserActConnect(const QString &body,
                                                             const std::optional<QString> &trackingId,
                                                             const std::optional<QString> &previousId) const
    {
        return fetchUntyped(RestRequest::post("/")
                                .text(body)
                                .trackingId(false)
                                .session(false)
                                .header("previous-id", previousId)
                                .header("tracking-id", trackingId));
    }
};

[[nodiscard]] inline UserActRepository userActRepositoryProvider(Container &container)
{
    return makeRepository<UserActRepository>(container);
}

} // namespace tindral
