/*
 * Derives the posting endpoint from the reporter's address once, then posts envelopes to it.
 * Sending counts a request up and its finished handler counts it down; that count alone decides
 * whether a new envelope is taken or dropped. A dropped or failed envelope leaves a log line and
 * is not retried.
 */
#include "platform/report_transport.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tindral::platform {
namespace {

Q_LOGGING_CATEGORY(lcReport, "tindral.report")

constexpr auto kEnvelopeContentType = "application/x-sentry-envelope";
constexpr auto kAuthHeader = "X-Sentry-Auth";
constexpr int kProtocolVersion = 7;

} // namespace

std::optional<ReportDsn> ReportDsn::parse(const QString &text)
{
    // Strict mode makes malformed text invalid instead of letting QUrl repair it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    if (url.userName().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    // Without this, an address ending in "/" would seem to have an empty project id.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString projectId = path.mid(slash + 1);
    if (projectId.isEmpty())
        return std::nullopt;
    // For "/a/42" the last slash is at 2, so the id is "42", the prefix "/a" and the endpoint path
    // "/a/api/42/envelope/". For "/42" the prefix is empty.
    const QString prefix = path.left(slash < 0 ? 0 : slash);

    QUrl endpoint;
    endpoint.setScheme(url.scheme());
    endpoint.setHost(url.host());
    // An address without a port yields -1, which setPort takes as no port.
    endpoint.setPort(url.port());
    endpoint.setPath(prefix + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    return ReportDsn{text.trimmed(), url.userName(), endpoint};
}

HttpReportTransport::HttpReportTransport(ReportDsn dsn, const QString &clientName, QObject *parent)
    : QObject(parent)
    , m_dsn(std::move(dsn))
    , m_clientName(clientName)
    , m_network(new QNetworkAccessManager(this))
{
    // Redirects are followed, but not from https down to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpReportTransport::~HttpReportTransport() = default;

void HttpReportTransport::send(const QByteArray &envelope)
{
    if (m_inFlight >= kMaxInFlight) {
        qCWarning(lcReport) << "report dropped: too many reports in flight";
        return;
    }
    QNetworkRequest request(m_dsn.envelopeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QLatin1String(kEnvelopeContentType));
    request.setRawHeader(kAuthHeader,
                         QStringLiteral("Sentry sentry_version=%1, sentry_key=%2, sentry_client=%3")
                             .arg(kProtocolVersion)
                             .arg(m_dsn.publicKey, m_clientName)
                             .toUtf8());
    // A stalled request is aborted, which also ends in `finished` and so frees its slot.
    request.setTransferTimeout(kTimeoutMillis);
    QNetworkReply *reply = m_network->post(request, envelope);
    ++m_inFlight;
    // `finished` comes after failures too, so a failed request gives its slot back. With `this` as
    // context, the handler is gone once the transport is destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        --m_inFlight;
        // The reporter never reports its own failures through itself: that could loop.
        if (reply->error() != QNetworkReply::NoError)
            qCWarning(lcReport) << "report not delivered:" << reply->errorString();
        // The reply is still emitting its signal here, so it must not be deleted directly.
        reply->deleteLater();
    });
}

} // namespace tindral::platform
