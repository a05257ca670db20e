/*
 * Fetches the review point of one book from the configured host, using RestClient to send the
 * request and decode the reply.
 */
#pragma once

#include "service/http/service_hosts.h"
#include "service/models/member/member_models.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The member's reviews.
class ReviewRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container)
    {
        return configuredHost(container, hostkeys::apisHost);
    }

    [[nodiscard]] QCoro::Task<ReviewPointModel> getReviewPoint(const QString &bookSeq) const
    {
        // The id is encoded as one segment, so "12/3" goes out as "12%2F3" before the closing
        // slash.
        return fetch<ReviewPointModel>(RestRequest::get("/v3/review/point/{}/", bookSeq).session());
    }
};

[[nodiscard]] inline ReviewRepository reviewRepositoryProvider(Container &container)
{
    return makeRepository<ReviewRepository>(container);
}

} // namespace tindral
