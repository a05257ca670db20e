#pragma once

// The open-book flows' dialogs on the main window's modal host: each notice as a text dialog
// with its barrier, and the device, pay and review prompts as the dialogs of their own. Those
// three carry out the member's choice themselves, so they answer false: nothing is left for
// the caller to do.

#include "design/modal/dialog_presenter.h"
#include "service/container/container.h"
#include "service/neighbours/prompt_dialogs.h"

namespace tindral::ui {

class PromptDialogsImpl final : public PromptDialogs
{
public:
    explicit PromptDialogsImpl(Container &container)
        : m_container(container)
    {
    }

    QCoro::Task<PromptAnswer> showNotice(PromptNotice notice) override;
    QCoro::Task<bool> showDeviceRegisterModal() override;
    QCoro::Task<bool> showPayModal() override;
    // The dialog's own link opens the inquiry page; onInquiry is not called.
    QCoro::Task<bool> showReviewModal(std::function<void()> onInquiry) override;

private:
    QCoro::Task<void> showModal(design::ModalSpec spec, QString what);

    Container &m_container;
};

} // namespace tindral::ui
