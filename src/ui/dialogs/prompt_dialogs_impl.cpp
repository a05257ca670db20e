/*
 * Answers the open-book prompts by showing dialogs and waiting until they close. Notices go to
 * library::showTextNotice, whose answer is passed on; the other prompts build a spec and go
 * through showModal, which drops the dialog's result.
 */
#include "ui/dialogs/prompt_dialogs_impl.h"

#include "library/open/dialog_prompt_dialogs.h"
#include "ui/dialogs/prompt_modals.h"

using namespace Qt::StringLiterals;

namespace tindral::ui {
QCoro::Task<PromptAnswer> PromptDialogsImpl::showNotice(PromptNotice notice)
{
    return library::showTextNotice(m_container, std::move(notice));
}

QCoro::Task<void> PromptDialogsImpl::showModal(design::ModalSpec spec, QString what)
{
    // Without a presenter the coroutine ends at once, and the callers return false just as they do
    // after a dialog that was shown and closed.
    design::DialogPresenter *shown = library::dialogPresenter(m_container, what);
    if (!shown)
        co_return;
    QCoro::Task<QVariant> showing = shown->showModal(std::move(spec));
    co_await std::move(showing);
}

QCoro::Task<bool> PromptDialogsImpl::showDeviceRegisterModal()
{
    QCoro::Task<void> showing = showModal(deviceRegisterModalSpec(), u"deviceRegister"_s);
    co_await std::move(showing);
    co_return false;
}

QCoro::Task<bool> PromptDialogsImpl::showPayModal()
{
    QCoro::Task<void> showing = showModal(payModalSpec(), u"pay"_s);
    co_await std::move(showing);
    co_return false;
}

QCoro::Task<bool> PromptDialogsImpl::showReviewModal(std::function<void()> onInquiry)
{
    Q_UNUSED(onInquiry);
    QCoro::Task<void> showing = showModal(reviewModalSpec(), u"review"_s);
    co_await std::move(showing);
    co_return false;
}

} // namespace tindral::ui
