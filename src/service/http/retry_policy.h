#pragma once

#include "service/http/http_client.h"

#include <array>
#include <chrono>
#include <memory>

namespace tindral {

// Retries a failed request up to three times, after 1, 2 and 3 s (a cancel ends the wait). Each retry is a new pass
// through the whole chain, so the later steps see it as a fresh request.
class RetryPolicy final : public HttpInterceptor
{
public:
    static constexpr std::array<std::chrono::milliseconds, 3> kRetryDelays{
        std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(3)};
    static constexpr int kMaxRetries = int(kRetryDelays.size());

    // `client` is the chain this policy belongs to; a weak reference, as the client owns it.
    RetryPolicy(std::weak_ptr<HttpClient> client, RetryDelay delay);

    QCoro::Task<std::optional<HttpResponse>> onError(const HttpRequest &request,
                                                     const HttpRequestError &error) override;

    [[nodiscard]] static bool isRetryable(const HttpRequestError &error);

private:
    std::weak_ptr<HttpClient> m_client;
    RetryDelay m_delay;
};

} // namespace tindral
