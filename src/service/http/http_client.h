#pragma once

#include "service/http/http_download.h"
#include "service/http/http_types.h"

#include <QCoro/QCoroTask>
#include <QNetworkProxy>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace tindral {

// A step of the client's chain. Steps see a request in chain order before it goes out, the
// response after it arrives, and the failure after the transfer failed.
class HttpInterceptor
{
public:
    virtual ~HttpInterceptor() = default;
    // May change the request. Throwing HttpRequestError rejects it: nothing is sent, and no
    // error step runs.
    virtual void onRequest(HttpRequest &request) { Q_UNUSED(request); }
    virtual void onResponse(const HttpRequest &request, const HttpResponse &response)
    {
        Q_UNUSED(request);
        Q_UNUSED(response);
    }
    // Returns a response to answer the request with (the later steps are skipped), nothing to
    // pass the failure on, or throws HttpRequestError to pass another failure on.
    virtual QCoro::Task<std::optional<HttpResponse>> onError(const HttpRequest &request, const HttpRequestError &error);
};

// Waits before a retry; tests substitute one that only records.
using RetryDelay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

// Transport limits of the shared client. A connection that goes silent fails with a time-out
// instead of hanging, so the retry policy gets to see it.
struct HttpClientSettings
{
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{15'000};
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{30'000};
    static constexpr int kDefaultMaxRedirects = 5;
    static constexpr qint64 kDefaultMaxReplyBytes = qint64{64} * 1024 * 1024;

    // Until the request is on the wire (connection, proxy, TLS and upload).
    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
    // Longest silence while waiting for or reading the reply.
    std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout;
    int maxRedirects = kDefaultMaxRedirects;
    // Longest body of a reply that is not a download (decoded, as it is held in memory); a longer
    // one fails as unreadable (kind unknown, format cause: not retried). Far above any reply of
    // the service.
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
    // Empty: a real timer.
    RetryDelay retryDelay;
};

// One HTTP client over QNetworkAccessManager with a chain of interceptors. Held by shared
// pointer: a request in flight keeps its client alive even when the client is replaced.
class HttpClient final : public std::enable_shared_from_this<HttpClient>
{
public:
    explicit HttpClient(HttpClientSettings settings = {});
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    void addInterceptor(std::unique_ptr<HttpInterceptor> interceptor);
    void setProxy(const QNetworkProxy &proxy);
    // For when what the interceptors reach goes away: requests still in flight run no further
    // interceptor or retry, and later requests fail as cancelled without being sent.
    void close() { m_closed = true; }
    [[nodiscard]] QNetworkProxy proxy() const;
    [[nodiscard]] const HttpClientSettings &settings() const { return m_settings; }

    // One pass through the chain. Completes with a 2xx response or throws HttpRequestError.
    [[nodiscard]] QCoro::Task<HttpResponse> fetch(HttpRequest request);

    // Longest part of a failed download's reply body kept for the error (the rest is dropped).
    static constexpr qint64 kMaxDownloadErrorBodyBytes = qint64{64} * 1024;

    // Fetches `request` through the same chain into the file `destination`, whose folder must
    // exist (the caller creates it). The body streams into a part file of this call's own beside
    // it (`<destination>.<random>.part`, so that fetches to one destination never meet) as it arrives
    // and replaces `destination` only when a 2xx reply arrived whole (a body shorter than its
    // declared length is a dropped connection, retried as one); every retry starts the part file
    // again at byte 0. Any failure, a cancel (`request.cancelToken`) or a time-out removes the
    // part file and leaves `destination` as it was. The bytes are stored as served: no content
    // coding is asked for. A non-2xx reply's body never reaches the file: its first
    // kMaxDownloadErrorBodyBytes, decoded, travel in the HttpRequestError. Addresses other than
    // http(s) fail before anything is opened or sent. Completes with the status and headers.
    [[nodiscard]] QCoro::Task<HttpResponse> download(HttpRequest request, QString destination,
                                                     DownloadProgress progress);

private:
    [[nodiscard]] QCoro::Task<HttpResponse> transfer(const HttpRequest &request);

    HttpClientSettings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::vector<std::unique_ptr<HttpInterceptor>> m_interceptors;
    bool m_closed = false;
};

// True for "application/json", "text/json" and "…+json" content types.
[[nodiscard]] bool isJsonContentType(const QByteArray &contentType);

} // namespace tindral
