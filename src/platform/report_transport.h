#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace tindral::platform {

// The reporter's address: "<scheme>://<public key>@<host>[:<port>]/[<path>/]<project id>".
struct ReportDsn
{
    QString text;
    QString publicKey;
    QUrl envelopeUrl; // "<scheme>://<host>[:<port>]/[<path>/]api/<project id>/envelope/"

    // None for an empty text, a scheme other than http/https, or a missing key, host or project.
    [[nodiscard]] static std::optional<ReportDsn> parse(const QString &text);
};

// Carries finished envelopes to the reporter's endpoint. Never throws; failures are dropped.
class ReportTransport
{
public:
    virtual ~ReportTransport() = default;
    virtual void send(const QByteArray &envelope) = 0;
};

// Posts each envelope once over HTTP(S), certificates checked as usual. At most a few requests
// are in flight; more are dropped rather than queued, so a dead endpoint cannot pile up memory.
class HttpReportTransport final
    : public QObject
    , public ReportTransport
{
    Q_OBJECT
public:
    static constexpr int kMaxInFlight = 16;
    static constexpr int kTimeoutMillis = 15000;

    explicit HttpReportTransport(ReportDsn dsn, const QString &clientName, QObject *parent = nullptr);
    ~HttpReportTransport() override;

    void send(const QByteArray &envelope) override;
    [[nodiscard]] int inFlight() const { return m_inFlight; }

private:
    ReportDsn m_dsn;
    QString m_clientName;
    QNetworkAccessManager *m_network;
    int m_inFlight = 0;
};

} // namespace tindral::platform
