#pragma once

#include "service/container/container.h"
#include "service/http/http_client.h"

#include <QNetworkProxy>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace tindral {

class ProxyServerState;

// Builds the shared client: failed-request capture first, then the proxy, the retry policy and
// the request interceptor. `proxyValue` "host:port" routes every request through that HTTP
// proxy; none or empty leaves the default transport.
[[nodiscard]] std::shared_ptr<HttpClient> buildHttpClient(Container &container,
                                                          const std::optional<QString> &proxyValue,
                                                          const HttpClientSettings &settings = {});

// "host:port" (IPv6 hosts in brackets) as an HTTP proxy; none when the text is not of that form.
[[nodiscard]] std::optional<QNetworkProxy> proxyFromValue(const QString &value);

// Holds the shared HTTP client and builds a new one whenever the proxy value changes. The
// settings come from an HttpClientSettings registered in the container, else the defaults.
class SharedHttpClient final : public QObject
{
    Q_OBJECT
public:
    SharedHttpClient(Container &container, ProxyServerState &proxy, HttpClientSettings settings);
    // Closes the client: its interceptors reach the container, which goes with this.
    ~SharedHttpClient() override;

    [[nodiscard]] std::shared_ptr<HttpClient> client();

Q_SIGNALS:
    // A new client replaces the old one on the next read; requests in flight finish on the old.
    void rebuilt();

private:
    Container &m_container;
    ProxyServerState &m_proxy;
    HttpClientSettings m_settings;
    std::shared_ptr<HttpClient> m_client;
    std::vector<std::weak_ptr<HttpClient>> m_built; // replaced ones may still have requests in flight
};

template<>
struct Provider<SharedHttpClient>
{
    static std::unique_ptr<SharedHttpClient> create(Container &container);
};

// The shared client of every REST client.
[[nodiscard]] std::shared_ptr<HttpClient> dioProvider(Container &container);

} // namespace tindral
