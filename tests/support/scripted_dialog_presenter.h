#pragma once

// A dialog presenter for tests: records every dialog asked for and answers from a script
// (dismissed once the script runs out). Register it with container.registerRef<DialogPresenter>.
// With holdOpen, text dialogs stay open instead, as on screen, until answerTop or close(tag).
// Header-only, so that only tests that use it link the design system.

#include "design/modal/dialog_presenter.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>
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
        std::coroutine_handle<> waiter; // the caller, until it is resumed
        QObject context; // a resumption still pending goes with the dialog
    };

    ~ScriptedDialogPresenter() override
    {
        // Callers still waiting end now, dismissed unless answered: no event loop would resume
        // them once the presenter is gone.
        // A caller resumed here that asks for another dialog gets an answer at once, and the list
        // may still grow: walked by index.
        holdOpen = false;
        for (size_t i = 0; i < held.size(); ++i) {
            held[i]->open = false;
            if (std::coroutine_handle<> waiter = std::exchange(held[i]->waiter, {}))
                waiter.resume();
        }
    }

    QCoro::Task<design::ModalResult> showTextModal(design::TextModalSpec spec) override
    {
        textModals.push_back(spec);
        if (holdOpen) {
            OpenDialog *dialog = held.emplace_back(std::make_unique<OpenDialog>()).get();
            dialog->spec = spec;
            co_await Answered{*dialog};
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
    // Suspends the caller until its dialog ends.
    struct Answered
    {
        OpenDialog &dialog;
        [[nodiscard]] bool await_ready() const noexcept { return !dialog.open; }
        void await_suspend(std::coroutine_handle<> caller) noexcept { dialog.waiter = caller; }
        void await_resume() const noexcept { }
    };

    // The caller resumes from the event loop, as after a real dialog, not inside this call.
    static void end(OpenDialog &dialog, design::ModalResult result)
    {
        dialog.open = false;
        dialog.result = result;
        OpenDialog *ended = &dialog;
        QTimer::singleShot(0, &dialog.context, [ended] {
            if (std::coroutine_handle<> waiter = std::exchange(ended->waiter, {}))
                waiter.resume();
        });
    }
};

} // namespace tindral::test
