#pragma once

// A dialog presenter for tests: records every dialog asked for and answers from a script
// (dismissed once the script runs out). Register it with container.registerRef<DialogPresenter>.
// Header-only, so that only tests that use it link the design system.

#include "design/modal/dialog_presenter.h"

#include <QList>

#include <deque>

namespace tindral::test {

class ScriptedDialogPresenter final : public design::DialogPresenter
{
public:
    QCoro::Task<design::ModalResult> showTextModal(design::TextModalSpec spec) override
    {
        textModals.push_back(spec);
        if (textAnswers.empty())
            co_return design::ModalResult::dismissed;
        const design::ModalResult answer = textAnswers.front();
        textAnswers.pop_front();
        co_return answer;
    }

    QCoro::Task<QVariant> showModal(design::ModalSpec spec) override
    {
        modals.push_back(spec);
        if (modalAnswers.empty())
            co_return QVariant();
        const QVariant answer = modalAnswers.front();
        modalAnswers.pop_front();
        co_return answer;
    }

    std::deque<design::ModalResult> textAnswers;
    std::deque<QVariant> modalAnswers;
    QList<design::TextModalSpec> textModals;
    QList<design::ModalSpec> modals;
};

} // namespace tindral::test
