#include "design/overlay/overlay_slot.h"

#include "design/design_system.h"
#include "service/log/pagora_log.h"
#include "service/util/owned_delays.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

#include <exception>

namespace tindral::design {

namespace {

const QString kShowFailed = QStringLiteral("Exception showing loading overlay\n");

QString toastText(QString message)
{
    // Services send "\n" as two characters in toast texts.
    return message.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

} // namespace

OverlayUnavailable::OverlayUnavailable()
    : std::runtime_error("the overlay slot has no view")
{
}

OverlaySlot::OverlaySlot(Delay delay, QObject *parent)
    : QObject(parent)
    , m_delays(std::make_unique<OwnedDelays>())
    , m_delay(delay ? std::move(delay)
                    : Delay([delays = m_delays.get()](std::chrono::milliseconds d) { return delays->wait(d); }))
{
}

OverlaySlot::~OverlaySlot()
{
    // Toasts still waiting end here (their waits end with m_delays); they find the slot going.
    m_ending = true;
    m_delays.reset();
}

OverlaySlot *OverlaySlot::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    Container *container = containerForEngine(qmlEngine);
    Q_ASSERT_X(container, "OverlaySlot", "installDesignSystem was not called for this engine");
    if (!container)
        return nullptr;
    OverlaySlot *slot = &container->read<OverlaySlot>();
    QJSEngine::setObjectOwnership(slot, QJSEngine::CppOwnership);
    return slot;
}

bool OverlaySlot::insert(Kind kind, const QString &message)
{
    // Check and insertion run without a wait in between, so two calls never both insert.
    if (isShowing()) {
        PagoraLog::debug(QStringLiteral("An overlay is already showing"));
        return false;
    }
    requireView();
    m_kind = kind;
    m_message = message;
    Q_EMIT changed();
    return true;
}

void OverlaySlot::requireView() const
{
    if (!m_viewAttached) {
        const OverlayUnavailable error;
        PagoraLog::info(QStringLiteral("Exception inserting loading overlay\n") + QString::fromUtf8(error.what()));
        throw error;
    }
}

QCoro::Task<void> OverlaySlot::showLoadingOverlay()
{
    PagoraLog::debug(QStringLiteral("Showing loading overlay"));
    try {
        insert(Kind::loading, {});
    } catch (const std::exception &e) {
        PagoraLog::info(kShowFailed + QString::fromUtf8(e.what()));
        throw;
    }
    co_return;
}

QCoro::Task<void> OverlaySlot::showTextOverlay(QString message)
{
    PagoraLog::debug(QStringLiteral("Showing loading overlay"));
    try {
        insert(Kind::text, message);
    } catch (const std::exception &e) {
        PagoraLog::info(kShowFailed + QString::fromUtf8(e.what()));
        throw;
    }
    co_return;
}

QCoro::Task<void> OverlaySlot::showDefaultToastOverlay(QString message)
{
    PagoraLog::debug(QStringLiteral("Showing default toast overlay"));
    try {
        insert(Kind::toast, toastText(std::move(message)));
    } catch (const std::exception &e) {
        PagoraLog::info(kShowFailed + QString::fromUtf8(e.what()));
        throw;
    }
    co_return;
}

QCoro::Task<void> OverlaySlot::showDownloadingOverlay()
{
    PagoraLog::debug(QStringLiteral("Showing loading overlay"));
    try {
        insert(Kind::downloading, QString::fromUtf8(kDownloadingMessage));
    } catch (const std::exception &e) {
        PagoraLog::info(kShowFailed + QString::fromUtf8(e.what()));
        throw;
    }
    co_return;
}

QCoro::Task<void> OverlaySlot::showDialogOverlay(std::function<void()> onConfirm)
{
    PagoraLog::debug(QStringLiteral("showDialogOverlay"));
    // The expiry handling relies on a second notice being ignored while the first is up.
    if (m_kind == Kind::dialog) {
        PagoraLog::debug(QStringLiteral("An overlay is already showing"));
        co_return;
    }
    try {
        // A spinner, cover, toast or download notice gives way: refused, the dialog would take
        // its logout with it, and the member would stay on a session the service no longer takes.
        requireView();
    } catch (const std::exception &e) {
        PagoraLog::info(kShowFailed + QString::fromUtf8(e.what()));
        throw;
    }
    m_kind = Kind::dialog;
    m_message = QString::fromUtf8(kSessionExpiredMessage);
    m_onConfirm = std::move(onConfirm);
    Q_EMIT changed();
}

QCoro::Task<void> OverlaySlot::showToast(QString message)
{
    // The toast itself is not awaited: its failure only costs the toast.
    try {
        insert(Kind::toast, toastText(std::move(message)));
        PagoraLog::debug(QStringLiteral("Showing default toast overlay"));
    } catch (const std::exception &e) {
        PagoraLog::info(kShowFailed + QString::fromUtf8(e.what()));
    }
    QPointer<OverlaySlot> self = this;
    co_await m_delay(kToastDuration);
    if (self && !self->m_ending)
        self->hideLoadingOverlay();
}

void OverlaySlot::hideLoadingOverlay()
{
    PagoraLog::debug(QStringLiteral("Hiding loading overlay"));
    // The hide of whatever the dialog replaced, or a toast's timer, must not take it away.
    if (m_kind == Kind::dialog)
        return;
    clear();
}

void OverlaySlot::clear()
{
    if (!isShowing())
        return;
    m_kind = Kind::none;
    m_message.clear();
    m_onConfirm = nullptr;
    Q_EMIT changed();
}

void OverlaySlot::attachView(bool attached) { m_viewAttached = attached; }

void OverlaySlot::confirmDialog()
{
    if (m_kind != Kind::dialog)
        return;
    // Hidden first, so that the action's own overlays can show.
    std::function<void()> action = std::move(m_onConfirm);
    clear();
    if (!action)
        return;
    try {
        action();
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Session expiry action failed"), {.error = QString::fromUtf8(e.what())});
    }
}

} // namespace tindral::design
