#pragma once

// The open-book flows' dialogs for tests: every notice goes to a ScriptedDialogPresenter as the
// text dialog it would be, so a test reads its exact title, message, buttons and barrier and
// scripts the member's answer there; the three dialogs of their own are recorded by name and
// answered from their own script (not chosen once it runs out).
// Header-only: only the tests that use it reach the design system.

#include "service/neighbours/prompt_dialogs.h"
#include "support/scripted_dialog_presenter.h"

#include <QStringList>

#include <deque>
#include <functional>

namespace tindral::test {

class ScriptedPromptDialogs final : public PromptDialogs
{
public:
    explicit ScriptedPromptDialogs(ScriptedDialogPresenter &presenter)
        : m_presenter(presenter)
    {
    }

    QCoro::Task<PromptAnswer> showNotice(PromptNotice notice) override
    {
        shown.append(notice.name);
        notices.append(notice);
        QCoro::Task<design::ModalResult> showing = m_presenter.showTextModal(toSpec(notice));
        const design::ModalResult result = co_await std::move(showing);
        switch (result) {
        case design::ModalResult::confirmed: co_return PromptAnswer::confirmed;
        case design::ModalResult::cancelled: co_return PromptAnswer::cancelled;
        case design::ModalResult::dismissed: break;
        }
        co_return PromptAnswer::dismissed;
    }
    QCoro::Task<bool> showDeviceRegisterModal() override { return answer(QStringLiteral("deviceRegister")); }
    QCoro::Task<bool> showPayModal() override { return answer(QStringLiteral("pay")); }
    QCoro::Task<bool> showReviewModal(std::function<void()> onInquiry) override
    {
        inquiry = std::move(onInquiry);
        return answer(QStringLiteral("review"));
    }

    static design::TextModalSpec toSpec(const PromptNotice &notice)
    {
        design::TextModalSpec spec;
        spec.title = notice.title;
        spec.subtitle = notice.message;
        spec.type = static_cast<design::ModalType>(static_cast<int>(notice.type));
        spec.confirmButtonTitle = notice.confirmButtonTitle;
        spec.cancelButtonTitle = notice.cancelButtonTitle;
        spec.barrierDismissible = notice.barrierDismissible;
        return spec;
    }

    QStringList shown; // every dialog by name, notices and the three of their own, in order
    QList<PromptNotice> notices;
    std::deque<bool> modalAnswers; // for the three dialogs of their own
    std::function<void()> inquiry; // the review prompt's link, as last shown

private:
    QCoro::Task<bool> answer(QString name)
    {
        shown.append(name);
        if (modalAnswers.empty())
            co_return false;
        const bool chosen = modalAnswers.front();
        modalAnswers.pop_front();
        co_return chosen;
    }

    ScriptedDialogPresenter &m_presenter;
};

} // namespace tindral::test
