#pragma once

// The dialogs the open-book flows show over the main window: the notices of one catalogue and
// the three dialogs with content of their own. Implemented above the library (the dialogs are
// views); tests register a scripted one. Every call returns when the dialog has closed.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tindral {

// The button row of a notice, as the dialog frame lays them out.
enum class PromptModalType { primaryOneButton, primaryTwoButton, dangerOneButton, dangerTwoButton, cancelOneButton };

// One notice: a titled message with its buttons.
struct PromptNotice
{
    QString name; // stable name of the catalogue entry, for logs and tests
    QString title;
    QString message;
    PromptModalType type = PromptModalType::primaryOneButton;
    std::optional<QString> confirmButtonTitle; // none: "확인"
    std::optional<QString> cancelButtonTitle; // none: "닫기"
    bool barrierDismissible = true; // a tap outside closes it

    bool operator==(const PromptNotice &) const = default;
};

enum class PromptAnswer {
    confirmed, // the confirm button
    cancelled, // the cancel button
    dismissed, // a tap outside, or the window went away
};

class PromptDialogs
{
public:
    virtual ~PromptDialogs() = default;
    virtual QCoro::Task<PromptAnswer> showNotice(PromptNotice notice) = 0;
    // The three below answer true when the member made the choice and the caller is to carry it
    // out; an implementation whose dialog carries it out itself answers false.
    // This computer is not one of the member's devices; the choice: manage the devices.
    virtual QCoro::Task<bool> showDeviceRegisterModal() = 0;
    // The subscription prompt; the choice: subscribe.
    virtual QCoro::Task<bool> showPayModal() = 0;
    // The review prompt; the choice: be asked later. `onInquiry` runs on every tap of the
    // inquiry link (the dialog stays), unless the dialog opens the page itself.
    virtual QCoro::Task<bool> showReviewModal(std::function<void()> onInquiry) = 0;
};

} // namespace tindral
