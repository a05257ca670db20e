/*
 * Looks up the system's HTTP proxy and publishes it through the ProxyServerState that the
 * container holds. The steps run in a fixed order: the remote settings must allow the probe, then
 * the system setting is read and stored, and last a test request decides what the caller gets
 * back. A step that says no ends the run with nullopt, and exceptions in the steps become log
 * lines or a plain false.
 */
#include "viewer/reports/proxy_server_notifier.h"

#include "service/http/http_client.h"
#include "service/log/pagora_log.h"
#include "shell/startup/remote_settings.h"
#include "viewer/reports/report_settings.h"
#include "viewer/reports/report_text.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace tindral::viewer {
namespace {

constexpr int kOkStatus = 200;

void progress(const QString &line) { PagoraLog::info(QStringLiteral("\n ") + line); }

} // namespace

// m_state refers to the container's own object, so a value set here is seen by whoever else reads
// that state.
ProxyServerNotifier::ProxyServerNotifier(Container &container, platform::SystemProxySources sources, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_sources(std::move(sources))
    , m_state(container.read<ProxyServerState>())
{
}

const std::optional<QString> &ProxyServerNotifier::state() const { return m_state.value(); }

QCoro::Task<std::optional<QString>> ProxyServerNotifier::initialize()
{
    progress(QStringLiteral("proxyProvider[1] initialize start."));
    // Turns null if this object is destroyed while the remote settings are being fetched.
    // readSystemProxy uses members, so it must not run after that; beyond the second wait only
    // locals are used, which is why one check is enough.
    const QPointer<ProxyServerNotifier> self(this);
    QCoro::Task<bool> checking = checkProxyEnabled();
    const bool enabled = co_await std::move(checking);
    if (!self)
        co_return std::nullopt;
    if (!enabled) {
        progress(QStringLiteral("proxyProvider[3] isProxyEnabled false."));
        co_return std::nullopt;
    }
    std::optional<QString> proxy = readSystemProxy();
    if (!proxy)
        co_return std::nullopt;
    try {
        if (isProxyPairString(*proxy))
            proxy = pickProxyFromPairs(*proxy);
    } catch (const ProxyFormatError &e) {
        progress(QStringLiteral("proxyProvider[3] system proxy read error: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    QCoro::Task<bool> testing = testProxy(*proxy);
    const bool passed = co_await std::move(testing);
    // A failed test gives the caller nullopt, while state() still holds the proxy that was read.
    co_return passed ? proxy : std::nullopt;
}

QCoro::Task<bool> ProxyServerNotifier::checkProxyEnabled()
{
    progress(QStringLiteral("proxyProvider[2] _checkProxyEnabled start."));
    try {
        QCoro::Task<bool> fetching = fetchProxySetting();
        const bool enabled = co_await std::move(fetching);
        progress(enabled ? QStringLiteral("proxyProvider[2] settings proxy true.")
                         : QStringLiteral("proxyProvider[2] settings proxy false."));
        co_return enabled;
    } catch (const std::exception &e) {
        progress(QStringLiteral("proxyProvider[2] proxy check error: ") + describeFailure(e));
        // A failed fetch counts as a refusal, so initialize stops before it reads the system
        // setting.
        co_return false;
    }
}

QCoro::Task<bool> ProxyServerNotifier::fetchProxySetting()
{
    shell::RemoteSettings *settings = m_container.find<shell::RemoteSettings>();
    if (!settings)
        co_return false;
    QCoro::Task<std::optional<QJsonObject>> fetching = settings->fetchRemoteSettings();
    const std::optional<QJsonObject> document = co_await std::move(fetching);
    if (!document)
        co_return false;
    // Strict on type: a missing key, the text "true" or the number 1 is not a boolean and counts
    // as off.
    const QJsonValue proxy = document->value(QLatin1String(shell::RemoteSettings::kProxyKey));
    co_return proxy.isBool() && proxy.toBool();
}

std::optional<QString> ProxyServerNotifier::readSystemProxy()
{
    try {
        // The lookup is made for the same address that testProxy requests, so both concern one
        // destination.
        const QUrl target(proxyTestUrl(m_container));
        std::optional<QString> proxy = platform::readSystemProxy(m_sources, target);
        if (!proxy) {
            progress(QStringLiteral("proxyProvider[3] proxyServer ProxyServer is not found."));
            return std::nullopt;
        }
        // Two different proxies for the two schemes: the state holds the one chosen, never the pair.
        if (isProxyPairString(*proxy))
            proxy = pickProxyFromPairs(*proxy);
        progress(QStringLiteral("proxyProvider[3] Proxy is enabled!"));
        // Stored before the test runs. When no proxy is found the function has already returned,
        // and the state keeps its earlier value.
        m_state.setValue(proxy);
        return proxy;
    } catch (const std::exception &e) {
        progress(QStringLiteral("proxyProvider[3] system proxy read error: ") + describeFailure(e));
        return std::nullopt;
    }
}

QCoro::Task<bool> ProxyServerNotifier::testProxy(QString proxy)
{
    try {
        HttpClientSettings settings;
        settings.connectTimeout = kTestTimeout;
        settings.transferTimeout = kTestTimeout;
        // Fresh and bare: no interceptor, no retry, and straight to the host whatever the state says.
        auto client = std::make_shared<HttpClient>(settings);
        client->setProxy(QNetworkProxy::NoProxy);
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(proxyTestUrl(m_container));
        request.responseType = ResponseType::plain;
        request.headers.set(kTestHeader, proxy.toLatin1());
        QCoro::Task<HttpResponse> fetching = client->fetch(request);
        const HttpResponse response = co_await std::move(fetching);
        co_return response.statusCode == kOkStatus;
    } catch (const std::exception &) {
        // An exception gives the same answer as a status other than 200.
        co_return false;
    }
}

// The http entry must come first and the https one may follow: "http=a:80;https=b:81" matches,
// while a plain "a:80" does not and is used as it stands.
bool ProxyServerNotifier::isProxyPairString(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(http=\S+:\d+)(;https=\S+:\d+)?$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text.trimmed()).hasMatch();
}

// Splits at ";" and then at "=", skipping parts that do not give exactly two pieces.
// "http=a:80;https=b:81" yields "b:81", and "http=a:80" alone yields "a:80".
QString ProxyServerNotifier::pickProxyFromPairs(const QString &text)
{
    QHash<QString, QString> entries;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QStringList pieces = part.split(QLatin1Char('='));
        if (pieces.size() == 2)
            entries.insert(pieces.at(0).trimmed(), pieces.at(1).trimmed());
    }
    if (entries.contains(QStringLiteral("https")))
        return entries.value(QStringLiteral("https"));
    if (entries.contains(QStringLiteral("http")))
        return entries.value(QStringLiteral("http"));
    throw ProxyFormatError("Proxy string is invalid: " + text.toStdString());
}

} // namespace tindral::viewer
