#pragma once

#include "platform/crash_reporter.h"
#include "platform/report_event.h"
#include "platform/report_transport.h"
#include "platform/tracing.h"

#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tindral::platform {

struct ReportingOptions
{
    QString environment;
    QString release;
    // Share of transactions recorded, 0.0 to 1.0; errors and messages are always sent.
    double tracesSampleRate = 0.0;
    // Prints every event to the debug log category before it is sent.
    bool debug = false;
    // Sees each error and message event before it is sent; none drops the event.
    std::function<std::optional<ReportEvent>(ReportEvent)> beforeSend;
};

// The crash and performance reporter: a user scope with extras, tags and breadcrumbs, message and
// exception events, sampled transactions with child spans. Captures may come from any thread;
// delivery happens on the thread the client lives on.
class ReportingClient final
    : public QObject
    , public CrashReporter
    , public Tracer
{
    Q_OBJECT
public:
    static constexpr int kMaxBreadcrumbs = 100;

    ReportingClient(ReportingOptions options, std::unique_ptr<ReportTransport> transport, const QString &dsnText = {},
                    QObject *parent = nullptr);
    ~ReportingClient() override;

    // A client posting to the DSN's endpoint, or none when the DSN is missing or malformed.
    [[nodiscard]] static std::unique_ptr<ReportingClient> forDsn(const QString &dsnText, ReportingOptions options,
                                                                 const QString &clientName);

    [[nodiscard]] const ReportingOptions &options() const { return m_options; }
    // The share of transactions recorded from now on (the settings deciding it may arrive after the
    // start). On the thread transactions start on.
    void setTracesSampleRate(double rate) { m_options.tracesSampleRate = rate; }

    void setUser(const std::optional<QString> &id);
    void setExtra(const QString &key, const QVariant &value);
    void setTag(const QString &key, const QString &value);
    void addBreadcrumb(const QString &category, const QString &message);

    void captureMessage(const QString &message) override;
    void captureException(const QString &error, const QString &stackTrace, const ScopeCallback &withScope) override;
    void captureException(const QString &typeName, const QString &error, const QString &stackTrace,
                          const ScopeCallback &withScope);

    [[nodiscard]] std::shared_ptr<TraceSpan> startTransaction(const QString &name, const QString &operation) override;

    // Test seam: the source of the sampling draw, uniform in [0, 1).
    void setRandomSource(std::function<double()> random);

    // Used by finished transactions.
    void sendTransaction(const QJsonObject &payload);

private:
    [[nodiscard]] ReportEvent newEvent(ReportEvent::Level level) const;
    void dispatch(ReportEvent event);
    void deliver(const QString &eventId, const QString &itemType, const QJsonObject &payload);
    [[nodiscard]] std::optional<QString> userId() const;

    ReportingOptions m_options;
    std::unique_ptr<ReportTransport> m_transport;
    QString m_dsnText;
    std::function<double()> m_random;

    mutable QMutex m_scopeMutex;
    std::optional<QString> m_userId;
    QVariantMap m_extras;
    QMap<QString, QString> m_tags;
    QList<ReportBreadcrumb> m_breadcrumbs;
};

} // namespace tindral::platform
