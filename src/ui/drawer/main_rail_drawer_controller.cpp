/*
 * Carries out the drawer's entries: dialogs, route changes, page loads, data resets and the update
 * check. A tap either acts on the container directly or hands a coroutine to runDetached, so the
 * view does not wait for it. Each action first asks container(), which gives null until attach()
 * has run, and then looks up the services it needs, stopping early when a required one is absent.
 * The longer flows take a container reference into their coroutine frame before they first
 * suspend, because the controller's members are out of reach once the drawer is gone.
 */
#include "ui/drawer/main_rail_drawer_controller.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "platform/updater/updater.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "service/util/detached.h"
#include "service/util/owned_delays.h"
#include "shell/about/about_dialogs.h"
#include "shell/router/route_notifier.h"
#include "shell/router/routes.h"
#include "shell/splash/data_resets.h"
#include "shell/state/main_rail_state.h"
#include "shell/window/close_sequence.h"
#include "storage/pref_helper.h"
#include "ui/dialogs/prompt_modals.h"
#include "ui/drawer/member_logout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;

namespace tindral::ui::drawer {
namespace {

// Logs the missing presenter here, so a caller treats null as "skip the dialog" and adds no
// message of its own.
design::DialogPresenter *presenter(Container &container)
{
    auto *dialogs = container.find<design::DialogPresenter>();
    if (!dialogs)
        PagoraLog::info(u"\ndrawer dialog skipped: no dialog presenter"_s);
    return dialogs;
}

// Writes the shared visibility state, which the rail screen listens to as well. It takes the
// container and not the controller, so a coroutine can still call it after the controller has been
// destroyed.
void hideDrawer(Container &container) { container.read<shell::MainRailDrawerVisibilityState>().setVisible(false); }

// Going by a route's name replaces the current location.
void goTo(Container &container, const QString &route) { container.read<shell::RouteNotifier>().router()->go(route); }

// The service's own pages always come from production's web host, whatever environment runs.
QCoro::Task<void> openWebPage(Container &container, QString path)
{
    auto *web = container.find<MainWebviewController>();
    if (!web) {
        PagoraLog::info(u"\ndrawer page skipped: no main web view"_s);
        co_return;
    }
    // Host and path are joined with no separator, so the path brings its own leading slash, as
    // kFeedbackPath does.
    QCoro::Task<void> opening = web->openPage(ServiceHosts::forEnvironment(envnames::production).webHost + path);
    co_await opening;
}

// Whatever closes it, the client then closes through its normal path.
QCoro::Task<void> showExitNotice(Container &container)
{
    // Without a presenter the coroutine simply ends, so a reset that awaits it still reaches its
    // closing step.
    if (design::DialogPresenter *dialogs = presenter(container)) {
        design::TextModalSpec spec;
        spec.title = QString::fromUtf8(MainRailDrawerController::kExitTitle);
        spec.subtitle = QString::fromUtf8(MainRailDrawerController::kExitMessage);
        spec.type = design::ModalType::primaryOneButton;
        spec.confirmButtonTitle = QString::fromUtf8(MainRailDrawerController::kExitButton);
        QCoro::Task<design::ModalResult> showing = dialogs->showTextModal(spec);
        co_await showing;
    }
}

} // namespace

QString locationScript(const QString &address)
{
    // A one-element array is the shortest way to a JSON string literal; the brackets go.
    QByteArray array = QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact);
    // The text a"b becomes the eight bytes ["a\"b"]; mid(1, 6) drops the brackets and leaves
    // "a\"b", quotes included, so the script adds none around it.
    const QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    return u"window.location.href = "_s + literal + u";"_s;
}

// The container stays null here: until componentComplete() has attached one, an action does no
// more than log that it was skipped.
MainRailDrawerController::MainRailDrawerController(QObject *parent)
    : QObject(parent)
    , m_delays(new OwnedDelays(this))
{
}

// The attached signal goes out inside this constructor, before a caller can have connected to it;
// internalNetwork() already has its value when the constructor returns.
MainRailDrawerController::MainRailDrawerController(Container &container, Delay delay, QObject *parent)
    : QObject(parent)
    , m_delay(std::move(delay))
    , m_delays(new OwnedDelays(this))
{
    attach(container);
}

MainRailDrawerController::~MainRailDrawerController() = default;

void MainRailDrawerController::componentComplete()
{
    // An object built with a container keeps that one and does not ask the engine.
    if (m_container)
        return;
    // QML ties an object to its engine after constructing it, so this lookup has to wait for
    // completion and cannot sit in the constructor.
    Container *found = design::containerForEngine(qmlEngine(this));
    if (!found) {
        PagoraLog::error(u"MainRailDrawerController: the engine has no container; the drawer does nothing"_s);
        return;
    }
    attach(*found);
}

void MainRailDrawerController::attach(Container &container)
{
    m_container = &container;
    // Set before the signal below, because bindings on internalNetwork read the flag again as soon
    // as attached is emitted.
    m_internalNetwork = container.read<InternalNetwork>().isDevCheck();
    Q_EMIT attached();
}

Container *MainRailDrawerController::container() const
{
    if (!m_container)
        PagoraLog::info(u"\ndrawer action skipped: no container"_s);
    return m_container;
}

// A setting of the build: where developers usually run the web pages.
QString MainRailDrawerController::addressHint() const { return QStringLiteral(TINDRAL_DEV_SERVER_HINT); }

void MainRailDrawerController::hide()
{
    if (Container *owner = container())
        hideDrawer(*owner);
}

void MainRailDrawerController::tapVersion(const QString &buildString)
{
    if (Container *owner = container())
        runDetached(shell::about::showVersionListModal(*owner, buildString), u"showVersionListModal"_s);
}

void MainRailDrawerController::tapUpdateHistory()
{
    if (Container *owner = container())
        runDetached(shell::about::showUpdateListModal(*owner), u"showUpdateListModal"_s);
}

void MainRailDrawerController::tapNotice() { runDetached(showNotice(), u"drawer notice"_s); }
void MainRailDrawerController::tapFeedback() { runDetached(onTapFeedback(), u"onTapFeedback"_s); }

void MainRailDrawerController::tapLicenses()
{
    Container *owner = container();
    design::DialogPresenter *dialogs = owner ? presenter(*owner) : nullptr;
    if (!dialogs)
        return;
    // A lambda's captures live in the closure object, which dies at the end of this statement
    // while the coroutine may still be suspended. The presenter therefore comes in as a parameter,
    // which the coroutine frame keeps.
    runDetached(
        [](design::DialogPresenter &shown) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> showing = showOpenLicenseModal(shown);
            co_await showing;
        }(*dialogs),
        u"showOpenLicenseModal"_s);
}

void MainRailDrawerController::tapDarkMode()
{
    Container *owner = container();
    if (!owner)
        return;
    // Hiding may destroy this object, so the route change that follows uses the local pointer and
    // reads no member.
    hideDrawer(*owner);
    goTo(*owner, shell::routes::darkModeSetting);
}

void MainRailDrawerController::tapReset() { runDetached(resetData(), u"drawer reset"_s); }
void MainRailDrawerController::tapLogout() { runDetached(showLogoutModal(), u"showLogoutModal"_s); }
void MainRailDrawerController::tapAutoUpdate() { runDetached(startAutoUpdate(), u"drawer auto update"_s); }

void MainRailDrawerController::tapApiTest()
{
    Container *owner = container();
    if (!owner)
        return;
    hideDrawer(*owner);
    goTo(*owner, shell::routes::develop);
}

void MainRailDrawerController::tapDesignSystem()
{
    Container *owner = container();
    if (!owner)
        return;
    hideDrawer(*owner);
    goTo(*owner, shell::routes::design);
}

void MainRailDrawerController::submitAddress(const QString &address)
{
    // openAddress takes its string by value, so the coroutine owns the text after the caller's
    // argument has gone.
    runDetached(openAddress(address), u"drawer address"_s);
}

QCoro::Task<void> MainRailDrawerController::showLogoutModal()
{
    Container *owner = container();
    design::DialogPresenter *dialogs = owner ? presenter(*owner) : nullptr;
    if (!dialogs)
        co_return;
    // Taken before the dialog is awaited; m_container could no longer be read afterwards if the
    // drawer went in the meantime.
    Container &shared = *owner;
    design::TextModalSpec spec;
    spec.title = QString::fromUtf8(kLogoutTitle);
    spec.subtitle = QString::fromUtf8(kLogoutMessage);
    spec.type = design::ModalType::primaryTwoButton;
    spec.cancelButtonTitle = QString::fromUtf8(kLogoutCancel);
    spec.confirmButtonTitle = QString::fromUtf8(kLogoutConfirm);
    QCoro::Task<design::ModalResult> asking = dialogs->showTextModal(spec);
    const design::ModalResult answer = co_await asking;
    // The drawer may be gone by now: only the container is used from here.
    if (answer != design::ModalResult::confirmed)
        co_return;
    // Checked before memberLogout starts, which spares the pushes when there is no session to end.
    // memberLogout looks the session up again, since its pushes take time.
    auto *session = shared.find<SessionLogout>();
    if (!session) {
        PagoraLog::info(u"\ndrawer logout skipped: no member session"_s);
        co_return;
    }
    // The logout hides the drawer itself; nobody waits for it.
    runDetached(memberLogout(shared), u"logout"_s);
}

QCoro::Task<void> MainRailDrawerController::onTapFeedback()
{
    Container *owner = container();
    if (!owner)
        co_return;
    Container &shared = *owner;
    // From the hide on, the rest of the flow works through `shared`; the route changes before the
    // page is asked for.
    hideDrawer(shared);
    goTo(shared, shell::routes::mainWebview);
    QCoro::Task<void> opening = openWebPage(shared, QString::fromLatin1(kFeedbackPath));
    co_await opening;
}

QCoro::Task<void> MainRailDrawerController::showNotice()
{
    Container *owner = container();
    design::DialogPresenter *dialogs = owner ? presenter(*owner) : nullptr;
    if (!dialogs)
        co_return;
    QCoro::Task<QVariant> showing = dialogs->showModal({.component = QUrl(QString::fromLatin1(kNoticeModal))});
    co_await showing;
}

QCoro::Task<void> MainRailDrawerController::resetData()
{
    Container *owner = container();
    design::DialogPresenter *dialogs = owner ? presenter(*owner) : nullptr;
    if (!dialogs)
        co_return;
    Container &shared = *owner;
    // The answer has three outcomes: no value cancels with nothing touched, true resets all data,
    // and false resets the downloaded data and the viewer settings.
    QCoro::Task<std::optional<bool>> asking = showResetModal(*dialogs);
    const std::optional<bool> full = co_await asking;
    if (!full)
        co_return;
    // From here on there is no way back, whatever happens to the drawer.
    QCoro::Task<void> clearing = shell::clearWebKitCache(shared);
    // Both kinds of reset need the web cache gone, so it is cleared before the branch.
    co_await clearing;
    if (*full) {
        QCoro::Task<void> resetting = shell::resetAllData(shared);
        co_await resetting;
        QCoro::Task<void> noticing = showExitNotice(shared);
        co_await noticing;
    } else {
        // The resets stop the downloads and close the viewer before anything is deleted.
        QCoro::Task<void> resetting = shell::resetDownloadedData(shared);
        co_await resetting;
        // The viewer settings go before the exit notice appears, the agree-popup entry once the
        // notice has closed. Without preferences both removals are skipped and the closing still
        // follows.
        auto *prefs = shared.find<storage::PrefHelper>();
        if (prefs)
            prefs->removeViewerSettings();
        QCoro::Task<void> noticing = showExitNotice(shared);
        co_await noticing;
        if (prefs)
            prefs->removeShowAgreePopup();
        hideDrawer(shared);
    }
    // The removals are written; the client ends through its close path (viewer, pushes, logs).
    shared.read<shell::CloseSequence>().requestClose();
}

QCoro::Task<void> MainRailDrawerController::startAutoUpdate()
{
    Container *owner = container();
    if (!owner)
        co_return;
    // Held weakly because the updater may be destroyed during the wait below.
    QPointer<platform::Updater> updater = owner->find<platform::Updater>();
    if (!updater) {
        PagoraLog::info(u"\ndrawer update skipped: no updater"_s);
        co_return;
    }
    // The feed address is set before the wait, so it is in place when the check starts.
    updater->setFeedUrl(QUrl(ServiceHosts::installHost() + QLatin1String(kAppcastPath)));
    QPointer<MainRailDrawerController> guard(this);
    // A delay passed to the constructor takes precedence over the owned timer. Such a delay is not
    // bound to this object's lifetime, which is why the guard is tested after the wait.
    QCoro::Task<void> waiting = m_delay ? m_delay(kUpdateCheckDelay) : m_delays->wait(kUpdateCheckDelay);
    co_await waiting;
    if (!guard || !updater) {
        PagoraLog::info(u"\ndrawer update check dropped: the drawer went"_s);
        co_return;
    }
    updater->checkForUpdates(false);
}

QCoro::Task<void> MainRailDrawerController::openAddress(QString address)
{
    Container *owner = container();
    if (!owner)
        co_return;
    auto *web = owner->find<MainWebviewController>();
    if (!web) {
        PagoraLog::info(u"\ndrawer address skipped: no main web view"_s);
        co_return;
    }
    // Changes the page inside the main web view and nothing else: the route and the drawer's
    // visibility stay as they are.
    QCoro::Task<void> running = web->runJavaScript(locationScript(address));
    co_await running;
}

} // namespace tindral::ui::drawer
