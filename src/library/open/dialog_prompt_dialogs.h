#pragma once

// The open-book flows' dialogs over the main window's modal host: every notice and the device
// and pay prompts as text dialogs on the common frame, the review prompt with its one button.

#include "design/modal/dialog_presenter.h"
#include "service/container/container.h"
#include "service/neighbours/prompt_dialogs.h"

namespace tindral::library {

// A notice as the frame draws it.
[[nodiscard]] design::TextModalSpec textModalSpec(const PromptNotice &notice);
// The main window's modal host, once it is registered; else logs that `what` was skipped.
[[nodiscard]] design::DialogPresenter *dialogPresenter(Container &container, const QString &what);
// A notice as a text dialog on the modal host; dismissed when there is no host yet.
[[nodiscard]] QCoro::Task<PromptAnswer> showTextNotice(Container &container, PromptNotice notice);

class DialogPromptDialogs final : public PromptDialogs
{
public:
    static constexpr QRgb kPayBarrierColor = 0xCC000000; // black at 80 %

    explicit DialogPromptDialogs(Container &container)
        : m_container(container)
    {
    }

    QCoro::Task<PromptAnswer> showNotice(PromptNotice notice) override;
    QCoro::Task<bool> showDeviceRegisterModal() override;
    QCoro::Task<bool> showPayModal() override;
    QCoro::Task<bool> showReviewModal(std::function<void()> onInquiry) override;

    [[nodiscard]] static PromptNotice deviceRegisterNotice();
    [[nodiscard]] static PromptNotice payNotice();
    [[nodiscard]] static PromptNotice reviewNotice();

private:
    Container &m_container;
};

} // namespace tindral::library
