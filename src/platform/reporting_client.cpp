/*
 * Builds error, message and transaction reports and hands them to the transport as envelopes. A
 * capture copies the shared scope (user, extras, tags, breadcrumbs) into an event under a mutex,
 * lets the caller's callback edit it, passes it through the beforeSend filter and delivers it on
 * the client's thread. A sampled transaction collects its spans in shared records and is sent when
 * its root span finishes. Both paths meet in deliver, which frames the JSON.
 */
#include "platform/reporting_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>

namespace tindral::platform {
namespace {

Q_LOGGING_CATEGORY(lcReporting, "tindral.reporting")

constexpr auto kEventItem = "event";
constexpr auto kTransactionItem = "transaction";
constexpr auto kStatusOk = "ok";

// Half of a 32-digit id: span ids have 16 hex digits, trace ids 32.
QString newSpanId() { return QUuid::createUuid().toString(QUuid::Id128).left(16); }

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

// Writes straight into one event, so a value set here replaces the client-wide value of the same
// key for that event and leaves the client's scope unchanged. It holds a reference and must not be
// used after the callback returns.
class EventScope final : public CrashScope
{
public:
    explicit EventScope(ReportEvent &event)
        : m_event(event)
    {
    }
    void setExtra(const QString &key, const QVariant &value) override { m_event.extras.insert(key, value); }
    void setTag(const QString &key, const QString &value) override { m_event.tags.insert(key, value); }

private:
    ReportEvent &m_event;
};

// What a sampled-out transaction hands back: every call is ignored.
class IgnoredSpan final : public TraceSpan
{
public:
    void setData(const QString &, const QVariant &) override { }
    std::shared_ptr<TraceSpan> startChild(const QString &, const QString &) override
    {
        // Children are ignored as well, so callers can nest spans without asking whether the
        // transaction is sampled.
        return std::make_shared<IgnoredSpan>();
    }
    void finish() override { }
    bool isSampled() const override { return false; }
};

// Data of one span, shared by its handle and the trace's list, so what is set through the handle
// later still shows in the payload. An invalid `end` means the span is still running.
struct SpanRecord
{
    QString spanId;
    // Empty for the root span.
    QString parentSpanId;
    QString operation;
    QString description;
    QDateTime start;
    QDateTime end;
    QVariantMap data;

    [[nodiscard]] bool finished() const { return end.isValid(); }
};

// Shared by all handles of one transaction. `children` is flat: it holds spans of every depth but
// not the root, and nesting survives in their parent ids.
struct TraceRecord
{
    QString traceId;
    QString name;
    QList<std::shared_ptr<SpanRecord>> children;
};

// Handle to one span of a sampled transaction. The records have no lock of their own, so spans of
// one transaction must not be changed from two threads at once.
class RecordedSpan final : public TraceSpan
{
public:
    RecordedSpan(QPointer<ReportingClient> client, std::shared_ptr<TraceRecord> trace, std::shared_ptr<SpanRecord> span,
                 bool isTransaction)
        : m_client(std::move(client))
        , m_trace(std::move(trace))
        , m_span(std::move(span))
        , m_isTransaction(isTransaction)
    {
    }

    void setData(const QString &key, const QVariant &value) override { m_span->data.insert(key, value); }

    std::shared_ptr<TraceSpan> startChild(const QString &operation, const QString &description) override
    {
        auto child = std::make_shared<SpanRecord>(
            SpanRecord{newSpanId(), m_span->spanId, operation, description, now(), {}, {}});
        // Nested spans join the same list, so the root finds grandchildren without walking a tree.
        // The list also keeps the record alive after the caller drops the handle.
        m_trace->children.append(child);
        return std::make_shared<RecordedSpan>(m_client, m_trace, child, false);
    }

    void finish() override
    {
        // A second call keeps the first end time and does not send the transaction again.
        if (m_span->finished())
            return;
        m_span->end = now();
        // Child spans just record their end. The pointer is null once the client is destroyed, and
        // the transaction is then dropped.
        if (m_isTransaction && m_client)
            m_client->sendTransaction(payload());
    }

    bool isSampled() const override { return true; }

private:
    [[nodiscard]] QJsonObject spanJson(const SpanRecord &span) const
    {
        QJsonObject json{{QStringLiteral("trace_id"), m_trace->traceId},
                         {QStringLiteral("span_id"), span.spanId},
                         {QStringLiteral("op"), span.operation},
                         {QStringLiteral("status"), QLatin1String(kStatusOk)},
                         {QStringLiteral("start_timestamp"), reportTimestamp(span.start)},
                         {QStringLiteral("timestamp"), reportTimestamp(span.end)}};
        if (!span.parentSpanId.isEmpty())
            json.insert(QStringLiteral("parent_span_id"), span.parentSpanId);
        if (!span.description.isEmpty())
            json.insert(QStringLiteral("description"), span.description);
        if (!span.data.isEmpty())
            json.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(span.data));
        return json;
    }

    [[nodiscard]] QJsonObject payload() const
    {
        // The root's own fields become the trace context; its two times are taken out because they
        // stand at the top level of the transaction.
        QJsonObject trace = spanJson(*m_span);
        trace.remove(QStringLiteral("start_timestamp"));
        trace.remove(QStringLiteral("timestamp"));
        QJsonArray spans;
        // Unfinished children are left out: their end is unknown.
        for (const auto &child : m_trace->children) {
            if (child->finished())
                spans.append(spanJson(*child));
        }
        return QJsonObject{{QStringLiteral("type"), QLatin1String(kTransactionItem)},
                           {QStringLiteral("transaction"), m_trace->name},
                           {QStringLiteral("start_timestamp"), reportTimestamp(m_span->start)},
                           {QStringLiteral("timestamp"), reportTimestamp(m_span->end)},
                           {QStringLiteral("contexts"), QJsonObject{{QStringLiteral("trace"), trace}}},
                           {QStringLiteral("spans"), spans}};
    }

    QPointer<ReportingClient> m_client;
    std::shared_ptr<TraceRecord> m_trace;
    std::shared_ptr<SpanRecord> m_span;
    bool m_isTransaction;
};

} // namespace

// The transport may be null: reports are then still built, and logged in debug mode, but not sent.
ReportingClient::ReportingClient(ReportingOptions options, std::unique_ptr<ReportTransport> transport,
                                 const QString &dsnText, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_transport(std::move(transport))
    , m_dsnText(dsnText)
    , m_random([] { return QRandomGenerator::global()->generateDouble(); })
{
}

ReportingClient::~ReportingClient() = default;

// Returns null when the address cannot be parsed, so the caller must check the result.
std::unique_ptr<ReportingClient> ReportingClient::forDsn(const QString &dsnText, ReportingOptions options,
                                                         const QString &clientName)
{
    std::optional<ReportDsn> dsn = ReportDsn::parse(dsnText);
    if (!dsn)
        return nullptr;
    auto client = std::make_unique<ReportingClient>(std::move(options), nullptr, dsn->text);
    // Created on the client's thread, where its replies are handled.
    auto transport = std::make_unique<HttpReportTransport>(*dsn, clientName);
    client->m_transport = std::move(transport);
    return client;
}

void ReportingClient::setUser(const std::optional<QString> &id)
{
    QMutexLocker lock(&m_scopeMutex);
    m_userId = id;
}

void ReportingClient::setExtra(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_scopeMutex);
    m_extras.insert(key, value);
}

void ReportingClient::setTag(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_scopeMutex);
    m_tags.insert(key, value);
}

void ReportingClient::addBreadcrumb(const QString &category, const QString &message)
{
    QMutexLocker lock(&m_scopeMutex);
    // The time is taken under the lock, so times follow list order even with several threads
    // adding. Beyond the limit the oldest entries go first.
    m_breadcrumbs.append({now(), category, message});
    while (m_breadcrumbs.size() > kMaxBreadcrumbs)
        m_breadcrumbs.removeFirst();
}

void ReportingClient::setRandomSource(std::function<double()> random) { m_random = std::move(random); }

std::optional<QString> ReportingClient::userId() const
{
    QMutexLocker lock(&m_scopeMutex);
    return m_userId;
}

ReportEvent ReportingClient::newEvent(ReportEvent::Level level) const
{
    ReportEvent event;
    event.eventId = newEventId();
    event.timestamp = now();
    event.level = level;
    event.environment = m_options.environment;
    event.release = m_options.release;
    // The lock covers just the copies of the shared scope. Changes made to that scope afterwards
    // do not reach this event.
    QMutexLocker lock(&m_scopeMutex);
    event.userId = m_userId;
    event.extras = m_extras;
    event.tags = m_tags;
    event.breadcrumbs = m_breadcrumbs;
    return event;
}

void ReportingClient::captureMessage(const QString &message)
{
    ReportEvent event = newEvent(ReportEvent::Level::info);
    event.message = message;
    dispatch(std::move(event));
}

void ReportingClient::captureException(const QString &error, const QString &stackTrace, const ScopeCallback &withScope)
{
    // The text is kept whole as the value: "StateError: bad" is sent with type "StateError" and
    // value "StateError: bad".
    captureException(exceptionTypeName(error), error, stackTrace, withScope);
}

void ReportingClient::captureException(const QString &typeName, const QString &error, const QString &stackTrace,
                                       const ScopeCallback &withScope)
{
    ReportEvent event = newEvent(ReportEvent::Level::error);
    event.exceptions.append({typeName, error, stackTrace});
    // newEvent has released the scope lock by now, so the callback may call the client's own
    // setters without a deadlock.
    if (withScope) {
        EventScope scope(event);
        withScope(scope);
    }
    dispatch(std::move(event));
}

void ReportingClient::dispatch(ReportEvent event)
{
    // The filter runs on the capturing thread, after the scope callback, and so sees the event as
    // it would be sent. Returning none drops it.
    if (m_options.beforeSend) {
        std::optional<ReportEvent> kept = m_options.beforeSend(std::move(event));
        if (!kept)
            return;
        event = std::move(*kept);
    }
    // Read after the filter, which may have changed it: the envelope header and the payload must
    // carry the same id.
    const QString eventId = event.eventId;
    QJsonObject payload = event.toJson();
    if (QThread::currentThread() == thread()) {
        deliver(eventId, QLatin1String(kEventItem), payload);
        return;
    }
    // The lambda owns copies of all it needs, since the event is gone when it runs. If the client
    // is destroyed first, Qt discards the queued call.
    QMetaObject::invokeMethod(
        this, [this, eventId, payload] { deliver(eventId, QLatin1String(kEventItem), payload); }, Qt::QueuedConnection);
}

std::shared_ptr<TraceSpan> ReportingClient::startTransaction(const QString &name, const QString &operation)
{
    const double draw = m_random ? m_random() : 1.0;
    // The default source draws from 0 up to but not including 1, so rate 0 keeps nothing and rate
    // 1 keeps everything; at 0.25 a draw of 0.24 is kept and 0.25 is not. The negated test also
    // ignores the transaction if the rate is NaN.
    if (!(draw < m_options.tracesSampleRate))
        return std::make_shared<IgnoredSpan>();
    auto trace = std::make_shared<TraceRecord>(TraceRecord{newEventId(), name, {}});
    auto root = std::make_shared<SpanRecord>(SpanRecord{newSpanId(), {}, operation, {}, now(), {}, {}});
    return std::make_shared<RecordedSpan>(QPointer<ReportingClient>(this), std::move(trace), std::move(root), true);
}

// Adds what a span does not know. The user is the one set when the transaction finishes, not when
// it started. Extras, tags and breadcrumbs are not added, and beforeSend is not asked.
void ReportingClient::sendTransaction(const QJsonObject &transaction)
{
    QJsonObject payload = transaction;
    const QString eventId = newEventId();
    payload.insert(QStringLiteral("event_id"), eventId);
    payload.insert(QStringLiteral("platform"), QStringLiteral("native"));
    if (!m_options.environment.isEmpty())
        payload.insert(QStringLiteral("environment"), m_options.environment);
    if (!m_options.release.isEmpty())
        payload.insert(QStringLiteral("release"), m_options.release);
    // userId() takes the scope lock itself, so this must not be called with that lock held.
    if (const std::optional<QString> id = userId())
        payload.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), *id}});
    deliver(eventId, QLatin1String(kTransactionItem), payload);
}

void ReportingClient::deliver(const QString &eventId, const QString &itemType, const QJsonObject &payload)
{
    // Serialised once, because the item header's length must count exactly the bytes appended
    // below: {"a":1} gives 7, without the closing newline.
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    if (m_options.debug)
        qCDebug(lcReporting).noquote() << itemType << body;
    // Comes after the log, so debug output works without a transport.
    if (!m_transport)
        return;
    QJsonObject header{{QStringLiteral("event_id"), eventId},
                       {QStringLiteral("sent_at"), now().toString(Qt::ISODateWithMs)}};
    if (!m_dsnText.isEmpty())
        header.insert(QStringLiteral("dsn"), m_dsnText);
    const QJsonObject itemHeader{{QStringLiteral("type"), itemType},
                                 {QStringLiteral("length"), body.size()},
                                 {QStringLiteral("content_type"), QStringLiteral("application/json")}};
    // The envelope is three lines: header, item header, body. Compact JSON matters here, since an
    // indented header would spread over several lines and break the framing.
    QByteArray envelope = QJsonDocument(header).toJson(QJsonDocument::Compact);
    envelope += '\n';
    envelope += QJsonDocument(itemHeader).toJson(QJsonDocument::Compact);
    envelope += '\n';
    envelope += body;
    envelope += '\n';
    m_transport->send(envelope);
}

} // namespace tindral::platform
