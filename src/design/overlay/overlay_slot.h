#pragma once

// The one overlay over the main window: a spinner or text cover, a toast, the busy-download
// notice or the session-expiry dialog. A show call while one is up does nothing and a hide
// removes whatever is up, bar the dialog: it replaces whatever shows and leaves only through its
// confirm, so that the logout it carries is not lost to a spinner or toast that was up first
// and is hidden by its owner later. A second dialog while one is up is ignored.
// The QML OverlayLayer draws the slot and attaches itself to it.

#include "service/container/container.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/overlays.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QQmlEngine;
class QJSEngine;

namespace tindral {
class OwnedDelays;
}

namespace tindral::design {

// Thrown by a show call while no view draws the slot.
class OverlayUnavailable final : public std::runtime_error
{
public:
    OverlayUnavailable();
};

class OverlaySlot final
    : public QObject
    , public DialogOverlay
    , public Overlays
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool showing READ isShowing NOTIFY changed)

public:
    // What the slot holds; the view draws by it (OverlaySlot.Kind.toast in QML).
    enum class Kind { none, loading, text, toast, downloading, dialog };
    Q_ENUM(Kind)

    static constexpr std::chrono::milliseconds kToastDuration{2000};
    static constexpr auto kDownloadingMessage = "다운로드 진행 중입니다";
    static constexpr auto kSessionExpiredTitle = "이용 안내";
    static constexpr auto kSessionExpiredMessage = "로그인 권한이 만료되었습니다.\n다시 로그인해주세요.";
    static constexpr auto kSessionExpiredConfirm = "확인";

    // Waits the given time; tests pass a manual clock.
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    // Without a delay, a timer waits. Not default-constructible, so that QML takes the
    // container's instance through create().
    explicit OverlaySlot(Delay delay, QObject *parent = nullptr);
    ~OverlaySlot() override;

    static OverlaySlot *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool isShowing() const { return m_kind != Kind::none; }

    // Each returns once the overlay is up, or at once when the slot is taken; without a view
    // and with the slot free they throw OverlayUnavailable. The dialog takes a slot held by
    // anything but another dialog (and throws without a view in that case too).
    QCoro::Task<void> showLoadingOverlay() override;
    QCoro::Task<void> showTextOverlay(QString message) override;
    QCoro::Task<void> showDefaultToastOverlay(QString message);
    QCoro::Task<void> showDownloadingOverlay() override;
    QCoro::Task<void> showDialogOverlay(std::function<void()> onConfirm) override;
    // Shows the toast, waits 2 s, then hides whatever the slot holds then (bar the dialog).
    QCoro::Task<void> showToast(QString message) override;
    // Removes what the slot holds; the dialog stays.
    Q_INVOKABLE void hideLoadingOverlay() override;

    // The view.
    Q_INVOKABLE void attachView(bool attached);
    // The session-expiry dialog's confirm: hides the dialog, then runs its action.
    Q_INVOKABLE void confirmDialog();

Q_SIGNALS:
    void changed();

private:
    // Puts content in the slot unless it is taken; returns whether it did.
    bool insert(Kind kind, const QString &message);
    // Throws OverlayUnavailable without a view.
    void requireView() const;
    void clear();
    // The default delay's timers, ended with the slot.
    std::unique_ptr<OwnedDelays> m_delays;
    Delay m_delay;
    bool m_ending = false;
    Kind m_kind = Kind::none;
    QString m_message;
    std::function<void()> m_onConfirm;
    bool m_viewAttached = false;
};

using OverlayKind = OverlaySlot::Kind;

} // namespace tindral::design

template<>
struct tindral::Provider<tindral::design::OverlaySlot>
{
    static std::unique_ptr<design::OverlaySlot> create(Container &)
    {
        return std::make_unique<design::OverlaySlot>(design::OverlaySlot::Delay());
    }
};
