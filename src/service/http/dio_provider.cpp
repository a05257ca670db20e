/*
 * Builds the HTTP client that the REST clients share and replaces it when the proxy value changes.
 * A change only drops the current client; the next client() call reads the proxy value again and
 * builds a fresh one, so changes with no call in between cost a single build. Weak references to
 * the clients handed out let the destructor close those still alive.
 */
#include "service/http/dio_provider.h"

#include "service/http/custom_interceptor.h"
#include "service/http/failed_request_capture.h"
#include "service/http/retry_policy.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/neighbour_services.h"

namespace tindral {
namespace {

constexpr int kMaxPort = 65535;

} // namespace

// Splits at the last colon, so [::1]:8080 gives host ::1 and port 8080. An empty host, a port that
// is not a number, or one outside 1 to 65535, as in proxy:70000, gives nullopt.
std::optional<QNetworkProxy> proxyFromValue(const QString &value)
{
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = value.left(colon).trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const int port = value.mid(colon + 1).trimmed().toInt(&ok);
    if (host.isEmpty() || !ok || port <= 0 || port > kMaxPort)
        return std::nullopt;
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port));
}

std::shared_ptr<HttpClient> buildHttpClient(Container &container, const std::optional<QString> &proxyValue,
                                            const HttpClientSettings &settings)
{
    auto client = std::make_shared<HttpClient>(settings);
    client->addInterceptor(std::make_unique<FailedRequestCapture>());

    if (proxyValue && !proxyValue->isEmpty()) {
        PagoraLog::debug(QStringLiteral("proxy value %1").arg(*proxyValue));
        if (const std::optional<QNetworkProxy> proxy = proxyFromValue(*proxyValue)) {
            PagoraLog::debug(QStringLiteral("proxy server present"));
            client->setProxy(*proxy);
        } else {
            PagoraLog::info(QStringLiteral("The proxy value is not host:port; connecting directly"));
            // A malformed value turns proxying off explicitly, whereas an absent one leaves the
            // client's default alone.
            client->setProxy(QNetworkProxy::NoProxy);
        }
    } else {
        PagoraLog::debug(QStringLiteral("proxy server not present"));
    }

    client->addInterceptor(std::make_unique<RetryPolicy>(client, settings.retryDelay));
    client->addInterceptor(std::make_unique<CustomInterceptor>(container));
    return client;
}

SharedHttpClient::SharedHttpClient(Container &container, ProxyServerState &proxy, HttpClientSettings settings)
    : m_container(container)
    , m_proxy(proxy)
    , m_settings(std::move(settings))
{
    // The reset precedes the signal, so a slot that calls client() already gets the new one.
    connect(&m_proxy, &ProxyServerState::changed, this, [this] {
        m_client.reset();
        Q_EMIT rebuilt();
    });
}

SharedHttpClient::~SharedHttpClient()
{
    // Replaced clients are closed too if something still holds them.
    for (const std::weak_ptr<HttpClient> &built : m_built) {
        if (const std::shared_ptr<HttpClient> client = built.lock())
            client->close();
    }
}

std::shared_ptr<HttpClient> SharedHttpClient::client()
{
    if (!m_client) {
        m_client = buildHttpClient(m_container, m_proxy.value(), m_settings);
        // Expired entries are dropped before each addition, so the list does not grow with every
        // proxy change.
        std::erase_if(m_built, [](const std::weak_ptr<HttpClient> &built) { return built.expired(); });
        m_built.push_back(m_client);
    }
    return m_client;
}

std::unique_ptr<SharedHttpClient> Provider<SharedHttpClient>::create(Container &container)
{
    const HttpClientSettings *settings = container.find<HttpClientSettings>();
    return std::make_unique<SharedHttpClient>(container, container.read<ProxyServerState>(),
                                              settings ? *settings : HttpClientSettings{});
}

std::shared_ptr<HttpClient> dioProvider(Container &container) { return container.read<SharedHttpClient>().client(); }

} // namespace tindral
