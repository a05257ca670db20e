/*
 * Takes the client from launch to the initialised flag, as a chain of coroutines over a
 * SplashEnvironment. start() connects the updater and schedules initialize(), which awaits
 * runSteps() and turns an exception into endAfterError(), so that a failed step still lets the
 * client open. A required update stops the chain without setting the flag; from then on the
 * updater's events drive it, through onUpdaterEvent and offerUpdateRetry. The sequence can be
 * destroyed during any wait, so the coroutines hold a QPointer and ask gone() before they touch a
 * member again.
 */
#include "shell/splash/splash_sequence.h"

#include "design/modal/dialog_presenter.h"
#include "platform/updater/updater.h"
#include "service/enums/enum_names.h"
#include "service/log/pagora_log.h"
#include "service/util/detached.h"
#include "shell/compare_version.h"
#include "shell/state/app_flags.h"
#include "shell/state/splash_progress.h"
#include "shell/window/close_sequence.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::shell {
namespace {

void info(const QString &line) { PagoraLog::info(line); }

QString textOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

QString boolText(bool value) { return value ? u"true"_s : u"false"_s; }

// Used when the constructor gets no delay; being a coroutine, it leaves the event loop running
// while it waits.
QCoro::Task<void> timerDelay(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }

// Our own texts: the update was required but could not be completed.
const QString kRetryTitle = u"업데이트 안내"_s;
const QString kRetryMessage = u"업데이트를 완료하지 못했습니다.\n다시 시도하거나 앱을 종료해주세요."_s;
const QString kRetryButton = u"다시 시도"_s;
const QString kQuitButton = u"종료"_s;

} // namespace

// `environment` must not be null: the steps use it unchecked. Nothing runs until start() is
// called.
SplashSequence::SplashSequence(Container &container, std::unique_ptr<SplashEnvironment> environment, Delay delay,
                               QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_env(std::move(environment))
    , m_delay(delay ? std::move(delay) : Delay(&timerDelay))
{
}

SplashSequence::~SplashSequence()
{
    // A step still waiting when the sequence goes is ended by its environment's end; what it
    // resumes sees the sequence as gone and unwinds, so no frame is left suspended for good.
    m_ending = true;
    // Reset here and not left to member destruction: frames resumed by it still find a whole
    // object and can read m_ending, which is why the flag is set first.
    m_env.reset();
}

// The pointer is tested first, so m_ending is read only from an object that still exists.
bool SplashSequence::gone(const QPointer<SplashSequence> &guard) { return !guard || guard->m_ending; }

void SplashSequence::start()
{
    if (m_started)
        return;
    m_started = true;
    // Connected before the first step is scheduled, so that no event of an update check made by
    // the sequence is missed.
    if (platform::Updater *updater = m_container.find<platform::Updater>())
        connect(updater, &platform::Updater::event, this, &SplashSequence::onUpdaterEvent);
    // With `this` as context, the call is dropped if the sequence is destroyed before the event
    // loop gets to it.
    QTimer::singleShot(0, this, [this] {
        if (!m_ending)
            runDetached(initialize(), u"splash initialize"_s);
    });
}

void SplashSequence::setStatus(AppUpdateStatus status) { m_container.read<AppUpdateStatusState>().setValue(status); }

// Set on the normal end and after an error, but not when the sequence stops for an update.
void SplashSequence::setInitialized() { m_container.read<InitializationState>().setValue(true); }

// C++ does not allow co_await inside a catch handler, so the handlers only store the text and the
// recovery is awaited after them.
QCoro::Task<void> SplashSequence::initialize()
{
    QPointer<SplashSequence> guard(this);
    QString error;
    try {
        const Outcome outcome = co_await runSteps();
        if (outcome == Outcome::gone || gone(guard))
            co_return;
        // Reached for both `done` and `stopped`; a listener that needs to tell them apart has to
        // look at the initialised flag.
        Q_EMIT finished();
        co_return;
    } catch (const std::exception &e) {
        error = textOf(e);
    } catch (...) {
        error = u"unknown error"_s;
    }
    if (gone(guard))
        co_return;
    co_await endAfterError(error);
}

// Runs the steps in order. An exception from a step without its own try leaves through here to
// initialize(), and the steps after it are skipped. `gone` means that the object may no longer
// exist, so the caller must not touch it.
QCoro::Task<SplashSequence::Outcome> SplashSequence::runSteps()
{
    QPointer<SplashSequence> guard(this);
    // 1–2: a new version clears the web cache and migrates.
    const std::optional<QString> lastVersion = m_env->lastVersion();
    const QString version = m_env->appVersion();
    // True as well when no version is stored, as on a first launch.
    if (lastVersion != version) {
        co_await m_env->clearWebKitCache();
        if (gone(guard))
            co_return Outcome::gone;
        runVersionMigration(version);
    }
    // 3–5
    m_env->cleanupLogFiles();
    info(u"\n splash[1] initialize start. Appversion : "_s + version);
    const NetworkState network = co_await m_env->initNetworkState();
    if (gone(guard))
        co_return Outcome::gone;
    // Taken once and used for the whole run: proxy, update check, viewer download and login all
    // follow this value, even if the connection changes meanwhile.
    const bool connected = network == NetworkState::connected;
    // 6–8
    if (connected) {
        co_await setProxyServer();
        if (gone(guard))
            co_return Outcome::gone;
        const bool goOn = co_await checkUpdate();
        if (gone(guard))
            co_return Outcome::gone;
        // The splash screen stays up: the initialised flag is not set, and the updater's events
        // decide what happens next.
        if (!goOn)
            co_return Outcome::stopped;
        // The web view needs no download here: the status is all this step does.
        setStatus(AppUpdateStatus::webView2DownloadCheck);
    }
    // 9–11
    info(u"\n splash[2] initialize checkUpdate end"_s);
    info(u"\n splash[3] initialize "_s + enumText(network, "NetworkState") + u' ' + boolText(connected));
    co_await m_env->initializeMainWebview();
    if (gone(guard))
        co_return Outcome::gone;
    info(u"\n splash[4] initialize mainwebview end"_s);
    info(u"\n splash[5] initialize webview end"_s);
    // 12–13: a failing reader update leaves the readers there are.
    setStatus(AppUpdateStatus::pdfReaderDownloadCheck);
    // A null string means no error. An exception with an empty text gives an empty but non-null
    // string, so it is still logged.
    QString readerError;
    try {
        const std::optional<QString> stored = m_env->readerInstallVersion();
        info(u"appVersion "_s + version + u" storedAppVersion "_s + stored.value_or(u"null"_s));
        // With "2.7.0" stored and "2.8.0" running the readers are installed; with "2.8.0" stored
        // they are left alone.
        if (stored != version) {
            co_await m_env->installReaders();
            if (gone(guard))
                co_return Outcome::gone;
            // Stored only after the install has returned, so an install that throws is tried again
            // at the next launch.
            m_env->setReaderInstallVersion(version);
        }
        // A failure here comes after the version was stored, so it does not cause the readers to
        // be installed again.
        if (connected)
            co_await m_env->downloadViewerZip();
    } catch (const std::exception &e) {
        readerError = textOf(e);
    }
    if (gone(guard))
        co_return Outcome::gone;
    if (!readerError.isNull())
        PagoraLog::error(u"\n splash initialize downloadViewerZip error"_s, {readerError, {}, {}});
    // 14–15: without voices the client still works; nothing of the member's data is touched.
    setStatus(AppUpdateStatus::voiceDownloadCheck);
    info(u"\n splash initialize downloadViewerZip end"_s);
    QString voiceError;
    try {
        // installVoices can fail in two ways, by returning false or by throwing; both end in the
        // same log line, and the sequence goes on.
        if (!co_await m_env->installVoices())
            voiceError = u"the voices are missing"_s;
    } catch (const std::exception &e) {
        voiceError = textOf(e);
    }
    if (gone(guard))
        co_return Outcome::gone;
    if (!voiceError.isNull())
        PagoraLog::error(u"\n splash initialize installVoices error"_s, {voiceError, {}, {}});
    // 16–20
    co_await checkJsFiles();
    if (gone(guard))
        co_return Outcome::gone;
    setStatus(AppUpdateStatus::autoLogin);
    info(u"\n splash initialize checkJsFiles end"_s);
    // If the login throws, endAfterError still sets the initialised flag, so the client opens all
    // the same.
    if (connected) {
        co_await autoLogin();
        if (gone(guard))
            co_return Outcome::gone;
    }
    setStatus(AppUpdateStatus::latestVersion);
    info(u"\n splash initialize autoLogin end"_s);
    // Comes last because the router may leave the splash screen as soon as the flag is set.
    setInitialized();
    co_return Outcome::done;
}

// Installs the readers without looking at the stored version, as the failed run may have ended
// before that step, and leaves the stored version alone. A failure here is only logged. `error` is
// taken by value so that the text lives in this coroutine's own frame.
QCoro::Task<void> SplashSequence::endAfterError(QString error)
{
    QPointer<SplashSequence> guard(this);
    info(u"\n0. splash ERROR. _updateSessionId"_s);
    info(u"\n"_s + error + u"\n"_s);
    PagoraLog::error(u"Splash screen error"_s, {error, {}, {}});
    try {
        co_await m_env->installReaders();
    } catch (const std::exception &e) {
        PagoraLog::error(u"Splash screen error: installReaders"_s, {textOf(e), {}, {}});
    }
    if (gone(guard))
        co_return;
    // The flag goes first, so that listeners to finished() already see the client as initialised.
    setInitialized();
    Q_EMIT finished();
}

void SplashSequence::runVersionMigration(const QString &version)
{
    try {
        // An exact match: "2.8.0" turns the bubble on, "2.8.1" does not, even for a member who
        // skipped 2.8.0.
        if (version == QLatin1String(kStoryBubbleVersion))
            m_env->setShowStoryBubble(true);
    } catch (const std::exception &e) {
        PagoraLog::error(u"runVersionMigration error"_s, {textOf(e), {}, {}});
    }
}

QCoro::Task<void> SplashSequence::setProxyServer()
{
    // No guard is needed after this wait, since only the log is used. An exception passes on to
    // runSteps and ends the sequence.
    const std::optional<QString> proxy = co_await m_env->initializeProxy();
    info(u"\n [setProxyserver] "_s + proxy.value_or(u"null"_s));
}

// An exception lets the sequence go on: a version file that cannot be had must not keep the member
// out.
QCoro::Task<bool> SplashSequence::checkUpdate()
{
    QPointer<SplashSequence> guard(this);
    QString error;
    try {
        info(u"\n checkUpdate[1]"_s);
        setStatus(AppUpdateStatus::checkVersion);
        info(u"\n checkUpdate[2] desktop version start"_s);
        const std::optional<QString> min = co_await m_env->minMacVersion();
        // runSteps asks gone() before it looks at this result, so this false is not mistaken for a
        // required update.
        if (gone(guard))
            co_return false;
        info(u"\n checkUpdate[3] desktop version end"_s);
        const QString installed = m_env->appVersion();
        m_installedVersion = installed;
        info(u"packageVersion "_s + installed);
        const QString required = min.value_or(u"null"_s);
        info(u"\n checkUpdate[6] checkList "_s + required + u" nowList "_s + installed);
        if (required == installed)
            setStatus(AppUpdateStatus::latestVersion);
        if (compareVersion(required, installed) < 0) {
            setStatus(AppUpdateStatus::newVersion);
            // Set before the updater is started, because onUpdaterEvent offers a retry only when
            // it is true. It stays set, so failures of later attempts are offered again too.
            m_updateRequired = true;
            // Awaited inside the try, so an exception while starting the update also ends in going
            // on.
            co_return co_await startMacUpdate();
        }
        co_return true;
    } catch (const std::exception &e) {
        error = textOf(e);
    }
    info(u"\n checkUpdate[ERROR]  "_s + error + u" | "_s);
    co_return true;
}

// Returns false on each path, as the sequence must not go on. The result of the check itself
// arrives later, through onUpdaterEvent.
QCoro::Task<bool> SplashSequence::startMacUpdate()
{
    QPointer<SplashSequence> guard(this);
    // Guarded because the updater may be destroyed during the wait below.
    QPointer<platform::Updater> updater = m_container.find<platform::Updater>();
    if (updater)
        updater->setFeedUrl(QUrl(m_env->installHost() + QLatin1String(kAppcastPath)));
    // The copy keeps the callable alive in this frame: if the sequence goes during the wait,
    // m_delay goes with it, while the task may still use what the callable captured.
    const Delay delay = m_delay;
    QCoro::Task<void> waiting = delay(kUpdateCheckDelay);
    co_await waiting;
    if (gone(guard))
        co_return false;
    // The retry is detached because offerUpdateRetry itself awaits startMacUpdate; awaiting it
    // here would nest the two one level deeper with each attempt.
    if (updater)
        updater->checkForUpdates(false);
    else
        runDetached(offerUpdateRetry(u"no updater"_s), u"update retry"_s);
    co_return false;
}

// Only "error" and "update-not-available" reach the end, where a retry may be offered. The other
// types return from their branch, and unknown ones are ignored.
void SplashSequence::onUpdaterEvent(const platform::UpdaterEvent &event)
{
    const QString &type = event.type;
    if (type == QLatin1String("error")) {
        PagoraLog::error(u"onUpdaterError error"_s, {event.error, {}, {}});
    } else if (type == QLatin1String("checking-for-update")) {
        info(u"onUpdaterCheckingForUpdate appcast "_s + event.appcast);
        return;
    } else if (type == QLatin1String("update-available")) {
        info(u"onUpdaterCheckingForUpdate appcastItem "_s + event.appcastItem);
        return;
    } else if (type == QLatin1String("update-not-available")) {
        PagoraLog::error(u"onUpdaterCheckingForUpdate error"_s, {event.error, {}, {}});
    } else if (type == QLatin1String("update-downloaded")) {
        info(u"onUpdaterUpdateDownloaded appcastItem "_s + event.appcastItem);
        return;
    } else if (type == QLatin1String("before-quit-for-update")) {
        info(u"onUpdaterBeforeQuitForUpdate appcastItem "_s + event.appcastItem);
        // The package is saved and the member told where: quit through the normal close path.
        m_container.read<CloseSequence>().requestClose();
        return;
    } else {
        return;
    }
    // An error, or no newer version where one is required: the splash would wait for nothing.
    if (m_updateRequired)
        runDetached(offerUpdateRetry(event.error), u"update retry"_s);
}

QCoro::Task<void> SplashSequence::offerUpdateRetry(QString reason)
{
    // One dialog at a time: a further failure while it is open is dropped, since the open one
    // already offers the same choice.
    if (m_offeringRetry)
        co_return;
    auto *presenter = m_container.find<design::DialogPresenter>();
    // Without a presenter nobody can be asked, so the reason goes to the log and the splash stays
    // as it is.
    if (!presenter) {
        PagoraLog::error(u"update could not be completed; no dialog to offer a retry"_s, {reason, {}, {}});
        co_return;
    }
    QPointer<SplashSequence> guard(this);
    m_offeringRetry = true;
    design::TextModalSpec spec;
    spec.title = kRetryTitle;
    spec.subtitle = kRetryMessage;
    spec.type = design::ModalType::primaryTwoButton;
    spec.confirmButtonTitle = kRetryButton;
    spec.cancelButtonTitle = kQuitButton;
    // The member has to choose one of the two buttons; a click outside does not close the dialog.
    spec.barrierDismissible = false;
    const design::ModalResult answer = co_await presenter->showTextModal(spec);
    if (gone(guard))
        co_return;
    // Cleared before the next attempt, so that its failure can open the dialog again.
    m_offeringRetry = false;
    if (answer == design::ModalResult::confirmed) {
        co_await startMacUpdate();
        co_return;
    }
    // Dismissed only when the window went away: the close path is already under way.
    if (answer == design::ModalResult::cancelled)
        m_container.read<CloseSequence>().requestClose();
}

// Asks for the connection afresh and does not use the value runSteps took at the start. The comic
// scripts follow only when the first download returned without throwing.
QCoro::Task<void> SplashSequence::checkJsFiles()
{
    QPointer<SplashSequence> guard(this);
    const bool connected = co_await m_env->hasConnection();
    if (gone(guard) || !connected)
        co_return;
    co_await m_env->downloadJsFiles();
    if (gone(guard))
        co_return;
    co_await m_env->downloadComicJsFiles();
}

QCoro::Task<void> SplashSequence::autoLogin()
{
    // Without a stored session nothing is sent, and the sequence ends with the member not signed
    // in.
    if (m_env->hasSession())
        co_await m_env->login();
}

} // namespace tindral::shell
