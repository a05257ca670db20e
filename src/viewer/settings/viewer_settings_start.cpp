/*
 * Prepares a viewer window's settings record on opening and pushes its annotations on closing.
 * Connected, getViewer pushes local changes, builds the record with the service's data, then adds
 * the reading history and the next item, and starts the opening log without waiting for it. If
 * that sync fails, the record is built from local data instead; offline, the local build is all
 * that happens. The context is shared and is updated step by step, so after each wait the code
 * checks that the database holder still exists before going on. Episodes, PDF-like books and other
 * books each have their own build and push, chosen in that order.
 */
#include "viewer/settings/viewer_settings_start.h"

#include "library/files/storage_item.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "service/rest/viewer_repository.h"
#include "service/util/detached.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/reports/viewer_log_util.h"
#include "viewer/settings/viewer_prompt_handler_util.h"

#include <QPointer>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

constexpr auto kReadAtFormat = "yyyy-MM-dd HH:mm:ss";
constexpr auto kOpenMode = "open";

// Empty text, text that is not a number and values beyond 64 bits give no value, as opposed to 0.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Rethrowing is the way to get at the type behind an exception_ptr; anything not derived from
// std::exception gets a fixed text.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

bool isConnected(Container &container)
{
    return container.read<NetworkStateNotifier>().state() == NetworkState::connected;
}

// True unless the preference store exists and reports the dev network; a missing store therefore
// also gives true.
bool debugFlag(Container &container)
{
    auto *prefs = container.find<storage::PrefHelper>();
    return !(prefs && prefs->isDevNetwork());
}

// The episode is tested first, so an episode of a PDF-like book still gets the episode build.
ViewerSettingModel buildLocal(ViewerWebViewPromptHandlerUtil &util, const ViewerWindowContext &context)
{
    if (context.episode)
        return util.buildLocalEpisodeSetting(*context.episode);
    if (library::isPdfLike(context.book.fileTypeCode))
        return util.buildLocalPdfSetting(context.book);
    return util.buildLocalBookSetting(context.book);
}

// The pushes, pulls and build of a connected opening.
QCoro::Task<ViewerSettingModel> buildSynced(ViewerWebViewPromptHandlerUtil &util, BookModel book,
                                            std::optional<EpisodeModel> episode)
{
    // In each branch the push finishes before the build starts, and a push that throws skips the
    // build. The book and episode are taken by value so that they live through the waits, while
    // util is a reference that the caller must keep alive until this task ends.
    if (episode) {
        QCoro::Task<void> pushing = util.syncEpisode(episode->episodeUuid.value_or(QString()));
        co_await std::move(pushing);
        QCoro::Task<ViewerSettingModel> building = util.buildEpisodeSetting(*episode);
        co_return co_await std::move(building);
    }
    if (library::isPdfLike(book.fileTypeCode)) {
        QCoro::Task<void> pushing = util.syncPdf();
        co_await std::move(pushing);
        QCoro::Task<ViewerSettingModel> building = util.buildPdfSetting(book);
        co_return co_await std::move(building);
    }
    QCoro::Task<void> pushing = util.syncEpub();
    co_await std::move(pushing);
    QCoro::Task<ViewerSettingModel> building = util.buildEpubSetting(book);
    co_return co_await std::move(building);
}

} // namespace

ViewerPCLogModel openLogRecord(const QString &librarySeq, const QString &memberSeq, const ViewerSettingModel &record,
                               const QDateTime &now)
{
    ViewerPCLogModel log;
    // A sequence that is not a whole number leaves its field empty instead of failing the log.
    log.memSeq = wholeNumber(memberSeq);
    log.viewTime = 0;
    bool ok = false;
    const double percent = record.viewPercent ? record.viewPercent->toDouble(&ok) : 0.0;
    // The fraction is cut off, not rounded: "37.9" is logged as 37. A missing, unreadable or
    // non-finite percentage is logged as 0, and the finite check must come before the cast, which
    // is undefined for such values.
    log.viewPercent = ok && std::isfinite(percent) ? qint64(std::trunc(percent)) : 0;
    log.bookType = 1;
    log.librarySeq = wholeNumber(librarySeq);
    log.readAt = now.toString(QLatin1String(kReadAtFormat));
    return log;
}

// Runs detached, so everything but the container is passed by value; the container has to outlive
// the task. A missing clock means the current local time.
QCoro::Task<void> logViewer(Container &container, BookModel book, std::optional<EpisodeModel> episode,
                            QString librarySeq, QString memberSeq, ViewerSettingModel record,
                            std::function<QDateTime()> now)
{
    const QDateTime time = now ? now() : QDateTime::currentDateTime();
    const ViewerPCLogModel log = openLogRecord(librarySeq, memberSeq, record, time);
    // The viewer log holder lives in the container; a client gone meanwhile logs nothing more.
    QPointer<ViewerLogUtil> viewerLog(&container.read<ViewerLogUtil>());
    // For a book the service's log is posted first, and if that throws, the viewer log below is
    // not written. An episode skips the post and goes straight to the viewer log.
    if (!episode) {
        const ViewerRepository repository = viewerRepositoryProvider(container);
        const QString bookId = book.bookId.value_or(QString());
        QCoro::Task<void> posting = repository.postViewerPcLog(log, bookId, QLatin1String(kOpenMode));
        co_await std::move(posting);
        // The holder may have been destroyed during the post, so the pointer is tested again
        // before use.
        if (!viewerLog)
            co_return;
        runDetached(viewerLog->log(bookId, ViewerLogContentType::book, ViewerLogMode::open), u"viewer open log"_s);
        co_return;
    }
    runDetached(
        viewerLog->log(episode->episodeUuid.value_or(QString()), ViewerLogContentType::episode, ViewerLogMode::open),
        u"viewer open log"_s);
}

// The shared pointer is held by value, which keeps the context alive across the waits even if the
// window lets go of it.
QCoro::Task<ViewerSettingModel> getViewer(Container &container, std::shared_ptr<ViewerWindowContext> context)
{
    // Without a book id there is nothing to look up, so the record goes back as it is.
    if (!context->book.bookId) {
        const ViewerSettingModel unchanged = context->viewerSetting;
        co_return unchanged;
    }
    // Reached again after every wait: the client (and its database holder) may have gone.
    QPointer<storage::DatabaseStateNotifier> alive(&container.read<storage::DatabaseStateNotifier>());
    ViewerWebViewPromptHandlerUtil util(*context->book.bookId, container);

    // Offline, a failing local build propagates to the caller. History, next item and opening log
    // are left out.
    if (!isConnected(container)) {
        context->viewerSetting = buildLocal(util, *context);
        context->viewerSetting.debug = debugFlag(container);
        const ViewerSettingModel built = context->viewerSetting;
        co_return built;
    }

    std::exception_ptr syncFailure;
    try {
        QCoro::Task<ViewerSettingModel> building = buildSynced(util, context->book, context->episode);
        context->viewerSetting = co_await std::move(building);
    } catch (...) {
        // The failure is set aside so that the holder can be checked first: the local build reads
        // the database and would throw if it were gone.
        syncFailure = std::current_exception();
    }
    // From here on a vanished client ends the task early with the record as far as it has got, and
    // no log is started.
    if (!alive)
        co_return ViewerSettingModel(context->viewerSetting);
    if (syncFailure) {
        // The member still reads with what this device has; the sync runs again next time.
        PagoraLog::error(u"Viewer settings sync failed"_s, {.error = failureText(syncFailure)});
        context->viewerSetting = buildLocal(util, *context);
    }
    // Set after both ways of building, so the synced record and its local replacement each carry
    // the book's audio code.
    context->viewerSetting.audioCode = context->book.audioCode;

    try {
        QCoro::Task<std::optional<ViewerHistoryModel>> fetching = util.fetchViewerHistory();
        std::optional<ViewerHistoryModel> history = co_await std::move(fetching);
        // Assigned after the wait, so a failed request leaves the context's earlier history in
        // place, while a reply without data clears it. The failure does not stop the opening.
        context->history = std::move(history);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"viewer getHistory error : "_s + QString::fromUtf8(e.what()));
    }
    if (!alive)
        co_return ViewerSettingModel(context->viewerSetting);

    // Cleared beforehand, so that a failed request leaves no next episode instead of one from an
    // earlier build.
    context->viewerSetting.nextEpisode = std::nullopt;
    try {
        const ViewerRepository repository = viewerRepositoryProvider(container);
        if (!context->episode) {
            QCoro::Task<std::optional<ViewerNextModel>> fetching
                = repository.getViewerNext(context->book.bookId.value_or(QString()));
            std::optional<ViewerNextModel> next = co_await std::move(fetching);
            // An empty answer keeps the nextSeries that the build may already have set.
            if (next)
                context->viewerSetting.nextSeries = std::move(next);
        } else {
            QCoro::Task<std::optional<EpisodeNextModel>> fetching
                = repository.getEpisodeNext(context->episode->episodeUuid.value_or(QString()));
            context->viewerSetting.nextEpisode = co_await std::move(fetching);
        }
    } catch (const std::exception &e) {
        PagoraLog::debug(u"viewer respNextBook error : "_s + QString::fromUtf8(e.what()));
    }
    if (!alive)
        co_return ViewerSettingModel(context->viewerSetting);

    // Detached, so that opening does not wait for the log. The arguments are copies, and later
    // changes to the context do not reach it.
    runDetached(logViewer(container, context->book, context->episode, context->librarySeq, context->memberSeq,
                          context->viewerSetting),
                u"logViewer"_s);
    context->viewerSetting.debug = debugFlag(container);
    // A copy: the context outlives this task, and its record must not be moved out of it.
    const ViewerSettingModel built = context->viewerSetting;
    co_return built;
}

QCoro::Task<ViewerPCLogModel> pushItemAnnotations(Container &container, ViewerWindowContext &context)
{
    if (context.episode) {
        // A local of this coroutine, so it lasts until the awaited push ends, as the tasks it
        // returns require.
        ViewerWebViewPromptHandlerUtil util(context.bookId(), container);
        QCoro::Task<ViewerPCLogModel> pushing = util.postViewerEpisode(*context.episode);
        co_return co_await std::move(pushing);
    }
    QCoro::Task<ViewerPCLogModel> pushing = pushBookAnnotations(container, context.book);
    co_return co_await std::move(pushing);
}

// Takes the book alone, so it works without a window context. A missing id becomes an empty string
// here, whereas getViewer returns early in that case.
QCoro::Task<ViewerPCLogModel> pushBookAnnotations(Container &container, BookModel book)
{
    ViewerWebViewPromptHandlerUtil util(book.bookId.value_or(QString()), container);
    if (library::isPdfLike(book.fileTypeCode)) {
        QCoro::Task<ViewerPCLogModel> pushing = util.postViewerPdf();
        co_return co_await std::move(pushing);
    }
    QCoro::Task<ViewerPCLogModel> pushing = util.postViewer();
    co_return co_await std::move(pushing);
}

} // namespace tindral::viewer
