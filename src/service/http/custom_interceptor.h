#pragma once

#include "service/container/container.h"
#include "service/http/http_client.h"
#include "service/http/server_error_code.h"

#include <QJsonValue>

#include <optional>

namespace tindral {

// The last step of the chain. Turns the marker headers into the session and tracking headers,
// adds the version and adult-content headers, refuses marked requests when no session is
// stored, marks the service unavailable on HTTP 503 and ends the session when the service
// reports an expired login. Stateless: everything is read from the container per request.
class CustomInterceptor final : public HttpInterceptor
{
public:
    static constexpr auto kApiVersion = "1.250610.1";
    static constexpr auto kVersionedSegment = "contents";
    static constexpr auto kNoSessionMessage = "No session found. Please login again. \nuri: ";

    explicit CustomInterceptor(Container &container)
        : m_container(container)
    {
    }

    void onRequest(HttpRequest &request) override;
    void onResponse(const HttpRequest &request, const HttpResponse &response) override;
    QCoro::Task<std::optional<HttpResponse>> onError(const HttpRequest &request,
                                                     const HttpRequestError &error) override;

    [[nodiscard]] static bool isNetworkError(const HttpRequestError &error);
    [[nodiscard]] static std::optional<ServerErrorCode> serverErrorCode(const QJsonValue &body);
    // Shows the expiry notice (the overlay ignores a second one) and logs out on its
    // confirmation. Returns at once.
    void handleSessionExpiry();

private:
    // Whether the request went out with a session id other than the stored one.
    [[nodiscard]] bool carriesAnotherSession(const HttpRequest &request) const;

    Container &m_container;
};

} // namespace tindral
