#include "service/http/retry_policy.h"

#include "service/log/pagora_log.h"
#include "service/util/cancel_token.h"

#include <QCoro/QCoroTimer>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace tindral {
namespace {

constexpr std::array kRetryableStatuses{408, 429, 440, 460, 499, 500, 502, 503, 504,
                                        520, 521, 522, 523, 524, 525, 527, 598, 599};

// The retry's wait on a real timer; a cancel of the request ends it at once. A request cancelled
// as its holder goes at shutdown is not left suspended on a timer that will never fire.
class CancellableSleep
{
public:
    CancellableSleep(std::chrono::milliseconds delay, CancelToken &token)
        : m_delay(delay)
        , m_token(token)
    {
    }

    // What the coroutine awaits; the sleep itself stays in place in the frame.
    struct Wait
    {
        CancellableSleep *sleep;
        [[nodiscard]] bool await_ready() const noexcept { return sleep->m_token.isCancelled(); }
        void await_suspend(std::coroutine_handle<> waiter) { sleep->start(waiter); }
        void await_resume() const noexcept { }
    };
    [[nodiscard]] Wait wait() { return Wait{this}; }

private:
    void start(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { finish(); });
        QObject::connect(&m_token, &CancelToken::cancelled, &m_context, [this] { finish(); });
        m_timer.start(m_delay);
    }
    // Nothing of this object is touched after the resumption: the frame holding it may end there.
    void finish()
    {
        m_timer.stop();
        QObject::disconnect(&m_token, nullptr, &m_context, nullptr);
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    std::chrono::milliseconds m_delay;
    CancelToken &m_token;
    QTimer m_timer;
    QObject m_context;
    std::coroutine_handle<> m_waiter;
};

QCoro::Task<void> sleepUnlessCancelled(std::chrono::milliseconds delay, std::shared_ptr<CancelToken> token)
{
    if (!token) {
        co_await QCoro::sleepFor(delay);
        co_return;
    }
    CancellableSleep sleep(delay, *token);
    co_await sleep.wait();
}

} // namespace

RetryPolicy::RetryPolicy(std::weak_ptr<HttpClient> client, RetryDelay delay)
    : m_client(std::move(client))
    , m_delay(std::move(delay))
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
    const std::chrono::milliseconds delay = kRetryDelays[std::size_t(request.attempt)];
    if (m_delay)
        co_await m_delay(delay);
    else
        co_await sleepUnlessCancelled(delay, retry.cancelToken);

    if (retry.cancelToken && retry.cancelToken->isCancelled())
        co_return std::nullopt;
    const std::shared_ptr<HttpClient> client = m_client.lock();
    if (!client)
        co_return std::nullopt;
    // A failure of the retry replaces this one for the steps after this policy.
    co_return co_await client->fetch(std::move(retry));
}

} // namespace tindral
