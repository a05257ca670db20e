#pragma once

#include "service/http/service_hosts.h"
#include "service/models/member/device_models.h"
#include "service/models/member/member_models.h"
#include "service/rest/rest_client.h"

#include <QString>

namespace tindral {

// The member's ids, status and session. Every call carries the session marker.
class MemberRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container)
    {
        return configuredHost(container, hostkeys::apisHost);
    }

    // The callers read the reply's "data" map as MemberInfoModel.
    [[nodiscard]] QCoro::Task<QJsonValue> getMyInfo() const
    {
        return fetchUntyped(RestRequest::get("/v3/member/myinfo").session());
    }
    // The callers read the whole reply as MemberStatusModel.
    [[nodiscard]] QCoro::Task<QJsonValue> getMemberStatus() const
    {
        return fetchUntyped(RestRequest::get("/v1/member/status/").session());
    }
    [[nodiscard]] QCoro::Task<QJsonValue> logout() const
    {
        return fetchUntyped(RestRequest::del("/v3/member/logout/").session());
    }
    // `host` is a full host: the caller passes the first API host. The body is JSON.
    [[nodiscard]] QCoro::Task<SessionModel> refreshSession(const QString &host, const PCDeviceModel &body) const
    {
        return fetch<SessionModel>(
            RestRequest::post("/v3/member/session/refresh/").host(host).json(body.toJson()).session());
    }
    // The same refresh for a session that is not the stored one (a login link's): its id is the
    // session header itself, not the marker the interceptor fills from the store.
    [[nodiscard]] QCoro::Task<SessionModel> refreshSession(const QString &host, const PCDeviceModel &body,
                                                           const QString &sessionId) const
    {
        return fetch<SessionModel>(RestRequest::post("/v3/member/session/refresh/")
                                       .host(host)
                                       .json(body.toJson())
                                       .header("session-id", sessionId));
    }
    [[nodiscard]] QCoro::Task<QJsonValue> postMemberHistory(const MemberHistoryBody &body) const
    {
        return fetchUntyped(RestRequest::post("/v3/member/history/").json(body.toJson()).session());
    }
    // The single-sign-on address of a page; the caller reads "sso_auth_url" of the reply.
    [[nodiscard]] QCoro::Task<QJsonValue> getSso(const QString &next) const
    {
        return fetchUntyped(RestRequest::get("/v1/member/sso/pagora/").query(QStringLiteral("next"), next).session());
    }
};

[[nodiscard]] inline MemberRepository memberRepositoryProvider(Container &container)
{
    return makeRepository<MemberRepository>(container);
}

} // namespace tindral
