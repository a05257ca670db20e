#include "ui/dialogs/prompt_dialogs_impl.h"

#include "service/log/pagora_log.h"
#include "ui/dialogs/prompt_modals.h"

using namespace Qt::StringLiterals;

namespace tindral::ui {
namespace {

design::ModalType modalType(PromptModalType type)
{
    switch (type) {
    case PromptModalType::primaryOneButton: return design::ModalType::primaryOneButton;
    case PromptModalType::primaryTwoButton: return design::ModalType::primaryTwoButton;
    case PromptModalType::dangerOneButton: return design::ModalType::dangerOneButton;
    case PromptModalType::dangerTwoButton: return design::ModalType::dangerTwoButton;
    case PromptModalType::cancelOneButton: return design::ModalType::cancelOneButton;
    }
    return design::ModalType::primaryOneButton;
}

PromptAnswer promptAnswer(design::ModalResult result)
{
    switch (result) {
    case design::ModalResult::confirmed: return PromptAnswer::confirmed;
    case design::ModalResult::cancelled: return PromptAnswer::cancelled;
    case design::ModalResult::dismissed: break;
    }
    return PromptAnswer::dismissed;
}

} // namespace

design::TextModalSpec noticeModalSpec(const PromptNotice &notice)
{
    design::TextModalSpec spec;
    spec.title = notice.title;
    spec.subtitle = notice.message;
    spec.type = modalType(notice.type);
    spec.confirmButtonTitle = notice.confirmButtonTitle;
    spec.cancelButtonTitle = notice.cancelButtonTitle;
    spec.barrierDismissible = notice.barrierDismissible;
    return spec;
}

design::DialogPresenter *PromptDialogsImpl::presenter(const QString &what)
{
    design::DialogPresenter *presenter = m_container.find<design::DialogPresenter>();
    if (!presenter)
        PagoraLog::info(what + u" skipped: no dialogs are shown yet"_s);
    return presenter;
}

QCoro::Task<PromptAnswer> PromptDialogsImpl::showNotice(PromptNotice notice)
{
    design::DialogPresenter *shown = presenter(notice.name);
    if (!shown)
        co_return PromptAnswer::dismissed;
    QCoro::Task<design::ModalResult> showing = shown->showTextModal(noticeModalSpec(notice));
    const design::ModalResult result = co_await std::move(showing);
    co_return promptAnswer(result);
}

QCoro::Task<void> PromptDialogsImpl::showModal(design::ModalSpec spec, QString what)
{
    design::DialogPresenter *shown = presenter(what);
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
