#pragma once

// How C++ shows a dialog and waits for the member's answer. The modal host of the main window
// implements it; tests register a scripted one.

#include "design/modal/modal_type.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tindral::design {

inline constexpr QRgb kDefaultBarrierColor = 0x8A000000; // black at 54 %

enum class ModalResult {
    confirmed, // the confirm button
    cancelled, // the cancel button
    dismissed, // a click on the barrier, or the window went away
};

struct TextModalSpec
{
    QString title;
    QString subtitle; // may hold line breaks
    ModalType type = ModalType::primaryOneButton;
    std::optional<QString> confirmButtonTitle; // none: "확인"
    std::optional<QString> cancelButtonTitle; // none: "닫기"
    Qt::Alignment subtitleAlign = Qt::AlignHCenter;
    bool barrierDismissible = true;
    QColor barrierColor = QColor::fromRgba(kDefaultBarrierColor);
    // Names the dialog for close(tag); empty: only the member closes it.
    QString tag;
};

// A dialog with content of its own: a QML component (usually a BaseModal) whose root declares
// `signal finished(var result)`; the result is what the awaiting caller receives.
struct ModalSpec
{
    QUrl component;
    QVariantMap properties;
    bool barrierDismissible = true;
    QColor barrierColor = QColor::fromRgba(kDefaultBarrierColor);
    QString tag; // as for text dialogs
};

class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;
    virtual QCoro::Task<ModalResult> showTextModal(TextModalSpec spec) = 0;
    // An invalid QVariant when the barrier closed it.
    virtual QCoro::Task<QVariant> showModal(ModalSpec spec) = 0;
    // Closes every open dialog carrying `tag`, as a click on its barrier would (dismissed, an
    // invalid QVariant), whatever lies above it. A presenter whose dialogs never stay open has
    // nothing to close.
    virtual void close(const QString &tag) { Q_UNUSED(tag); }
};

} // namespace tindral::design
