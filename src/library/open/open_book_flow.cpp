/*
 * Takes a book or an episode from a request to a download, or to the dialog that tells why it
 * cannot be opened. The two main entries, openBook and openEpisode, hold OpenFlowGate while they
 * run, check rights through BookPermissionChecker, empty the old queue and end in runDownload.
 * Failed downloads pass through failDownload to handleOpenError, which picks a dialog by code.
 * Dialogs are reached through dialogsFor, which logs and skips them once the host is gone.
 * Coroutines keep the flow alive with shared_from_this, so it has to be owned by a shared_ptr, as
 * create makes it.
 */
#include "library/open/open_book_flow.h"

#include "library/download/book_download_state_notifier.h"
#include "library/download/download_failure.h"
#include "library/download/download_info_body_state.h"
#include "library/open/open_book_notices.h"
#include "library/open/open_flow_guards.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/http/network_state.h"
#include "service/http/network_state_notifier.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/models/viewer/viewer_setting_model.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "service/neighbours/url_launcher.h"
#include "service/rest/content_repository.h"
#include "service/rest/viewer_repository.h"
#include "service/util/detached.h"
#include "shell/router/route_notifier.h"
#include "shell/router/routes.h"
#include "shell/session/member_state.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// The numeric codes for which openEpisode shows the restricted content dialog; refused books carry
// text codes instead, tested by isAdultRefusal.
constexpr qint64 kAdultErrorCodes[] = {5043, 5044};

// Suspends the waiting coroutine and leaves the event loop running, so the window stays responsive
// during the delay.
QCoro::Task<void> timerDelay(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }

bool isMobileOnly(const std::optional<FileTypeCode> &type)
{
    // An unknown file type matches neither value and goes on to the later checks.
    return type == FileTypeCode::chatBook || type == FileTypeCode::objetMovieBook;
}

} // namespace

OpenFlowTiming OpenFlowTiming::real()
{
    // The flow reads both functions through the container, so registering another OpenFlowTiming
    // there changes the overlay delay and the stored review date without touching the flow.
    return OpenFlowTiming{.delay = timerDelay, .now = [] { return QDateTime::currentDateTime(); }};
}

std::shared_ptr<OpenBookFlow> OpenBookFlow::create(Container &container, QObject *host, PromptDialogs *dialogs)
{
    // make_shared is what lets shared_from_this work in the methods below; on a flow with no
    // shared owner it would throw std::bad_weak_ptr.
    return std::make_shared<OpenBookFlow>(container, host, dialogs);
}

OpenBookFlow::OpenBookFlow(Container &container, QObject *host, PromptDialogs *dialogs)
    : m_container(container)
    , m_host(host)
    , m_dialogs(dialogs)
{
    // Qt drops this check from release builds. There a null host makes dialogsFor skip the dialogs
    // instead of stopping the program.
    Q_ASSERT_X(host, "OpenBookFlow", "a flow belongs to a screen or handler");
}

BookPermissionChecker &OpenBookFlow::permissionChecker()
{
    // Built at the first request and kept for the life of the flow, so the returned reference
    // stays valid as long as the flow does.
    if (!m_checker)
        m_checker = std::make_unique<BookPermissionChecker>(m_container);
    return *m_checker;
}

OpenFlowTiming &OpenBookFlow::timing() { return m_container.read<OpenFlowTiming>(); }

// Host and path are joined without a separator, so one of them has to bring the slash.
QString OpenBookFlow::webAddress(const QString &path) { return configuredHost(m_container, hostkeys::webHost) + path; }

// --- Books ---

QCoro::Task<bool> OpenBookFlow::openBookBySeq(QString bookSeq, OpenBookOptions options)
{
    // This copy lives in the coroutine frame and keeps the flow and its members valid across the
    // waits, even if the owner lets go meanwhile. The other methods that begin this way do it for
    // the same reason.
    const auto self = shared_from_this();
    QCoro::Task<std::optional<BookModel>> asking = getBookSummary(bookSeq);
    const std::optional<BookModel> book = co_await std::move(asking);
    // A summary that could not be fetched ends the request without a dialog; getBookSummary has
    // only logged the reason.
    if (!book)
        co_return false;
    QCoro::Task<bool> opening = openBook(std::make_shared<BookModel>(*book), std::move(options));
    co_return co_await std::move(opening);
}

QCoro::Task<std::optional<BookModel>> OpenBookFlow::getBookSummary(QString bookSeq)
{
    const auto self = shared_from_this();
    try {
        const ContentRepository content = contentRepositoryProvider(m_container);
        QCoro::Task<BookModel> asking
            = content.getBookSummary(configuredHost(m_container, hostkeys::apisHost), bookSeq);
        // The wait has to happen inside the try: handing the task back without awaiting it would
        // let its exception pass the handler.
        co_return co_await std::move(asking);
    } catch (const std::exception &e) {
        PagoraLog::debug(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> OpenBookFlow::openBook(std::shared_ptr<BookModel> book, OpenBookOptions options)
{
    const auto self = shared_from_this();
    if (!book)
        co_return false;
    const QList<BookModel> stored = m_container.read<storage::DatabaseStateNotifier>().getBooks();

    OpenFlowGate &gate = m_container.read<OpenFlowGate>();
    // The order matters: a busy queue is refused before the gate is tried, so this path never
    // leaves the gate entered without a GateHold to go with it.
    if (isBusy(m_container.read<BookDownloadStateNotifier>().downloadState()) || !gate.tryEnter()) {
        showBusyToast();
        co_return false;
    }
    // Tied to the scope, so the gate stays held through the waits below and is given up on every
    // way out, early returns and exceptions included.
    const GateHold hold(gate);

    // Entries left from earlier runs are removed before the new book is checked. The busy test
    // above has already turned the request away if a download was running.
    QCoro::Task<void> clearing = clearQueue();
    co_await std::move(clearing);

    const MemberPremiumModel premium = m_container.read<shell::MemberPremiumStateNotifier>().state();

    // From here on, each step that refuses takes care of its own dialog, so openBook just returns
    // false. The next step starts after the one before has let the book through.
    QCoro::Task<bool> registering = ensureDeviceRegistered();
    const bool registered = co_await std::move(registering);
    if (!registered)
        co_return false;

    QCoro::Task<bool> refusing = refuseLocally(book, premium, stored, options.isDownloadOnly);
    const bool refused = co_await std::move(refusing);
    if (refused)
        co_return false;

    QCoro::Task<bool> asking = refuseConcurrentReading(book);
    const bool readingElsewhere = co_await std::move(asking);
    if (readingElsewhere)
        co_return false;

    QCoro::Task<std::optional<BookOrderCheckResult>> checking = checkBookOrder(book);
    const std::optional<BookOrderCheckResult> result = co_await std::move(checking);
    if (!result)
        co_return false;

    QCoro::Task<bool> finishing = downloadOrRefuse(book, options, *result);
    co_return co_await std::move(finishing);
}

QCoro::Task<void> OpenBookFlow::clearQueue()
{
    const auto self = shared_from_this();
    BookDownloadStateNotifier &queue = m_container.read<BookDownloadStateNotifier>();
    // An empty queue is left alone, so clearAll runs only when there is something to remove.
    if (!queue.state().empty()) {
        QCoro::Task<void> clearing = queue.clearAll();
        co_await std::move(clearing);
    }
}

QCoro::Task<bool> OpenBookFlow::ensureDeviceRegistered()
{
    const auto self = shared_from_this();
    QCoro::Task<bool> checking = permissionChecker().isDeviceRegistered();
    const bool registered = co_await std::move(checking);
    if (!registered) {
        QCoro::Task<void> showing = showDeviceRegisterModal();
        co_await std::move(showing);
    }
    // The answer is the state from before the dialog. A member who frees a place on the device
    // page has to open the book again.
    co_return registered;
}

QCoro::Task<bool> OpenBookFlow::refuseLocally(std::shared_ptr<BookModel> book, MemberPremiumModel premium,
                                              QList<BookModel> stored, bool isDownloadOnly)
{
    // The book, premium state and stored list are parameters by value or shared pointer, so they
    // remain valid in this frame while a dialog is awaited.
    const auto self = shared_from_this();
    if (isMobileOnly(book->fileTypeCode)) {
        // This notice is not waited for, so openBook returns and gives up the gate while it is
        // still on screen. The two refusals below are awaited and keep the gate until they are
        // closed.
        runDetached(showNoticeDetached(openBookNotice(OpenBookNotice::mobileOnly)), u"mobileOnly"_s);
        co_return true;
    }
    if (premium.premiumGrade == kOneBookPlanGrade) {
        if (Overlays *overlays = m_container.find<Overlays>())
            overlays->hideLoadingOverlay();
        QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(openBookNotice(OpenBookNotice::oneBookPlan));
        co_await std::move(showing);
        co_return true;
    }

    // A stored book is refused only for a download-only request; an ordinary open of the same book
    // goes on to the later checks.
    if (isDownloadOnly && std::any_of(stored.begin(), stored.end(), [&](const BookModel &row) {
            return row.bookId == book->bookId;
        })) {
        if (Overlays *overlays = m_container.find<Overlays>())
            overlays->hideLoadingOverlay();
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::alreadyDownloaded));
        co_await std::move(showing);
        co_return true;
    }
    co_return false;
}

QCoro::Task<bool> OpenBookFlow::refuseConcurrentReading(std::shared_ptr<BookModel> book)
{
    const auto self = shared_from_this();
    bool readingElsewhere = false;
    try {
        // Being offline takes the same path as a failed request: it is logged, readingElsewhere
        // stays false and the book may still open.
        if (m_container.read<NetworkStateNotifier>().state() != NetworkState::connected)
            throw std::runtime_error(kOfflineError);
        const ViewerRepository viewer = viewerRepositoryProvider(m_container);
        QCoro::Task<ViewerTransactionModel> asking
            = viewer.getViewerTransaction(book->bookId.value_or(QString()), QString::fromLatin1(kTransactionKind));
        const ViewerTransactionModel transaction = co_await std::move(asking);
        // Only an explicit status of false refuses the book. An answer without data lets it pass.
        readingElsewhere = transaction.data && transaction.data->status == false;
    } catch (const std::exception &e) {
        PagoraLog::debug(u"viewer transaction e : "_s + QString::fromUtf8(e.what()));
    }
    if (readingElsewhere) {
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::concurrentReading));
        co_await std::move(showing);
    }
    co_return readingElsewhere;
}

QCoro::Task<std::optional<BookOrderCheckResult>> OpenBookFlow::checkBookOrder(std::shared_ptr<BookModel> book)
{
    const auto self = shared_from_this();
    // A failed rights refresh ends the flow like a failed download: the member is told by
    // handleOpenError, the overlay is gone, and the caller gets false instead of the error.
    BookOrderCheckResult result;
    std::exception_ptr checkFailure;
    {
        // The inner block ends the overlay before failDownload starts its dialog, so the two are
        // not shown together.
        LoadingOverlay overlay(m_container);
        QCoro::Task<void> showing = overlay.show();
        co_await std::move(showing);
        try {
            QCoro::Task<BookOrderCheckResult> checking = permissionChecker().checkOrder({*book});
            result = co_await std::move(checking);
        } catch (...) {
            // The exception is kept rather than handled here, because the overlay is still alive
            // at this point.
            checkFailure = std::current_exception();
        }
    }
    if (checkFailure) {
        // The fixed code replaces whatever failDownload derives from the exception, so a failed
        // rights check is not sorted by the code of a download error.
        failDownload(checkFailure, QString::fromLatin1(kUnknownFailureCode));
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<bool> OpenBookFlow::downloadOrRefuse(std::shared_ptr<BookModel> book, OpenBookOptions options,
                                                 BookOrderCheckResult result)
{
    const auto self = shared_from_this();
    // A readable result goes straight to the download, and the answer is then that of runDownload.
    if (result.isReadable) {
        QCoro::Task<bool> downloading = runDownload(book, options.isDownloadOnly, options.location);
        co_return co_await std::move(downloading);
    }

    // Only the adult dialog is waited for here; the other refusals go on without the caller.
    const bool adult = isAdultRefusal(result.resultCode.value_or(QString()));
    // The result moves into the refusal here, so its code has to be read beforehand. A detached
    // refusal lets openBook return and release the gate while the dialog is still open.
    QCoro::Task<void> refusing = showRefusal(std::move(result));
    if (adult)
        co_await std::move(refusing);
    else
        runDetached(std::move(refusing), u"showRefusal"_s);
    co_return false;
}

QCoro::Task<bool> OpenBookFlow::runDownload(std::shared_ptr<DownloadBookModel> item, bool isDownloadOnly,
                                            QString location)
{
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        BookDownloadStateNotifier &queue = m_container.read<BookDownloadStateNotifier>();
        // The queue receives a weak pointer, so what it keeps does not hold the flow alive; during
        // this call self does. Books and episodes share this path because both are
        // DownloadBookModel items.
        QCoro::Task<bool> downloading = queue.download(isDownloadOnly, item, weak_from_this(), location);
        co_return co_await std::move(downloading);
    } catch (const BookDownloadCancelException &) {
        // A cancelled download is no error: it gives false without a dialog and does not reach
        // handleOpenError.
        PagoraLog::debug(u"Book Download Cancel"_s);
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after the handlers with the kept exception and no fixed code, so the code comes from
    // the exception itself.
    failDownload(failure);
    co_return false;
}

QCoro::Task<void> OpenBookFlow::resumeDownload(std::shared_ptr<DownloadBookModel> item)
{
    const auto self = shared_from_this();
    // A resumed item is always download-only and has no location. The result can be dropped, since
    // runDownload has already handled a failure.
    QCoro::Task<bool> downloading = runDownload(std::move(item), true, QString());
    co_await std::move(downloading);
}

bool OpenBookFlow::isAdultRefusal(const QString &code) { return code == "-43"_L1 || code == "-44"_L1; }

QCoro::Task<void> OpenBookFlow::showRefusal(BookOrderCheckResult result)
{
    const auto self = shared_from_this();
    const QString code = result.resultCode.value_or(QString());
    // Three ways out: codes -43 and -44 open the restricted content dialog, -50 and -51 go to
    // handleOpenError, which has a page to offer for each, and any other code shows the message
    // that came with the result.
    if (isAdultRefusal(code)) {
        QCoro::Task<void> showing = showRestrictedContentDialog();
        co_await std::move(showing);
    } else if (code == "-50"_L1 || code == "-51"_L1) {
        QCoro::Task<void> handling = handleOpenError(code);
        co_await std::move(handling);
    } else {
        QCoro::Task<void> showing = showMessageDialog(result.message.value_or(QString()));
        co_await std::move(showing);
    }
}

void OpenBookFlow::failDownload(const std::exception_ptr &failure, std::optional<QString> fixedCode)
{
    QString code;
    OpenErrorDetail detail;
    try {
        // Rethrown to tell the exception types apart. A BookDownloadFailException with stateCode
        // 4055, for instance, leads to the download limit notice; another exception has no code,
        // so its description stands in for one.
        std::rethrow_exception(failure);
    } catch (const BookDownloadFailException &e) {
        code = e.stateCode.value_or(QString::fromLatin1(kUnknownFailureCode));
        detail = {u"message : "_s + e.message + u" / stack : "_s + e.stackTrace, QString::fromUtf8(e.what()),
                  e.stackTrace};
    } catch (...) {
        const QString text = describeFailure(failure);
        code = text;
        detail = {u"message : "_s + text + u" / stack : "_s, text, QString()};
    }
    // Applied after the detail is filled in, so the log and the developer overlay still describe
    // the real failure.
    if (fixedCode)
        code = *fixedCode;
    PagoraLog::debug(detail.error + u" , "_s + detail.stack);
    // This function is not a coroutine and cannot wait, so the dialog runs detached and
    // runDownload and checkBookOrder return before it is answered.
    runDetached(handleOpenError(code, detail), u"handleOpenError"_s);
}

void OpenBookFlow::showBusyToast() { showToastDetached(m_container, QString::fromUtf8(noticetexts::kBusyQueueToast)); }

// --- Episodes ---

QCoro::Task<EpisodeStatusModel> OpenBookFlow::checkEpisode(bool isDownloadOnly, QString episodeUuid)
{
    const auto self = shared_from_this();
    // Lets a caller learn the status beforehand; passed on as statusModel, it spares openEpisode a
    // second check.
    QCoro::Task<EpisodeStatusModel> checking = permissionChecker().checkEpisode(isDownloadOnly, episodeUuid);
    co_return co_await std::move(checking);
}

QCoro::Task<bool> OpenBookFlow::openEpisode(QString episodeUuid, OpenEpisodeOptions options)
{
    const auto self = shared_from_this();
    OpenFlowGate &gate = m_container.read<OpenFlowGate>();
    // Only the gate is tested here. Whether a download is running is found out later, from the
    // status or from the queue itself.
    if (!gate.tryEnter()) {
        showBusyToast();
        co_return false;
    }
    const GateHold hold(gate);

    EpisodeStatusModel status;
    if (options.statusModel) {
        // A status handed in replaces the check, so neither a request nor a loading overlay is
        // needed.
        status = *options.statusModel;
    } else {
        // The overlay belongs to this branch and is gone before the switch below shows a dialog.
        LoadingOverlay overlay(m_container);
        QCoro::Task<void> showing = overlay.show();
        co_await std::move(showing);
        QCoro::Task<EpisodeStatusModel> checking
            = permissionChecker().checkEpisode(options.isDownloadOnly, episodeUuid);
        status = co_await std::move(checking);
    }

    switch (status.status) {
    case EpisodeOpenStatus::ok:
        if (status.episode) {
            BookDownloadStateNotifier &queue = m_container.read<BookDownloadStateNotifier>();
            // A status handed in may be older than a download started since: that one stays.
            if (isBusy(queue.downloadState())) {
                showBusyToast();
                co_return false;
            }
            // Cleared after the busy test above, so a running download is never removed in favour
            // of this episode.
            if (!queue.state().empty()) {
                QCoro::Task<void> clearing = queue.clearAll();
                co_await std::move(clearing);
            }
            QCoro::Task<bool> downloading = downloadEpisode(std::make_shared<EpisodeModel>(*status.episode),
                                                            options.isDownloadOnly, options.location);
            co_return co_await std::move(downloading);
        }
        // An ok status without an episode leaves nothing to download, so it is reported like a
        // missing summary.
        [[fallthrough]];
    case EpisodeOpenStatus::noSummary: {
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::episodeInfoFailed));
        co_await std::move(showing);
        co_return false;
    }
    case EpisodeOpenStatus::downloading: showBusyToast(); co_return false;
    case EpisodeOpenStatus::noSaveDevice: {
        QCoro::Task<void> showing = showDeviceRegisterModal();
        co_await std::move(showing);
        co_return false;
    }
    case EpisodeOpenStatus::orderCheckFail: {
        // Without error details there is no code to sort by and no message to show, so the general
        // notice is used and no report is sent.
        if (!status.errors) {
            QCoro::Task<void> showing = showPermissionCheckFailedDialog();
            co_await std::move(showing);
            co_return false;
        }
        // A missing code becomes 0, which is not among the adult codes, so it leads to the
        // ordinary failure notice.
        const qint64 code = status.errors->code.value_or(0);
        const QString message = status.errors->message.value_or(QString());
        // Sent before the dialog, so the report does not depend on how long the member leaves it
        // open. Without a registered sender it is skipped.
        if (CrashLogSender *crashLog = m_container.find<CrashLogSender>()) {
            crashLog->sendCrashLog(episodeUuid,
                                   QString::fromUtf8(BookPermissionChecker::kRefusalReportPrefix) + message,
                                   QString::number(code), QString(), QString());
        }
        // Code 5043 is in the list and opens the restricted content dialog; a code such as 5000 is
        // not and shows the service's message instead.
        if (std::find(std::begin(kAdultErrorCodes), std::end(kAdultErrorCodes), code) != std::end(kAdultErrorCodes)) {
            QCoro::Task<void> showing = showRestrictedContentDialog();
            co_await std::move(showing);
        } else {
            QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(episodeDownloadFailedNotice(message));
            co_await std::move(showing);
        }
        co_return false;
    }
    case EpisodeOpenStatus::alreadyDownload: {
        // The overlay is hidden first so that it does not stay up together with the notice.
        if (Overlays *overlays = m_container.find<Overlays>())
            overlays->hideLoadingOverlay();
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::episodeAlreadyDownloaded));
        co_await std::move(showing);
        co_return false;
    }
    }
    // Reached only if the status has a value that the switch does not list.
    co_return false;
}

QCoro::Task<bool> OpenBookFlow::downloadEpisode(std::shared_ptr<EpisodeModel> episode, bool isDownloadOnly,
                                                QString location)
{
    const auto self = shared_from_this();
    QCoro::Task<bool> downloading = runDownload(std::move(episode), isDownloadOnly, std::move(location));
    co_return co_await std::move(downloading);
}

QCoro::Task<void> OpenBookFlow::showPermissionCheckFailedDialog()
{
    const auto self = shared_from_this();
    QCoro::Task<std::optional<PromptAnswer>> showing
        = showNotice(openBookNotice(OpenBookNotice::permissionCheckFailed));
    co_await std::move(showing);
}

QCoro::Task<void> OpenBookFlow::openStoryEpisode(QString episodeUuid)
{
    const auto self = shared_from_this();
    // Opens with default options, so the status is checked afresh. The result is dropped because
    // openEpisode has shown its own refusal.
    QCoro::Task<bool> opening = openEpisode(episodeUuid, {});
    co_await std::move(opening);
}

// --- Refusals ---

QCoro::Task<void> OpenBookFlow::handleOpenError(QString code, OpenErrorDetail detail)
{
    const auto self = shared_from_this();
    // The queue is emptied and the open state reset before the code is looked at, so both happen
    // for unknown codes too and are done before a dialog waits for its answer.
    QCoro::Task<void> clearing = m_container.read<BookDownloadStateNotifier>().clearAll();
    co_await std::move(clearing);
    m_container.read<DownloadInfoBodyOpenState>().setValue(false);

    if (code == "-50"_L1) {
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::emailCertification));
        const std::optional<PromptAnswer> answer = co_await std::move(showing);
        if (answer == PromptAnswer::confirmed) {
            QCoro::Task<void> opening = openPage(QString::fromLatin1(noticepages::kEmailCert));
            co_await std::move(opening);
        }
        co_return;
    }
    if (code == "-51"_L1) {
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::suspendedSubscription));
        const std::optional<PromptAnswer> answer = co_await std::move(showing);
        // The host is tested again after the wait, since the screen can go away while the dialog
        // is open; nothing is pushed then.
        if (answer != PromptAnswer::confirmed || !m_host)
            co_return;
        if (auto *routes = m_container.find<shell::RouteNotifier>())
            routes->router()->push(shell::routes::b2bEmail);
        else
            PagoraLog::info(u"push /b2bEmail skipped: no router"_s);
        co_return;
    }
    // These codes offer a way on: confirming opens the consent page. The limit codes in the next
    // branch only inform.
    if (code == "403-1"_L1 || code == "4056"_L1 || code == "4057"_L1) {
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::downloadLimitVerification));
        const std::optional<PromptAnswer> answer = co_await std::move(showing);
        if (answer == PromptAnswer::confirmed) {
            QCoro::Task<void> opening = openPage(QString::fromLatin1(noticepages::kConsent));
            co_await std::move(opening);
        }
        co_return;
    }
    if (code == "403-2"_L1 || code == "4055"_L1) {
        QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(openBookNotice(OpenBookNotice::downloadLimit));
        co_await std::move(showing);
        co_return;
    }
    // Takes the remaining four-character codes that start with 40 and must stay below the exact
    // matches: 4055, 4056 and 4057 fit this test too. 4012 would end here, while 404 has three
    // characters and goes on.
    if (code.size() == 4 && code.startsWith("40"_L1)) {
        QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(downloadErrorNotice(detail.message));
        co_await std::move(showing);
        co_return;
    }
    // Codes not matched above bring no notice. Their details appear on a development network only,
    // and missing preferences count as not being on one.
    const SessionPreferences *prefs = m_container.find<SessionPreferences>();
    if (prefs && prefs->isDevNetwork()) {
        QCoro::Task<void> showing = showDeveloperOverlay(detail.error + u'\n' + detail.stack);
        co_await std::move(showing);
    }
}

QCoro::Task<void> OpenBookFlow::showDeveloperOverlay(QString text)
{
    Overlays *overlays = m_container.find<Overlays>();
    if (!overlays)
        co_return;
    // The text is captured by value because the function is called from the frame of
    // showTimedOverlay. That method also holds the flow during the wait.
    QCoro::Task<void> showing = showTimedOverlay(
        overlays, [overlays, text] { return overlays->showTextOverlay(text); }, kDeveloperOverlayTime,
        [](const QString &error) { PagoraLog::info(u"showTextOverlay failed: "_s + error); });
    co_await std::move(showing);
}

QCoro::Task<void> OpenBookFlow::showTimedOverlay(Overlays *overlays, std::function<QCoro::Task<void>()> show,
                                                 std::chrono::milliseconds time,
                                                 std::function<void(const QString &)> logFailure)
{
    const auto self = shared_from_this();
    try {
        QCoro::Task<void> showing = show();
        co_await std::move(showing);
    } catch (const std::exception &e) {
        // If the overlay could not be shown, there is nothing to wait for or to hide, so the
        // method ends after logging.
        logFailure(QString::fromUtf8(e.what()));
        co_return;
    }
    // A copy of the function, so the wait does not depend on the container keeping the same
    // OpenFlowTiming.
    const OpenFlowTiming::Delay delay = timing().delay;
    QCoro::Task<void> waiting = delay(time);
    co_await std::move(waiting);
    overlays->hideLoadingOverlay();
}

QCoro::Task<void> OpenBookFlow::showRestrictedContentDialog()
{
    const auto self = shared_from_this();
    const MemberPremiumModel premium = m_container.read<shell::MemberPremiumStateNotifier>().state();
    // Members with isB2b set get a notice without a way on. The others, including those where the
    // value is missing, can confirm and are sent to the certification page in the browser.
    if (premium.isB2b.value_or(false)) {
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::businessRestriction));
        co_await std::move(showing);
        co_return;
    }
    QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(openBookNotice(OpenBookNotice::adultVerification));
    const std::optional<PromptAnswer> answer = co_await std::move(showing);
    if (answer == PromptAnswer::confirmed)
        openBrowser(QString::fromLatin1(noticepages::kAdultCertification));
}

QCoro::Task<void> OpenBookFlow::showMessageDialog(QString message)
{
    const auto self = shared_from_this();
    QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(messageNotice(message));
    co_await std::move(showing);
}

void OpenBookFlow::showPayModal()
{
    // Tested before anything is started, so without a host or dialogs the reason is logged and no
    // detached task is created.
    if (!dialogsFor(u"showPayModal"_s))
        return;
    runDetached(showPayModalNow(), u"showPayModal"_s);
}

QCoro::Task<void> OpenBookFlow::showPayModalNow()
{
    const auto self = shared_from_this();
    // Looked up again because this coroutine needs the pointer itself, and it may be null by then.
    PromptDialogs *dialogs = dialogsFor(u"showPayModal"_s);
    if (!dialogs)
        co_return;
    QCoro::Task<bool> showing = dialogs->showPayModal();
    const bool accepted = co_await std::move(showing);
    if (!accepted)
        co_return;
    // Signed in when the service hands out a sign-on address; the plain page otherwise.
    const QString page = webAddress(QString::fromLatin1(noticepages::kProduct));
    QCoro::Task<std::optional<QString>> signing = NetworkUtil::getSsoUrl(m_container, page);
    const std::optional<QString> signedIn = co_await std::move(signing);
    // If no sign-on address was handed out, the plain page address is opened instead.
    const QUrl url(signedIn.value_or(page));
    // The address may come from the service rather than from this code, so its scheme is tested
    // before it is handed to the system.
    if (!platform::isBrowsableUrl(url)) {
        PagoraLog::info(u"the browser was not asked: only http and https addresses leave the client"_s);
        co_return;
    }
    m_container.read<platform::UrlLauncher>().open(url);
}

QCoro::Task<void> OpenBookFlow::showReviewPopup()
{
    const auto self = shared_from_this();
    if (!dialogsFor(u"showReviewPopup"_s))
        co_return;
    // The answer is not awaited, so this method finishes while the review dialog is still open.
    runDetached(waitForReviewAnswer(), u"showReviewPopup error: "_s);
}

QCoro::Task<void> OpenBookFlow::waitForReviewAnswer()
{
    const auto self = shared_from_this();
    PromptDialogs *dialogs = dialogsFor(u"showReviewPopup"_s);
    if (!dialogs)
        co_return;
    // The dialog may keep the callback longer than the flow is needed. A shared pointer in it
    // would keep the flow alive for that time; with a weak one the callback does nothing once the
    // flow is gone.
    const std::weak_ptr<OpenBookFlow> weak = weak_from_this();
    QCoro::Task<bool> showing = dialogs->showReviewModal([weak] {
        if (const auto flow = weak.lock())
            flow->openBrowser(QString::fromLatin1(noticepages::kInquiry));
    });
    const bool accepted = co_await std::move(showing);
    if (!accepted)
        co_return;
    // The date is stored only after an accepted answer. Closing the dialog in another way, or
    // having no presenter, leaves the earlier date as it was.
    if (auto *prefs = m_container.find<storage::PrefHelper>())
        prefs->setShowReviewPopupDate(timing().now());
}

// --- Dialogs ---

PromptDialogs *OpenBookFlow::dialogsFor(const QString &what)
{
    // The host is tested first, so even dialogs passed to the constructor are not used for a
    // screen that is gone.
    if (!m_host) {
        PagoraLog::info(what + u" skipped: the screen that started it is no longer mounted"_s);
        return nullptr;
    }
    // Dialogs passed to the constructor take precedence over those registered in the container.
    PromptDialogs *dialogs = m_dialogs ? m_dialogs : m_container.find<PromptDialogs>();
    if (!dialogs)
        PagoraLog::info(what + u" skipped: no prompt dialogs are registered"_s);
    return dialogs;
}

QCoro::Task<std::optional<PromptAnswer>> OpenBookFlow::showNotice(PromptNotice notice)
{
    PromptDialogs *dialogs = dialogsFor(notice.name);
    // nullopt means that nothing was shown, while dismissed means that the dialogs answered so.
    // Callers compare with confirmed, so both stop them from going on.
    if (!dialogs)
        co_return std::nullopt;
    QCoro::Task<PromptAnswer> showing = dialogs->showNotice(std::move(notice));
    co_return co_await std::move(showing);
}

QCoro::Task<void> OpenBookFlow::showNoticeDetached(PromptNotice notice)
{
    // showNotice does not hold the flow itself and relies on its caller for that. A detached call
    // has no such caller, so this wrapper takes the part.
    const auto self = shared_from_this();
    QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(std::move(notice));
    co_await std::move(showing);
}

QCoro::Task<void> OpenBookFlow::showDeviceRegisterModal()
{
    PromptDialogs *dialogs = dialogsFor(u"showDeviceRegisterModal"_s);
    if (!dialogs)
        co_return;
    // Done after the dialogs are found, so a skipped prompt leaves the loading overlay untouched.
    if (Overlays *overlays = m_container.find<Overlays>())
        overlays->hideLoadingOverlay();
    QCoro::Task<bool> showing = dialogs->showDeviceRegisterModal();
    const bool manage = co_await std::move(showing);
    // Only a wish to manage devices opens the page. It goes to the main web view, not to the
    // browser.
    if (manage) {
        QCoro::Task<void> opening = openPage(QString::fromLatin1(noticepages::kDevices));
        co_await std::move(opening);
    }
}

QCoro::Task<void> OpenBookFlow::openPage(QString path)
{
    MainWebviewController *webview = m_container.find<MainWebviewController>();
    if (!webview) {
        PagoraLog::info(u"openPage skipped: no main web view is registered"_s);
        co_return;
    }
    // The path is relative to the configured web host, which webAddress puts in front.
    QCoro::Task<void> opening = webview->openPage(webAddress(path));
    co_await std::move(opening);
}

void OpenBookFlow::openBrowser(const QString &path)
{
    const QUrl url(webAddress(path));
    // The configured host decides the scheme, so it is tested here, and an address that fails is
    // logged instead of opened.
    if (!platform::isBrowsableUrl(url)) {
        PagoraLog::info(u"the browser was not asked: only http and https addresses leave the client"_s);
        return;
    }
    m_container.read<platform::UrlLauncher>().open(url);
}

} // namespace tindral::library
