/*
 * Answers whether books and episodes may be downloaded or opened. For books, checkOrder has
 * refreshBookRights merge the service's current rights into the list and then reduces it to one
 * verdict. For episodes, checkEpisode goes through the queue, the device and the database before
 * it asks the service for the summary. Request errors pass through the book methods to the caller,
 * while checkEpisode turns them into a status.
 */
#include "library/open/book_permission_checker.h"

#include "library/download/book_download_state_notifier.h"
#include "library/download/download_failure.h"
#include "service/http/http_types.h"
#include "service/http/network_state.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/models/book/book_read_message.h"
#include "service/models/member/library_models.h"
#include "service/neighbours/neighbour_services.h"
#include "service/rest/content_repository.h"
#include "service/rest/library_repository.h"
#include "shell/session/device_registration.h"

#include <QJsonObject>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::library {
QCoro::Task<BookOrderCheckResult> BookPermissionChecker::checkOrder(QList<BookModel> books)
{
    PagoraLog::debug(u"checkOrder networkStatus"_s);
    if (m_container.read<NetworkStateNotifier>().state() != NetworkState::connected)
        co_return BookOrderCheckResult::passing();

    // Taken before the list is moved away below; the empty case is split off because first() needs
    // an element.
    const std::optional<QString> firstBookId = books.isEmpty() ? std::nullopt : books.first().bookId;
    QCoro::Task<QList<BookModel>> refreshing = refreshBookRights(std::move(books));
    const QList<BookModel> refreshed = co_await std::move(refreshing);

    // Starts as allowed and changes only at the first refusal. A book without rights or without a
    // code does not refuse, so a list of such books passes.
    QString code = QString::fromLatin1(DownloadResult::kAllowedCode);
    for (const BookModel &book : refreshed) {
        const std::optional<QString> bookCode = book.downloadResult ? book.downloadResult->code : std::nullopt;
        if (!bookCode || book.downloadResult->isAllowed())
            continue;
        code = *bookCode;
        break;
    }
    if (code == QLatin1String(DownloadResult::kAllowedCode))
        co_return BookOrderCheckResult::passing();

    // A code without a message of its own gets the default text, while the result still carries
    // the original code.
    const QString message = bookReadMessage(code).value_or(QString::fromUtf8(kDefaultRefusalMessage));
    // The reporter is optional; the refusal is returned with or without it.
    if (CrashLogSender *crashLog = m_container.find<CrashLogSender>()) {
        crashLog->sendCrashLog(firstBookId.value_or(QString()), QString::fromUtf8(kRefusalReportPrefix) + message, code,
                               QString(), QString());
    }
    co_return BookOrderCheckResult::failure(code, message);
}

QCoro::Task<QList<BookModel>> BookPermissionChecker::refreshBookRights(QList<BookModel> books)
{
    if (m_container.read<NetworkStateNotifier>().state() != NetworkState::connected)
        co_return books;

    QStringList ids;
    // A book without an id adds an empty string, so the ids stay in step with the books.
    for (const BookModel &book : books)
        ids.append(book.bookId.value_or(QString()));
    QCoro::Task<QList<BookModel>> fetching = fetchRights(std::move(ids));
    const QList<BookModel> returnedBooks = co_await std::move(fetching);

    for (const BookModel &returned : returnedBooks) {
        for (BookModel &book : books) {
            // Matched by id, not by position, so the answer may be shorter or in another order. A
            // returned book that is not in the list changes nothing, and the list keeps its own
            // order and length.
            if (book.bookId != returned.bookId)
                continue;
            BookChanges changes;
            changes.pageDirection = returned.pageDirection;
            changes.downloadResult = returned.downloadResult;
            book = book.copyWith(changes);
            // The first match takes the change and the search for this returned book ends.
            break;
        }
    }
    co_return books;
}

// The tests run in a fixed order and the first that applies gives the status, so a busy queue
// hides an unregistered device. The episode request is sent only when none of them applies.
QCoro::Task<EpisodeStatusModel> BookPermissionChecker::checkEpisode(bool isDownloadOnly, QString episodeUuid)
{
    if (isBusy(m_container.read<BookDownloadStateNotifier>().downloadState()))
        co_return EpisodeStatusModel::of(EpisodeOpenStatus::downloading);

    QCoro::Task<bool> checking = isDeviceRegistered();
    const bool registered = co_await std::move(checking);
    if (!registered)
        co_return EpisodeStatusModel::of(EpisodeOpenStatus::noSaveDevice);

    // Matters only for a pure download; a stored episode that is to be opened still goes on to the
    // summary request.
    if (isDownloadOnly && isEpisodeDownloaded(episodeUuid))
        co_return EpisodeStatusModel::of(EpisodeOpenStatus::alreadyDownload);

    // Kept outside the handler so that the error can be sorted by type below and still be
    // described in the log at the end.
    std::exception_ptr failure;
    try {
        QCoro::Task<EpisodeModel> asking = getEpisodeSummary(episodeUuid);
        const EpisodeModel episode = co_await std::move(asking);
        co_return EpisodeStatusModel::ok(episode);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const HttpRequestError &error) {
        const QJsonValue body = error.body();
        // A body such as {"errors": {...}} becomes orderCheckFail with those details. A body that
        // is no object, or has no such object in it, ends as noSummary.
        const QJsonValue errors = body.isObject() ? body.toObject().value("errors"_L1) : QJsonValue();
        if (errors.isObject()) {
            // Errors that cannot be parsed must not escape from here; they fall through to
            // noSummary like other failures.
            try {
                co_return EpisodeStatusModel::orderCheckFail(Errors::fromJson(errors.toObject()));
            } catch (const std::exception &e) {
                PagoraLog::debug(u"checkEpisode: unreadable errors: "_s + QString::fromUtf8(e.what()));
            }
        }
    } catch (...) {
    }
    PagoraLog::debug(u"checkEpisode failed: "_s + describeFailure(failure));
    co_return EpisodeStatusModel::of(EpisodeOpenStatus::noSummary);
}

QCoro::Task<EpisodeModel> BookPermissionChecker::getEpisodeSummary(QString episodeUuid)
{
    const LibraryRepository library = libraryRepositoryProvider(m_container);
    // Goes first: if this request fails, the summary is not fetched at all.
    QCoro::Task<EpisodeReadModel> reading = library.postEpisodeRead(episodeUuid);
    const EpisodeReadModel read = co_await std::move(reading);

    QCoro::Task<EpisodeModel> asking = fetchSummary(m_container, episodeUuid);
    EpisodeModel episode = co_await std::move(asking);
    // Written over the summary after it has arrived, so the read state comes from the first
    // answer. readPercent is filled from viewPercent.
    episode.expireAt = read.expireAt;
    episode.readAt = read.readAt;
    episode.expireDDay = read.expireDDay;
    episode.readPercent = read.viewPercent;
    co_return episode;
}

QCoro::Task<EpisodeModel> BookPermissionChecker::fetchSummary(Container &container, QString episodeUuid)
{
    const ContentRepository content = contentRepositoryProvider(container);
    const QString host = configuredHost(container, hostkeys::apisHost);
    QCoro::Task<EpisodeModel> asking = content.getEpisodeSummary(host, episodeUuid);
    EpisodeModel episode = co_await std::move(asking);
    episode.hasSummary = true;
    co_return episode;
}

QCoro::Task<bool> BookPermissionChecker::isDeviceRegistered()
{
    try {
        QCoro::Task<bool> checking = shell::checkDeviceRegistration(m_container);
        co_return co_await std::move(checking);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"e : "_s + QString::fromUtf8(e.what()));
    }
    // Reached only after an exception, so a check that could not be made does not block the
    // member.
    co_return true;
}

bool BookPermissionChecker::isEpisodeDownloaded(const QString &episodeUuid)
{
    try {
        return m_container.read<BookDownloadStateNotifier>().isEpisodeInDatabase(episodeUuid);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"isEpisodeDownloaded: "_s + QString::fromUtf8(e.what()));
        // Counts as not downloaded, so checkEpisode goes on to ask the service.
        return false;
    }
}

} // namespace tindral::library
