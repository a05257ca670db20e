// Episode, series and detail navigation from the reader page: the episode list, switching the
// window to another episode (downloading it first when needed), the next volume of a series, the
// review state and the book's detail page in the main window.

#include "library/download/book_download_state_notifier.h"
#include "library/files/storage_item.h"
#include "service/http/flavor_config.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/open_book_host.h"
#include "service/neighbours/overlays.h"
#include "service/rest/content_repository.h"
#include "service/rest/viewer_repository.h"
#include "service/util/detached.h"
#include "shell/session/member_state.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/listener/reader_message_body.h"
#include "viewer/listener/viewer_web_view_listener_util.h"
#include "viewer/reports/report_settings.h"
#include "viewer/reports/viewer_log_util.h"
#include "viewer/server/local_server_protocol.h"
#include "viewer/server/local_server_state_notifier.h"
#include "viewer/settings/viewer_prompt_handler_util.h"
#include "viewer/settings/viewer_settings_start.h"
#include "viewer/window/viewer_web_view_state_notifier.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

// The ordering sent to the service when the page's "getEpisodes" message has no "ordering" text.
constexpr auto kDefaultOrdering = "sort_number";
// Kept as UTF-16 because the text is not Latin-1. It is turned into a QString with fromUtf16,
// while the ASCII constants around it go through QLatin1String.
constexpr auto kOfflineMessage = u"오프라인 모드입니다.";
// The review address is the web host, this path, the percent-encoded book id and then
// kReviewQuery, joined in that order by getReviewData.
constexpr auto kReviewPath = "/v3/bookDetail/more/review/";
constexpr auto kReviewQuery = "?isReadComplete=true&from_viewer=y";
// The service's answer when the member needs a subscription for the episode.
constexpr qint64 kSubscriptionNeededCode = 5132;
constexpr int kFullPercent = 100;

// Reads the network state at the moment of the call. A state other than connected counts as
// offline, so callers take their offline path for it.
bool isConnected(Container &container)
{
    return container.read<NetworkStateNotifier>().state() == NetworkState::connected;
}

// A page call that is skipped once the window is gone.
QCoro::Task<void> callPage(QPointer<ViewerWindow> window, QString function, QJsonValue argument)
{
    // The check is made when the call starts, not when it was asked for, so a coroutine that
    // waited on the network or a download can call this without testing the window first. The
    // value the page function returns is dropped.
    if (!window || window->isClosed())
        co_return;
    QCoro::Task<QVariant> running = window->callPageFunction(function, QJsonArray{argument});
    co_await std::move(running);
}

// For callers that are not coroutines, such as the progress slot. The function name also labels
// the detached task.
void startPageCall(const QPointer<ViewerWindow> &window, const QString &function, const QJsonValue &argument)
{
    runDetached(callPage(window, function, argument), function);
}

// A handler holding its window's context keeps the listener alive after the window closed; the
// close disposes it.
bool windowGone(const QPointer<ViewerWebviewListenerUtil> &listener) { return !listener || listener->isDisposed(); }

// Only pages of the service's own web host open in the main window.
bool isWebHostPage(const QUrl &url, const QString &host)
{
    // The host setting must be written with its scheme: without one QUrl finds no host name, and
    // the empty-host test then refuses each address. Host names compare without regard to case.
    // Ports must agree as written, so an address that spells out 443 does not match a host setting
    // that has no port. A path or query plays no part.
    const QUrl web(host);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !web.host().isEmpty()
        && url.host().compare(web.host(), Qt::CaseInsensitive) == 0 && url.port(-1) == web.port(-1);
}

// Treats a missing member, a JSON null and an empty text alike, so callers have one test for "not
// given".
std::optional<QString> nonEmptyText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    QString text = valueText(value);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Fetches one page of the list, marks which episodes are stored locally and hands the result to
// window.setEpisodes. The arguments are taken by value or as guarded pointers because the
// coroutine runs on after the message handler has returned.
QCoro::Task<void> fetchEpisodeList(QPointer<ViewerWebviewListenerUtil> self, Container *container,
                                   QPointer<ViewerWindow> window, QString bookId, QString ordering, qint64 page,
                                   qint64 size)
{
    // Stays null if the fetch or the marking throws, so the page still gets its call and can stop
    // waiting.
    QJsonValue list = QJsonValue::Null;
    try {
        const ContentRepository repository = contentRepositoryProvider(*container);
        const QString host = container->read<FlavorConfig>().variable(hostkeys::apisHost).value_or(QString());
        QCoro::Task<BookEpisodeListModel> fetching = repository.getEpisodes(host, bookId, ordering, page, size);
        BookEpisodeListModel episodes = co_await std::move(fetching);
        // The listener may have been destroyed during the fetch. Leaving here skips both the
        // database lookups and the page call.
        if (!self)
            co_return;
        storage::DatabaseStateNotifier &db = container->read<storage::DatabaseStateNotifier>();
        if (episodes.results) {
            // The flag comes from the local database and replaces whatever the service sent. An
            // episode without a uuid is marked false without a lookup. Of three results with only
            // the second one stored, the page sees false, true, false.
            for (BookEpisodeModel &episode : *episodes.results)
                episode.isDownload = episode.episodeUuid && db.getEpisode(*episode.episodeUuid).has_value();
        }
        list = episodes.toJson().toObject();
    } catch (const std::exception &e) {
        // The error stops here and the code goes on to the page call with a null list.
        PagoraLog::debug(u"getEpisodes error : "_s + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Made outside the try block, so a failing page call is not logged as a failed fetch and does
    // not lead to a second call.
    QCoro::Task<void> calling = callPage(window, u"window.setEpisodes"_s, list);
    co_await std::move(calling);
}

} // namespace

void ViewerWebviewListenerUtil::getEpisodes(const QJsonValue &body)
{
    // Without a body or a connection the message is dropped silently and window.setEpisodes is not
    // called. The connection is tested first, so a badly formed body is not rejected while
    // offline.
    if (!hasBody(body) || !isConnected(m_container))
        return;
    const QJsonObject request = objectBody(body);
    const std::optional<QString> bookId = nonEmptyText(request.value(u"bookId"_s));
    const std::optional<qint64> page = wholeNumber(request.value(u"page"_s));
    const std::optional<qint64> size = wholeNumber(request.value(u"size"_s));
    const QString ordering = textMember(request, u"ordering"_s).value_or(QLatin1String(kDefaultOrdering));
    // The three values have no defaults. If one is missing or unusable, the request ends with a
    // log line and the page gets no answer.
    if (!bookId || !page || !size) {
        PagoraLog::debug(u"getEpisodes without bookId, page or size"_s);
        return;
    }
    runDetached(fetchEpisodeList(QPointer<ViewerWebviewListenerUtil>(this), &m_container, m_window, *bookId, ordering,
                                 *page, *size),
                u"getEpisodes"_s);
}

// Gives a default-built model once the window's context is gone. The shared pointer keeps the
// context alive while the free function of the same name, which needs its namespace here, builds
// the settings.
QCoro::Task<ViewerSettingModel> ViewerWebviewListenerUtil::getViewer()
{
    const std::shared_ptr<ViewerWindowContext> held = context();
    if (!held)
        co_return ViewerSettingModel{};
    QCoro::Task<ViewerSettingModel> building = viewer::getViewer(m_container, held);
    co_return co_await std::move(building);
}

// The order matters: the local server opens the episode first, then the context takes the new
// item, then the settings are built from that context. A window that closes while the server works
// keeps its old item.
QCoro::Task<bool> ViewerWebviewListenerUtil::openDownloadedEpisode(QString episodeUuid)
{
    const QPointer<ViewerWebviewListenerUtil> self(this);
    // A switch that outlived its window (a download runs on after a close) leaves the episode
    // stored and opens nothing: the server keeps its item, and no sync or open log goes out for a
    // window nobody reads.
    if (windowGone(self))
        co_return false;
    // A local copy in the coroutine's frame, so it stays valid across the awaits below.
    const std::optional<EpisodeModel> episode
        = m_container.read<storage::DatabaseStateNotifier>().getEpisode(episodeUuid);
    // The book is required as well, since it replaces the context's book further down.
    if (!episode || !episode->book)
        co_return false;
    QCoro::Task<std::optional<QString>> opening
        = m_container.read<LocalServerStateNotifier>().sendCommand(ServerCommand::bookOpen, bookOpenData(*episode));
    co_await std::move(opening);
    // Checked again because the window can close while the server command runs.
    if (windowGone(self))
        co_return false;
    const std::shared_ptr<ViewerWindowContext> held = context();
    if (!held)
        co_return false;
    // From here on, handlers that read the context work with the new episode. The close log of the
    // old one therefore has to be started before this method is called.
    held->episode = *episode;
    held->book = *episode->book;
    // Must follow the two assignments, because the build is given this same context. The model it
    // returns is not used here.
    QCoro::Task<ViewerSettingModel> building = self->getViewer();
    co_await std::move(building);
    co_return true;
}

// Answers through window.episodeDownloaded with one of three values: the page's own request on
// success, an object with "errorMessage" when offline or refused, or null when the episode could
// not be opened or downloaded. When the member needs a subscription or the owner is gone, no
// answer is sent.
void ViewerWebviewListenerUtil::openEpisode(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const QJsonObject request = objectBody(body);
    const EpisodeModel episode = EpisodeModel::fromJson(request);
    // Checked before the coroutine starts, because the coroutine and downloadWithProgress both
    // dereference the uuid without a test.
    if (!episode.episodeUuid)
        throw RejectedMessage(u"\"episode_uuid\" is missing"_s);
    // Anything but a JSON true gives false, including the text "true" and the number 1, and leads
    // to the service check below.
    const bool isDownload = request.value(u"isDownload"_s).toBool();
    // The lambda captures nothing and receives all it needs as parameters. Parameters are copied
    // into the coroutine's frame, while captures would live in the lambda object, which is
    // destroyed when openEpisode returns.
    const auto run = [](QPointer<ViewerWebviewListenerUtil> self, std::shared_ptr<ViewerWindowContext> held,
                        QJsonObject request, EpisodeModel episode, bool isDownload) -> QCoro::Task<void> {
        const QString uuid = *episode.episodeUuid;
        Container &container = self->m_container;
        const QPointer<ViewerWindow> window = self->m_window;
        QJsonValue result = QJsonValue::Null;
        if (isDownload) {
            // Tried before the connection is tested, so a stored episode opens offline too. If it
            // turns out not to be stored, the result stays null.
            QCoro::Task<bool> opening = self->openDownloadedEpisode(uuid);
            const bool ok = co_await std::move(opening);
            if (ok)
                result = request;
        } else if (!isConnected(container)) {
            result = QJsonObject{{u"errorMessage"_s, QString::fromUtf16(kOfflineMessage)}};
        } else {
            const std::shared_ptr<OpenBookHost> owner = held->owner.lock();
            if (!owner)
                co_return;
            QCoro::Task<EpisodeStatusModel> checking = owner->checkEpisode(false, uuid);
            const EpisodeStatusModel status = co_await std::move(checking);
            if (!self)
                co_return;
            if (status.status == EpisodeOpenStatus::ok) {
                // The log is for the episode being left, so it has to start while the context
                // still holds it. openDownloadedEpisode overwrites that below.
                if (held->episode && held->episode->episodeUuid)
                    runDetached(container.read<ViewerLogUtil>().log(
                                    *held->episode->episodeUuid, ViewerLogContentType::episode, ViewerLogMode::close),
                                u"viewer close log"_s);
                QCoro::Task<bool> downloading = self->downloadWithProgress(owner, episode, status);
                const bool succeeded = co_await std::move(downloading);
                if (!self)
                    co_return;
                if (succeeded) {
                    result = request;
                    QCoro::Task<bool> opening = self->openDownloadedEpisode(uuid);
                    co_await std::move(opening);
                }
            } else if (status.errors && status.errors->code == kSubscriptionNeededCode) {
                // The reader closes and the payment dialog takes over, so there is no page left to
                // answer.
                runDetached(self->m_viewers.closeViewer(), u"closeViewer"_s);
                owner->showPayModal();
                co_return;
            } else {
                // The service's own text wins, and the general text for the status is the
                // fallback. The call needs its namespace because the local variable hides the
                // function's name within its own initializer.
                const QString message = status.errors && status.errors->message ? *status.errors->message
                                                                                : tindral::message(status.status);
                result = QJsonObject{{u"errorMessage"_s, message}};
            }
        }
        if (!self)
            co_return;
        QCoro::Task<void> calling = callPage(window, u"window.episodeDownloaded"_s, result);
        co_await std::move(calling);
    };
    runDetached(run(QPointer<ViewerWebviewListenerUtil>(this), context(), request, episode, isDownload),
                u"openEpisode"_s);
}

// Holds the owner by shared pointer for the length of the download. The episode must have a uuid,
// which openEpisode has checked.
QCoro::Task<bool> ViewerWebviewListenerUtil::downloadWithProgress(std::shared_ptr<OpenBookHost> owner,
                                                                  EpisodeModel episode, EpisodeStatusModel status)
{
    const QString uuid = *episode.episodeUuid;
    const std::optional<FileTypeCode> type = episode.fileTypeCode;
    QMetaObject::Connection watch;
    // Other file types download without progress calls. The connection then stays empty, and
    // disconnecting an empty connection does nothing.
    if (type == FileTypeCode::storyComic || type == FileTypeCode::storyWebtoon) {
        library::BookDownloadStateNotifier &queue = m_container.read<library::BookDownloadStateNotifier>();
        const QPointer<ViewerWindow> window = m_window;
        // With this listener as the context object, Qt drops the connection if the listener is
        // destroyed during the download.
        watch = connect(&queue, &library::BookDownloadStateNotifier::changed, this, [&queue, window, uuid] {
            for (const library::DownloadItem &item : queue.state()) {
                // Looks for this episode's item while it is downloading and has a usable number.
                // The finite test must come before the conversion to int, which is undefined for
                // NaN and infinity.
                if (!item || item->episodeUuid != uuid || item->state != BookDownloadState::downloading
                    || !item->loadPercentage || !std::isfinite(*item->loadPercentage))
                    continue;
                // Turns a fraction into a whole percent, cut rather than rounded: 0.456 gives 45,
                // 1.2 gives 120 and is held to 100, and -0.1 gives -10 and is raised to 0.
                const int percent = std::clamp(int(std::trunc(*item->loadPercentage * 100.0)), 0, kFullPercent);
                startPageCall(window, u"window.downloadPercentage"_s,
                              QJsonObject{{u"id"_s, uuid}, {u"loadPercentage"_s, percent}});
                return;
            }
        });
    }
    // Runs when the coroutine ends, also by an exception. A connection left behind would keep
    // reporting, and a second download of the same episode would send each percentage twice.
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    QCoro::Task<bool> downloading
        = owner->openEpisode(uuid, OpenEpisodeOptions{.isDownloadOnly = true, .statusModel = status});
    co_return co_await std::move(downloading);
}

QJsonObject ViewerWebviewListenerUtil::nextSeriesBody(const QJsonValue &body, const ViewerWindowContext &context)
{
    // Throws for a body that is not an object, before anything is added. The insert below replaces
    // an "audioCode" the page may have sent.
    QJsonObject next = objectBody(body);
    // The window's own, not that of an episode opened inside it since.
    next.insert(u"audioCode"_s, context.audioCode());
    return next;
}

void ViewerWebviewListenerUtil::nextSeries(const QJsonValue &body) { startNextSeries(body, false); }

void ViewerWebviewListenerUtil::nextSeriesFromNamedInterface(const QJsonValue &body) { startNextSeries(body, true); }

// Runs in two parts: the body is checked while the caller can still receive a rejection, then a
// detached coroutine asks the service, closes this window and opens the next item. The next-series
// flag is up for the whole time and has to come down on each way out.
void ViewerWebviewListenerUtil::startNextSeries(const QJsonValue &body, bool openWithoutInformation)
{
    const std::shared_ptr<ViewerWindowContext> held = context();
    if (!held)
        return;
    m_viewers.setNextSeries(true);
    QJsonObject next;
    // The guard that lowers the flag exists only inside the coroutine, so a rejected body has to
    // lower it here. The exception then goes on to the caller.
    try {
        next = nextSeriesBody(body, *held);
    } catch (...) {
        m_viewers.setNextSeries(false);
        throw;
    }
    const auto run = [](QPointer<ViewerWebviewListenerUtil> self, QPointer<ViewerWebViewStateNotifier> viewers,
                        std::shared_ptr<ViewerWindowContext> held, QJsonObject next,
                        bool openWithoutInformation) -> QCoro::Task<void> {
        // However the switch ends, later closes hide their overlay again.
        const auto reset = qScopeGuard([viewers] {
            if (viewers)
                viewers->setNextSeries(false);
        });
        Container &container = self->m_container;
        std::optional<ViewerNextModel> information;
        try {
            const ViewerRepository repository = viewerRepositoryProvider(container);
            QCoro::Task<std::optional<ViewerNextModel>> fetching = repository.getViewerNext(held->bookId());
            information = co_await std::move(fetching);
        } catch (const std::exception &e) {
            PagoraLog::debug(u"nextSeries error : "_s + QString::fromUtf8(e.what()));
            // Comes before the close, so a failed request leaves the reader open on its current
            // item.
            co_return;
        }
        if (!self || !viewers)
            co_return;
        // Started but not awaited. The context held by this coroutine outlives the window, and the
        // opening below still reads the episode, the book and the owner from it.
        runDetached(viewers->closeViewer(), u"closeViewer"_s);
        // Three cases follow the close. With information, it is stored and the next item opens.
        // Without it, a web message ends here with the window closed, while the named interface
        // goes on with the item the page named.
        if (information)
            held->viewerSetting.nextSeries = information;
        else if (!openWithoutInformation)
            co_return;
        QCoro::Task<void> opening = self->nextSeriesOpen(next);
        co_await std::move(opening);
    };
    runDetached(run(QPointer<ViewerWebviewListenerUtil>(this), QPointer<ViewerWebViewStateNotifier>(&m_viewers), held,
                    next, openWithoutInformation),
                u"nextSeries"_s);
}

QCoro::Task<void> ViewerWebviewListenerUtil::nextSeriesOpen(QJsonObject body)
{
    // The container and the guarded notifier are taken before the first await. The listener may be
    // gone when the opening ends, so the clean-up below uses these locals and no members.
    Container &container = m_container;
    const QPointer<ViewerWebViewStateNotifier> viewers(&m_viewers);
    if (auto *overlays = container.find<Overlays>())
        runDetached(overlays->showLoadingOverlay(), u"showLoadingOverlay"_s);
    // True once the owner's open flow answers that it opened the next item.
    const auto openNext
        = [](QPointer<ViewerWebviewListenerUtil> self, Container &container, QJsonObject body) -> QCoro::Task<bool> {
        // A body without a book id, a lost context or a lost owner gives false rather than an
        // error, and the caller then takes the overlay down.
        const NextBookModel next = NextBookModel::fromJson(body);
        const std::shared_ptr<ViewerWindowContext> held = self ? self->m_context.lock() : nullptr;
        if (!next.bookId || !held)
            co_return false;
        {
            ViewerWebViewPromptHandlerUtil util(*next.bookId, container);
            // An episode takes precedence over the book's file type, so an episode of a PDF-like
            // book still uses the episode push. The braces keep the helper alive until the push
            // has finished.
            QCoro::Task<ViewerPCLogModel> pushing = held->episode ? util.postViewerEpisode(*held->episode)
                : library::isPdfLike(held->book.fileTypeCode)     ? util.postViewerPdf()
                                                                  : util.postViewer();
            // If the push throws, nothing is opened. The error passes to the catch below, which
            // still clears the overlay.
            co_await std::move(pushing);
        }
        // Tests only that the listener exists. windowGone would be wrong here: this window is
        // being closed on purpose, and a disposed listener must still open the next item.
        if (!self)
            co_return false;
        if (auto *library = container.find<LibraryStateRefresh>()) {
            QCoro::Task<void> refreshing = library->libraryLastBookReadRead();
            co_await std::move(refreshing);
            if (!self)
                co_return false;
        }
        const std::shared_ptr<OpenBookHost> owner = held->owner.lock();
        if (!owner)
            co_return false;
        if (held->episode && held->episode->episodeUuid) {
            QCoro::Task<bool> opening = owner->openEpisode(*held->episode->episodeUuid, {});
            co_return co_await std::move(opening);
        }
        QCoro::Task<bool> opening = owner->openBookBySeq(*next.bookId, {});
        co_return co_await std::move(opening);
    };
    bool opened = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> opening = openNext(QPointer<ViewerWebviewListenerUtil>(this), container, std::move(body));
        opened = co_await std::move(opening);
    } catch (...) {
        // Kept and not thrown at once, so that the overlay is dealt with first.
        failure = std::current_exception();
    }
    // The close left the overlay up for the next reader's "ready". Without a reader nothing else
    // takes it down, and it swallows every click and key of the main window.
    if (!opened && !(viewers && viewers->isAnyOpen())) {
        // A notifier that is gone counts as no open reader. If another reader is open, the overlay
        // is left for that reader to clear.
        if (auto *overlays = container.find<Overlays>())
            overlays->hideLoadingOverlay();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Needs no body. The address is built before the wait, from the book the window holds when the
// message arrives.
void ViewerWebviewListenerUtil::getReviewData(const QJsonValue &)
{
    const std::shared_ptr<ViewerWindowContext> held = context();
    const QString bookId = held ? held->bookId() : QString();
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb". Without a window
    // context the id is empty.
    const QString reviewWriteUrl = webHost(m_container) + QLatin1String(kReviewPath)
        + QString::fromLatin1(QUrl::toPercentEncoding(bookId)) + QLatin1String(kReviewQuery);
    const auto run = [](QPointer<ViewerWebviewListenerUtil> self, Container *container, QPointer<ViewerWindow> window,
                        QString bookId, QString reviewWriteUrl) -> QCoro::Task<void> {
        // If this query throws, the coroutine ends and the page gets no call.
        QCoro::Task<bool> asking = container->read<shell::ReviewPointStateNotifier>().hasReview(bookId);
        const bool hasReview = co_await std::move(asking);
        if (!self)
            co_return;
        QCoro::Task<void> calling
            = callPage(window, u"window.onGetReviewData"_s,
                       QJsonObject{{u"hasReview"_s, hasReview}, {u"reviewWriteUrl"_s, reviewWriteUrl}});
        co_await std::move(calling);
    };
    runDetached(run(QPointer<ViewerWebviewListenerUtil>(this), &m_container, m_window, bookId, reviewWriteUrl),
                u"getReviewData"_s);
}

void ViewerWebviewListenerUtil::moveToBookDetail(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const QJsonObject request = objectBody(body);
    // A missing "url" becomes an empty QUrl, which is not valid and so is rejected below. The
    // rejection comes before the close, so the reader stays open.
    const QUrl url(textMember(request, u"url"_s).value_or(QString()));
    // Only the service's own pages open in the main web view.
    if (!isWebHostPage(url, webHost(m_container)))
        throw RejectedMessage(u"\"url\" is not a page of the web host"_s);
    // Not awaited, so the main window starts on the page without waiting for the close to finish.
    // The reader closes even when no main web view is registered; only a log line tells of that.
    runDetached(m_viewers.closeViewer(), u"closeViewer"_s);
    if (auto *mainView = m_container.find<MainWebviewController>())
        runDetached(mainView->openPage(url.toString()), u"openPage"_s);
    else
        PagoraLog::info(u"openPage skipped: no main web view is registered"_s);
}

} // namespace tindral::viewer
