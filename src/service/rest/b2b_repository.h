#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

#include <QJsonObject>
#include <QString>

namespace tindral {

// The e-mail certification of business members. Both calls take a full host: the callers
// pass the second API host.
class B2BRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container) { return configuredHost(container, hostkeys::apiHost); }

    // `body` holds "email".
    [[nodiscard]] QCoro::Task<BaseMessageModel> sendAuthEmail(const QString &host, const QJsonObject &body) const
    {
        return fetch<BaseMessageModel>(RestRequest::post("/v1/b2b/auth_email/send/").host(host).json(body).session());
    }
    // `body` holds "email" and "auth_code".
    [[nodiscard]] QCoro::Task<BaseMessageModel> checkAuthEmail(const QString &host, const QJsonObject &body) const
    {
        return fetch<BaseMessageModel>(RestRequest::post("/v1/b2b/auth_email/check/").host(host).json(body).session());
    }
};

[[nodiscard]] inline B2BRepository b2BRepositoryProvider(Container &container)
{
    return makeRepository<B2BRepository>(container);
}

} // namespace tindral
