/*
 * Turns PromptNotice values into text dialogs on the main window's DialogPresenter and the
 * member's choice back into a PromptAnswer or a bool. The common path is showTextNotice: it looks
 * up the presenter, converts the notice with textModalSpec, waits for the dialog and maps its
 * result. The device and review prompts reach it through showNotice, while the pay prompt calls
 * the presenter itself to set its own barrier colour. Without a registered presenter nothing is
 * shown, and the answer is dismissed or false.
 */
#include "library/open/dialog_prompt_dialogs.h"

#include "service/log/pagora_log.h"

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

design::ModalType modalType(PromptModalType type)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points at
    // this switch when PromptModalType grows; the return below covers values outside the enum.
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
    // A dismissed result leaves the switch and shares the last return with values outside the
    // enum, so an unknown result never reads as a confirmation.
    switch (result) {
    case design::ModalResult::confirmed: return PromptAnswer::confirmed;
    case design::ModalResult::cancelled: return PromptAnswer::cancelled;
    case design::ModalResult::dismissed: break;
    }
    return PromptAnswer::dismissed;
}

// A two-button prompt whose confirm button leads on, closed by "닫기" or a click outside.
PromptNotice closablePrompt(QString name, QString title, QString message, QString confirmButtonTitle)
{
    return PromptNotice{.name = std::move(name),
                        .title = std::move(title),
                        .message = std::move(message),
                        .type = PromptModalType::primaryTwoButton,
                        .confirmButtonTitle = std::move(confirmButtonTitle),
                        .cancelButtonTitle = u"닫기"_s,
                        .barrierDismissible = true};
}

} // namespace

design::TextModalSpec textModalSpec(const PromptNotice &notice)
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

PromptNotice DialogPromptDialogs::deviceRegisterNotice()
{
    return closablePrompt(u"deviceRegister"_s, u"등록되지 않은 기기입니다."_s,
                          u"현재 5대의 기기가 모두 등록되어 있어, 기존 등록된 기기 해제 후 새로 등록하셔야\n"
                          "다운로드 및 읽기가 가능합니다."_s,
                          u"내 기기 관리 >"_s);
}

PromptNotice DialogPromptDialogs::payNotice()
{
    return closablePrompt(u"pay"_s, u"구독하고 무제한으로 즐겨요"_s,
                          u"회원님이 지금 관심있는 도서를 포함하여\n다양한 독서 콘텐츠와 독서 습관 챌린지까지\n"
                          "무제한으로 즐겨보세요."_s,
                          u"구독하기"_s);
}

PromptNotice DialogPromptDialogs::reviewNotice()
{
    return PromptNotice{.name = u"review"_s,
                        .title = u"파고라문고, 이런 점이 좋아요!"_s,
                        .message = u"회원님의 소중한 의견은\n서비스 개선에 참고하고 있습니다.\n\n"
                                   "※ 궁금한 사항은 고객센터에 남겨주세요."_s,
                        .type = PromptModalType::cancelOneButton,
                        .confirmButtonTitle = std::nullopt,
                        .cancelButtonTitle = u"다음에 하기"_s,
                        .barrierDismissible = false};
}

design::DialogPresenter *dialogPresenter(Container &container, const QString &what)
{
    design::DialogPresenter *presenter = container.find<design::DialogPresenter>();
    if (!presenter)
        PagoraLog::info(what + u" skipped: no dialogs are shown yet"_s);
    return presenter;
}

QCoro::Task<PromptAnswer> showTextNotice(Container &container, PromptNotice notice)
{
    design::DialogPresenter *shown = dialogPresenter(container, notice.name);
    if (!shown)
        co_return PromptAnswer::dismissed;
    QCoro::Task<design::ModalResult> showing = shown->showTextModal(textModalSpec(notice));
    const design::ModalResult result = co_await std::move(showing);
    co_return promptAnswer(result);
}

QCoro::Task<PromptAnswer> DialogPromptDialogs::showNotice(PromptNotice notice)
{
    // This is no coroutine: it hands on the task of showTextNotice, whose own frame keeps the
    // moved notice while the dialog is open.
    return showTextNotice(m_container, std::move(notice));
}

QCoro::Task<bool> DialogPromptDialogs::showDeviceRegisterModal()
{
    QCoro::Task<PromptAnswer> showing = showNotice(deviceRegisterNotice());
    const PromptAnswer answer = co_await std::move(showing);
    // Cancelled, dismissed and a missing presenter all become false here, so the caller opens the
    // device page only after a confirmation.
    co_return answer == PromptAnswer::confirmed;
}

QCoro::Task<bool> DialogPromptDialogs::showPayModal()
{
    design::DialogPresenter *shown = dialogPresenter(m_container, u"pay"_s);
    if (!shown)
        co_return false;
    design::TextModalSpec spec = textModalSpec(payNotice());
    // PromptNotice has no barrier colour for textModalSpec to copy, so it is set on the finished
    // spec, before the dialog is shown.
    spec.barrierColor = QColor::fromRgba(kPayBarrierColor);
    QCoro::Task<design::ModalResult> showing = shown->showTextModal(spec);
    const design::ModalResult result = co_await std::move(showing);
    co_return result == design::ModalResult::confirmed;
}

QCoro::Task<bool> DialogPromptDialogs::showReviewModal(std::function<void()> onInquiry)
{
    // The text frame has no link; the inquiry page stays reachable from the service's pages.
    Q_UNUSED(onInquiry);
    QCoro::Task<PromptAnswer> showing = showNotice(reviewNotice());
    const PromptAnswer answer = co_await std::move(showing);
    // The review notice has a cancel button and no confirm button, so cancelled is what its one
    // button gives. True therefore means that the button was pressed, and a missing presenter
    // gives false.
    co_return answer == PromptAnswer::cancelled;
}

} // namespace tindral::library
