#include "service/http/retry_policy.h"

#include "service/log/pagora_log.h"

#include <QCoro/QCoroTimer>

#include <algorithm>

namespace tindral {
namespace {

constexpr std::array kRetryableStatuses{408, 429, 440, 460, 499, 500, 502, 503, 504,
                                        520, 521, 522, 523, 524, 525, 527, 598, 599};

QCoro::Task<void> sleep(std::chrono::milliseconds delay) { co_await QCoro::sleepFor(delay); }

} // namespace

RetryPolicy::RetryPolicy(std::weak_ptr<HttpClient> client, RetryDelay delay)
    : m_client(std::move(client))
    , m_delay(delay ? std::move(delay) : RetryDelay(sleep))
{
}

bool RetryPolicy::isRetryable(const HttpRequestError &error)
{
    switch (error.kind()) {
    case HttpErrorKind::cancel: return false;
    case HttpErrorKind::badResponse: {
        const std::optional<int> status = error.statusCode();
        return !status || std::ranges::find(kRetryableStatuses, *status) != kRetryableStatuses.end();
    }
    default: return error.causeKind() != HttpErrorCause::format && error.causeKind() != HttpErrorCause::redirect;
    }
}

QCoro::Task<std::optional<HttpResponse>> RetryPolicy::onError(const HttpRequest &request, const HttpRequestError &error)
{
    if (request.attempt >= kMaxRetries || !isRetryable(error))
        co_return std::nullopt;

    HttpRequest retry = request;
    retry.attempt = request.attempt + 1;
    PagoraLog::debug(QStringLiteral("[%1/%2] retry %3 %4")
                         .arg(retry.attempt)
                         .arg(kMaxRetries)
                         .arg(QString::fromLatin1(request.method), request.url.toString()));
    co_await m_delay(kRetryDelays[std::size_t(request.attempt)]);

    if (retry.cancelToken && retry.cancelToken->isCancelled())
        co_return std::nullopt;
    const std::shared_ptr<HttpClient> client = m_client.lock();
    if (!client)
        co_return std::nullopt;
    // A failure of the retry replaces this one for the steps after this policy.
    co_return co_await client->fetch(std::move(retry));
}

} // namespace tindral
