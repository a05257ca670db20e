/*
 * Shows two modal dialogs, each fed by a state object that the showing coroutine owns. The state
 * goes to the dialog as a raw pointer in its properties, so the coroutine frame has to keep it
 * alive until the awaited showModal() ends. The update list is read before its dialog opens, while
 * the version list is fetched by a detached task that runs beside the dialog. Without a dialog
 * presenter neither does anything but log a line.
 */
#include "shell/about/about_dialogs.h"

#include "design/modal/dialog_presenter.h"
#include "platform/app_paths.h"
#include "service/log/pagora_log.h"
#include "service/util/detached.h"
#include "shell/about/update_list_state.h"
#include "shell/about/version_info.h"

#include <QPointer>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace tindral::shell::about {
namespace {

design::DialogPresenter *presenter(Container &container)
{
    auto *dialogs = container.find<design::DialogPresenter>();
    if (!dialogs)
        PagoraLog::info(u"\ndialog skipped: no dialog presenter"_s);
    return dialogs;
}

} // namespace

QCoro::Task<void> showUpdateListModal(Container &container)
{
    design::DialogPresenter *dialogs = presenter(container);
    if (!dialogs)
        co_return;
    auto state = std::make_unique<UpdateListModalState>();
    state->loadUpdateList();
    design::ModalSpec spec{QUrl(QString::fromLatin1(kUpdateListModal)),
                           {{u"state"_s, QVariant::fromValue<QObject *>(state.get())}}};
    QCoro::Task<QVariant> showing = dialogs->showModal(spec);
    co_await showing;
}

QCoro::Task<void> showVersionListModal(Container &container, QString buildString)
{
    design::DialogPresenter *dialogs = presenter(container);
    if (!dialogs)
        co_return;
    auto state = std::make_unique<VersionListModalState>(container, buildString, platform::appSupportDir());
    // Loads while the dialog shows; a dialog closed first drops the result with the state.
    QPointer<VersionListModalState> loading(state.get());
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // whereas captures would go with the lambda object at the end of this statement.
    runDetached(
        [](QPointer<VersionListModalState> target) -> QCoro::Task<void> {
            if (!target)
                co_return;
            QCoro::Task<void> load = target->loadVersionInfo();
            co_await load;
        }(loading),
        u"loadVersionInfo"_s);
    design::ModalSpec spec{QUrl(QString::fromLatin1(kVersionListModal)),
                           {{u"state"_s, QVariant::fromValue<QObject *>(state.get())}}};
    QCoro::Task<QVariant> showing = dialogs->showModal(spec);
    co_await showing;
}

} // namespace tindral::shell::about
