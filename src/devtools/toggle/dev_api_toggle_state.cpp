/*
 * Keeps the selected radio in line with the stored environment and carries out a change of it.
 * attach only reads the store; select moves the radio and starts onChanged detached, which writes
 * the preferences, then waits for the cookie, then for the notice, and last requests the close.
 * The notice is a free coroutine that showRestartNotice also uses, without storing or closing
 * anything.
 */
#include "devtools/toggle/dev_api_toggle_state.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/util/detached.h"
#include "shell/window/close_sequence.h"
#include "storage/pref_helper.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace tindral::devtools {
namespace {

QCoro::Task<void> restartNotice(Container &container)
{
    auto *dialogs = container.find<design::DialogPresenter>();
    // Returns normally, so onChanged still goes on to request the close when no notice can be
    // shown.
    if (!dialogs) {
        PagoraLog::info(u"\nrestart notice skipped: no dialog presenter"_s);
        co_return;
    }
    design::TextModalSpec spec;
    spec.title = QString::fromUtf8(DevApiToggleState::kRestartTitle);
    spec.subtitle = QString::fromUtf8(DevApiToggleState::kRestartMessage);
    spec.type = design::ModalType::primaryOneButton;
    spec.confirmButtonTitle = QString::fromUtf8(DevApiToggleState::kRestartButton);
    QCoro::Task<design::ModalResult> showing = dialogs->showTextModal(spec);
    co_await showing;
}

} // namespace

QString DevApiToggleState::envName(int value)
{
    switch (value) {
    case kStage: return envnames::stage;
    case kDevelopment: return envnames::development;
    // A value no radio has counts as production, matching valueOf, which turns an unknown name
    // into kLive.
    default: return envnames::production;
    }
}

int DevApiToggleState::valueOf(const QString &env)
{
    if (env == envnames::stage)
        return kStage;
    if (env == envnames::development)
        return kDevelopment;
    return kLive;
}

DevApiToggleState::DevApiToggleState(QObject *parent)
    : QObject(parent)
{
}

DevApiToggleState::DevApiToggleState(Container &container, QObject *parent)
    : QObject(parent)
{
    attach(container);
}

void DevApiToggleState::componentComplete()
{
    // An object made from C++ with a container is already attached.
    if (m_container)
        return;
    Container *found = design::containerForEngine(qmlEngine(this));
    if (!found) {
        PagoraLog::error(u"DevApiToggleState: the engine has no container; the switch does nothing"_s);
        return;
    }
    attach(*found);
}

void DevApiToggleState::attach(Container &container)
{
    m_container = &container;
    // An unopened store reads as production too.
    const auto *prefs = container.find<storage::PrefHelper>();
    const int value = valueOf(prefs ? prefs->getEnv() : envnames::production);
    // The field starts at kLive, so a store on production emits nothing, while one on stage moves
    // it from 1 to 2 and emits. The field is set here and not through select, which would start
    // onChanged and close the client merely for reading the store.
    if (value == m_selectedValue)
        return;
    m_selectedValue = value;
    Q_EMIT selectedValueChanged();
}

void DevApiToggleState::select(int value)
{
    // The range check keeps values such as 0 or 4 away from envName, which would turn them into
    // production and have that stored.
    if (value == m_selectedValue || value < kLive || value > kDevelopment)
        return;
    // Moved before the work starts, so a second tap on the same radio stops at the check above and
    // does not start another change.
    m_selectedValue = value;
    Q_EMIT selectedValueChanged();
    runDetached(onChanged(envName(value)), u"DevApiToggle onChanged"_s);
}

QCoro::Task<void> DevApiToggleState::onChanged(QString name)
{
    if (!m_container) {
        PagoraLog::info(u"\nenvironment change skipped: no container"_s);
        co_return;
    }
    // The switch may go with its screen while this runs: only the container is used.
    Container &container = *m_container;
    PagoraLog::debug(u"onChanged "_s + name);
    // A missing store or web view is logged and passed over; the notice and the close request
    // still follow.
    if (auto *prefs = container.find<storage::PrefHelper>()) {
        prefs->setEnv(name);
        prefs->setDevNetwork();
        // These readers differ per environment: an empty version is never up to date.
        prefs->setEpubZip(QString());
        prefs->setPdfZip(QString());
        prefs->setSpinoffZip(QString());
    } else {
        PagoraLog::info(u"\nenvironment change: no preference store"_s);
    }
    if (auto *web = container.find<MainWebviewController>()) {
        QCoro::Task<void> cookie = web->setDomainCookie();
        // Awaited so that the cookie step is over before the notice appears and the close is
        // requested.
        co_await cookie;
    } else {
        PagoraLog::info(u"\nenvironment change: no main web view for the domain cookie"_s);
    }
    QCoro::Task<void> notice = restartNotice(container);
    co_await notice;
    // Comes last, after the notice has been awaited, so the client does not begin to close while
    // the message is still on screen.
    container.read<shell::CloseSequence>().requestClose();
}

QCoro::Task<void> DevApiToggleState::showRestartNotice()
{
    if (!m_container)
        co_return;
    QCoro::Task<void> notice = restartNotice(*m_container);
    co_await notice;
}

} // namespace tindral::devtools
