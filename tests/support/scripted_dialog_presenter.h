#pragma once

// A dialog presenter for tests: records every dialog asked for and answers from a script
// (dismissed once the script runs out). Register it with container.registerRef<DialogPresenter>.
// With holdOpen, text dialogs stay open instead, as on screen, until answerTop or close(tag).
// Header-only, so that only tests that use it link the design system.

#include "design/modal/dialog_presenter.h"
#include "support/held_answer.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QList>
#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace tindral::test {

class ScriptedDialogPresenter final : public design::DialogPresenter
{
public:
    // A text dialog held open: its spec, whether it is still open, and how it ended.
    struct OpenDialog
    {
        design::TextModalSpec spec;
        bool open = true;
        design::ModalResult result = design::ModalResult::dismissed;
        HeldAnswer answered;
    };

    ~ScriptedDialogPresenter() override
    {
        // Dialogs still held end dismissed, their callers resumed now: the resumption is queued
        // on the answer, and no event loop would deliver it once the presenter is gone.
        for (const std::unique_ptr<OpenDialog> &dialog : held) {
            if (dialog->open) {
                end(*dialog, design::ModalResult::dismissed);
                QCoreApplication::sendPostedEvents(&dialog->answered, QEvent::MetaCall);
            }
        }
    }

    QCoro::Task<design::ModalResult> showTextModal(design::TextModalSpec spec) override
    {
        textModals.push_back(spec);
        if (holdOpen) {
            OpenDialog *dialog = held.emplace_back(std::make_unique<OpenDialog>()).get();
            dialog->spec = spec;
            auto answer = qCoro(&dialog->answered, &HeldAnswer::given);
            co_await std::move(answer);
            co_return dialog->result;
        }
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

    void close(const QString &tag) override
    {
        closedTags.append(tag);
        for (const std::unique_ptr<OpenDialog> &dialog : held) {
            if (dialog->open && !tag.isEmpty() && dialog->spec.tag == tag)
                end(*dialog, design::ModalResult::dismissed);
        }
    }

    // The titles of the held dialogs still open, oldest first.
    [[nodiscard]] QStringList openTitles() const
    {
        QStringList titles;
        for (const std::unique_ptr<OpenDialog> &dialog : held) {
            if (dialog->open)
                titles.append(dialog->spec.title);
        }
        return titles;
    }
    // Answers the newest open dialog, as its button would.
    void answerTop(design::ModalResult result = design::ModalResult::confirmed)
    {
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if ((*it)->open) {
                end(**it, result);
                return;
            }
        }
    }

    bool holdOpen = false;
    // Never shrinks while the presenter lives: a resumed caller may still read its dialog.
    std::vector<std::unique_ptr<OpenDialog>> held;
    QStringList closedTags;
    std::deque<design::ModalResult> textAnswers;
    std::deque<QVariant> modalAnswers;
    QList<design::TextModalSpec> textModals;
    QList<design::ModalSpec> modals;

private:
    static void end(OpenDialog &dialog, design::ModalResult result)
    {
        dialog.open = false;
        dialog.result = result;
        dialog.answered.give();
    }
};

} // namespace tindral::test
