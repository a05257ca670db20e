/*
 * Sends open and close records, and keeps a ping loop running after an open whose reply names a
 * positive interval. A counter, m_chain, ties the parts together: log() and reset() raise it, and
 * a loop started under an older number stops once its wait is over. The transaction id from each
 * reply is stored for the bodies built after it. The util can be destroyed during any await, so
 * the coroutines check a weak pointer before they touch it again.
 */
#include "viewer/reports/viewer_log_util.h"

#include "service/http/http_types.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/session_preferences.h"
#include "service/rest/viewer_repository.h"
#include "service/util/detached.h"
#include "viewer/reports/report_text.h"

namespace tindral::viewer {
namespace {

constexpr auto kPingMode = "ping";
constexpr int kRedirectStatus = 302;
constexpr int kFirstClientError = 400;
constexpr int kLastClientError = 499;

// The service refuses the record for good: asking again would not help.
bool endsPings(const HttpRequestError &failure)
{
    // A failure without a status gives false, so the ping is tried again. Status 302 or 404 ends
    // the chain; 500 does not.
    const std::optional<int> status = failure.statusCode();
    return status && (*status == kRedirectStatus || (*status >= kFirstClientError && *status <= kLastClientError));
}

std::optional<QString> storedSession(Container &container)
{
    const SessionPreferences *prefs = container.find<SessionPreferences>();
    return prefs ? prefs->getSessionId() : std::nullopt;
}

} // namespace

ViewerLogUtil::ViewerLogUtil(Container &container, ReportClock clock, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_clock(std::move(clock))
{
}

ViewerLogModel ViewerLogUtil::stateBody() const
{
    ViewerLogModel body;
    body.viewPercent = viewPercent;
    // Cuts the clock value to whole thousands: 1700000000999 is sent as "1700000000".
    body.clientDatetime = QString::number(m_clock.now() / 1000);
    body.location = location;
    body.transactionId = m_transactionId;
    return body;
}

// The id alone is not enough: when the same item is opened again it matches, and only the chain
// number tells the old loop from the new one.
bool ViewerLogUtil::chainAlive(quint64 chain, const QString &contentId) const
{
    return chain == m_chain && m_currentContentId == contentId;
}

// A coroutine: its parameters are taken by value so that they outlive the caller's.
QCoro::Task<ViewerLogModel>
ViewerLogUtil::send(std::optional<ViewerLogModel> body, // NOLINT(performance-unnecessary-value-param)
                    QString contentId, ViewerLogContentType contentType, QString mode)
{
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    const QString type = enumName(contentType);
    // Checked for each record, so a running chain changes over with its next ping when the flag
    // changes.
    if (isBackground)
        return repository.postViewerLogBackground(body, contentId, type, mode);
    return repository.postViewerLog(body, contentId, type, mode);
}

QCoro::Task<void> ViewerLogUtil::log(QString contentId, ViewerLogContentType contentType, ViewerLogMode mode)
{
    // Raised before the request goes out, so the earlier chain ends even if this record fails.
    // With chain 4 waiting, a close makes the counter 5, and chain 4 stops when it wakes.
    const quint64 chain = ++m_chain;
    const bool opening = mode == ViewerLogMode::open;
    m_currentContentId = opening ? std::optional<QString>(contentId) : std::nullopt;
    // An open goes without a body. A close copies the state before sending, so a reset() during
    // the request does not alter it.
    const std::optional<ViewerLogModel> body = opening ? std::nullopt : std::optional<ViewerLogModel>(stateBody());
    const QPointer<ViewerLogUtil> self(this);
    const std::optional<QString> session = storedSession(m_container);
    try {
        QCoro::Task<ViewerLogModel> sending = send(body, contentId, contentType, enumName(mode));
        const ViewerLogModel reply = co_await std::move(sending);
        if (!self)
            co_return;
        m_transactionId = reply.transactionId;
        // The counter is compared again because another log() or a reset() may have come during
        // the await. A reply of 30 puts the first ping 30 seconds later; a missing, zero or
        // negative interval starts none.
        if (opening && reply.durationTime && *reply.durationTime > 0 && m_chain == chain) {
            runDetached(
                pingChain(self, std::nullopt, contentId, contentType, chain, std::chrono::seconds(*reply.durationTime)),
                QStringLiteral("viewer log ping"));
        }
    } catch (const std::exception &e) {
        const QString error = describeFailure(e, session);
        PagoraLog::debug(QStringLiteral("viewer log error %1, trace ").arg(error));
        PagoraLog::error(QStringLiteral("Viewer log error"), LogDetails{error, {}, {}});
    }
}

QCoro::Task<void> ViewerLogUtil::pingChain(QPointer<ViewerLogUtil> self, std::optional<ViewerLogModel> body,
                                           QString contentId, ViewerLogContentType contentType, quint64 chain,
                                           std::chrono::seconds wait)
{
    if (!self)
        co_return;
    ++self->m_pingChains;
    // Lowers the count on every way out of the coroutine, unless the util is already gone.
    struct Running
    {
        QPointer<ViewerLogUtil> util;
        ~Running()
        {
            if (util)
                --util->m_pingChains;
        }
    } running{self};
    // Copied out of the util, so that the wait does not depend on the util staying alive.
    const DelayFunction delay = self->m_clock.delay();
    const std::optional<QString> session = storedSession(self->m_container);
    for (;;) {
        QCoro::Task<void> waiting = delay(wait);
        co_await std::move(waiting);
        // The state is read now, not when the wait began.
        if (!self || !self->chainAlive(chain, contentId))
            co_return;
        // Empty only until the first ping; after that the body comes from the last reply or is
        // kept from a failed ping.
        if (!body)
            body = self->stateBody();
        try {
            QCoro::Task<ViewerLogModel> sending
                = self->send(body, contentId, contentType, QString::fromLatin1(kPingMode));
            const ViewerLogModel reply = co_await std::move(sending);
            if (!self)
                co_return;
            self->m_transactionId = reply.transactionId;
            if (!reply.durationTime || *reply.durationTime <= 0)
                co_return;
            // Built after the new transaction id is stored, so the next ping carries it. The
            // reading state and time in that body are those of this moment, before the wait.
            body = self->stateBody();
            wait = std::chrono::seconds(*reply.durationTime);
        } catch (const std::exception &e) {
            const QString error = describeFailure(e, session);
            PagoraLog::debug(QStringLiteral("viewer log ping error %1, trace ").arg(error));
            // Other exceptions carry no HTTP status and lead to a retry. After one success the
            // wait returns to the interval in the reply.
            const auto *http = dynamic_cast<const HttpRequestError *>(&e);
            if (http && endsPings(*http)) {
                PagoraLog::debug(
                    QStringLiteral("viewer log ping client error (%1), skip retry").arg(*http->statusCode()));
                co_return;
            }
            // The same body again.
            wait = kPingRetryDelay;
        }
    }
}

// Does not wake a waiting loop: it still counts in pingChains() until its wait ends and it finds
// the counter changed.
void ViewerLogUtil::reset()
{
    ++m_chain;
    location.reset();
    viewPercent.reset();
    m_currentContentId.reset();
    isBackground = false;
}

} // namespace tindral::viewer
