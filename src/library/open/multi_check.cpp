// The rights check of several items at once, before a batch is queued: which of the requested
// books, all-episodes entries and episodes may be downloaded, and how many were left out and why.

#include "library/open/book_permission_checker.h"

#include "library/download/download_failure.h"
#include "service/http/http_types.h"
#include "service/log/pagora_log.h"
#include "service/models/member/library_models.h"
#include "service/rest/library_repository.h"
#include "storage/state/database_state_notifier.h"

#include <QSet>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// The seriesType that makes checkBook list the volumes instead of taking the book itself.
constexpr qint64 kSeriesType = 1;

// An absent code equals neither text, so a book without a rights answer is not taken for an adult
// refusal.
bool isAdultCode(const std::optional<QString> &code) { return code == "-43"_L1 || code == "-44"_L1; }

std::optional<QString> rightsCode(const BookModel &book)
{
    // A missing downloadResult and a result without a code both give nullopt, which checkBook
    // counts as refused because it differs from the allowed code.
    return book.downloadResult ? book.downloadResult->code : std::nullopt;
}

// isEpisode stands for an entry that asks for the whole episode list of a book; a single episode
// is recognised by its episodeUuid.
bool isAllEpisodes(const DownloadBookModel &item) { return item.isEpisode.value_or(false); }
bool isPlainBook(const DownloadBookModel &item) { return !item.episodeUuid && !isAllEpisodes(item); }

// A failed request of the service as a count; anything else counts as one refused item.
MultiCheckModel fromFailure(const std::exception_ptr &failure)
{
    // Rethrowing is how a stored exception is sorted by type. The inner try keeps an error body
    // that cannot be read from escaping: it falls through to the single refusal at the end, like a
    // failure of another type.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpRequestError &error) {
        const std::optional<QByteArray> body
            = error.response() ? std::optional<QByteArray>(error.response()->rawBody) : std::nullopt;
        try {
            return MultiCheckModel::fromRequestError(body);
        } catch (const std::exception &e) {
            PagoraLog::debug(u"unreadable error body: "_s + QString::fromUtf8(e.what()));
        }
    } catch (...) {
    }
    PagoraLog::debug(u"multi check: "_s + describeFailure(failure));
    return MultiCheckModel::create(false, 1);
}

} // namespace

QStringList BookPermissionChecker::plainBookIds(const QList<Item> &items)
{
    // Null items, single episodes and all-episodes entries are passed over, since checkItem does
    // not look those up in the refreshed rights.
    QStringList ids;
    for (const Item &item : items) {
        if (item && isPlainBook(*item))
            ids.append(item->bookId.value_or(QString()));
    }
    return ids;
}

bool BookPermissionChecker::isBookStored(const QString &bookId)
{
    return m_container.read<storage::DatabaseStateNotifier>().getBook(bookId).has_value();
}

QCoro::Task<MultiCheckModel> BookPermissionChecker::multiCheck(QList<Item> items)
{
    // The rights of the plain books are fetched in one request before the walk, so checkItem can
    // look them up without asking again. An exception from this request is not caught here and
    // reaches the caller.
    QCoro::Task<QList<BookModel>> fetching = fetchRights(plainBookIds(items));
    QList<BookModel> refreshed = co_await std::move(fetching);
    QCoro::Task<MultiCheckModel> checking = checkItems(std::move(refreshed), std::move(items));
    co_return co_await std::move(checking);
}

QCoro::Task<MultiCheckModel> BookPermissionChecker::checkItems(QList<BookModel> refreshed, QList<Item> items)
{
    MultiCheckModel result;
    // A book asked for alone and again through its series is one download: the queue merges
    // the two, so both must not be counted (nor take two places under the limit).
    QSet<QString> seen;
    qsizetype next = 0;
    for (; next < items.size(); ++next) {
        // The limit is tested before an item is checked, not while its answer is added. A series
        // or an episode list can therefore carry the result past kMaxItems, and the cut after the
        // walk deals with that.
        if (result.books.size() >= MultiCheckModel::kMaxItems)
            break;
        const Item &item = items.at(next);
        // An entry without an item or a bookId adds to no count. This holds for single episodes
        // too: they need a bookId to be checked at all.
        if (!item || !item->bookId)
            continue;
        QCoro::Task<MultiCheckModel> checking = checkItem(refreshed, item);
        const MultiCheckModel answer = co_await std::move(checking);
        // One adult refusal ends the whole check: the books and counts collected so far are
        // dropped and the caller gets this answer alone.
        if (answer.isAdultError)
            co_return answer;
        for (const Item &collected : answer.books) {
            // The prefix keeps episode and book ids apart, so an episode and a book with the same
            // id text are not taken for duplicates.
            const QString key = collected->episodeUuid ? u"episode:"_s + *collected->episodeUuid
                                                       : u"book:"_s + collected->bookId.value_or(QString());
            if (seen.contains(key))
                continue;
            seen.insert(key);
            result.books.append(collected);
        }
        result.saveCount += answer.saveCount;
        result.orderFailCount += answer.orderFailCount;
    }

    // A full list stops the walk; the entries it never reached are left out as surely as the
    // items cut from a list that ran past the limit, and the member is told about both.
    for (; next < items.size(); ++next) {
        // The test matches the one in the walk, so entries that would have been skipped there are
        // not reported as left out. A series or all-episodes entry counts as one here, because its
        // contents were never listed.
        if (items.at(next) && items.at(next)->bookId)
            ++result.leftOutCount;
    }
    // With a limit of 10, for example, 8 collected books and a series of 5 new volumes make 13:
    // leftOutCount grows by 3 and the last 3 are cut off.
    if (result.books.size() > MultiCheckModel::kMaxItems) {
        result.leftOutCount += result.books.size() - MultiCheckModel::kMaxItems;
        result.books.resize(MultiCheckModel::kMaxItems);
    }
    result.isOverLimit = result.leftOutCount > 0;
    co_return result;
}

QCoro::Task<MultiCheckModel> BookPermissionChecker::checkItem(QList<BookModel> refreshed, Item item)
{
    // The item must not be null; checkItems sees to that. The all-episodes test comes first, so
    // such an entry is expanded even if it also carries an episodeUuid.
    if (isAllEpisodes(*item)) {
        QCoro::Task<MultiCheckModel> checking = checkAllEpisodes(item->bookId.value_or(QString()));
        co_return co_await std::move(checking);
    }
    if (item->episodeUuid) {
        QCoro::Task<MultiCheckModel> checking = checkEpisodeItem(item);
        co_return co_await std::move(checking);
    }
    const auto found = std::find_if(refreshed.cbegin(), refreshed.cend(),
                                    [&](const BookModel &book) { return book.bookId == item->bookId; });
    // A plain book that the rights answer does not mention is counted as refused.
    if (found == refreshed.cend())
        co_return MultiCheckModel::create(false, 1);
    QCoro::Task<MultiCheckModel> checking = checkBook(*found);
    co_return co_await std::move(checking);
}

QCoro::Task<MultiCheckModel> BookPermissionChecker::checkBook(BookModel book)
{
    if (!book.bookId)
        co_return MultiCheckModel::create(false, 1);
    const std::optional<QString> code = rightsCode(book);
    // The adult codes have to be tested first, since they also differ from the allowed code and
    // would otherwise end as one ordinary refusal.
    if (isAdultCode(code))
        co_return MultiCheckModel::create(true);
    if (code != QLatin1String(DownloadResult::kAllowedCode))
        co_return MultiCheckModel::create(false, 1);

    // A book without a seriesType goes this way too. If it is stored it adds to saveCount and is
    // not queued again.
    if (book.seriesType != kSeriesType) {
        if (isBookStored(*book.bookId))
            co_return MultiCheckModel::create(false, 0, 1);
        MultiCheckModel single;
        single.books.append(std::make_shared<BookModel>(std::move(book)));
        co_return single;
    }

    // Only the ids of the listing are used; the volumes themselves come from fetchRights, which
    // brings their codes. If the listing fails it is empty, no second request is made, and the
    // result has neither books nor counts.
    QCoro::Task<QList<BookModel>> listing = getSeriesBooks(*book.bookId);
    const QList<BookModel> volumes = co_await std::move(listing);
    QStringList ids;
    for (const BookModel &volume : volumes)
        ids.append(volume.bookId.value_or(QString()));
    QCoro::Task<QList<BookModel>> fetching = fetchRights(ids);
    const QList<BookModel> refreshed = co_await std::move(fetching);

    MultiCheckModel result;
    // Of five volumes with two stored, two allowed and one refused, the result holds two books, a
    // saveCount of 2 and an orderFailCount of 1.
    for (const BookModel &volume : refreshed) {
        if (!volume.bookId)
            continue;
        // Stored counts before the rights: the member already has it, whatever it says now.
        if (isBookStored(*volume.bookId)) {
            ++result.saveCount;
            continue;
        }
        const std::optional<QString> volumeCode = rightsCode(volume);
        // An adult volume that is not stored discards the whole series, and through checkItems the
        // whole batch.
        if (isAdultCode(volumeCode))
            co_return MultiCheckModel::create(true);
        if (volumeCode == QLatin1String(DownloadResult::kAllowedCode))
            result.books.append(std::make_shared<BookModel>(volume));
        else
            ++result.orderFailCount;
    }
    co_return result;
}

QCoro::Task<MultiCheckModel> BookPermissionChecker::checkEpisodeItem(Item item)
{
    const QString uuid = item->episodeUuid.value_or(QString());
    // A downloaded episode is answered from local state, without a request to the service.
    if (isEpisodeDownloaded(uuid))
        co_return MultiCheckModel::create(false, 0, 1);
    std::exception_ptr failure;
    try {
        QCoro::Task<EpisodeModel> asking = getEpisodeSummary(uuid);
        // No rights code is read for an episode: a summary that arrives without an exception is
        // taken as permission, and a refusal comes as an exception for fromFailure.
        EpisodeModel episode = co_await std::move(asking);
        MultiCheckModel result;
        result.books.append(std::make_shared<EpisodeModel>(std::move(episode)));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return fromFailure(failure);
}

QCoro::Task<MultiCheckModel> BookPermissionChecker::checkAllEpisodes(QString bookId)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<BookModel>> fetching = fetchBookRights(bookId);
        const std::optional<BookModel> book = co_await std::move(fetching);
        // The book is needed below to build an EpisodeModel from each listed entry, so without it
        // the request counts as one refusal.
        if (!book)
            co_return MultiCheckModel::create(false, 1);

        const LibraryRepository library = libraryRepositoryProvider(m_container);
        QCoro::Task<QList<EpisodeReadModel>> listing = library.postEpisodeReadAll(bookId);
        const QList<EpisodeReadModel> episodes = co_await std::move(listing);
        if (episodes.isEmpty())
            co_return MultiCheckModel::create(false, 1);

        MultiCheckModel result;
        for (const EpisodeReadModel &read : episodes) {
            // Without a uuid the entry can neither be looked up among the downloads nor fetched,
            // so it counts as refused.
            if (!read.episodeUuid) {
                ++result.orderFailCount;
                continue;
            }
            if (isEpisodeDownloaded(*read.episodeUuid)) {
                ++result.saveCount;
                continue;
            }
            result.books.append(std::make_shared<EpisodeModel>(EpisodeModel::fromEpisodeRead(read, *book)));
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return fromFailure(failure);
}

QCoro::Task<std::optional<BookModel>> BookPermissionChecker::fetchBookRights(QString bookId)
{
    try {
        QCoro::Task<QList<BookModel>> fetching = fetchRights({bookId});
        const QList<BookModel> books = co_await std::move(fetching);
        // An empty answer and a caught exception both give nullopt, so checkAllEpisodes cannot
        // tell them apart and counts one refusal for either.
        if (books.isEmpty())
            co_return std::nullopt;
        co_return books.first();
    } catch (const std::exception &e) {
        PagoraLog::debug(u"fetchBookRights: "_s + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<BookModel>> BookPermissionChecker::fetchRights(QStringList bookIds)
{
    // No ids means no request, which covers a batch made of episodes alone and a series whose
    // listing is empty.
    if (bookIds.isEmpty())
        co_return QList<BookModel>();
    LibraryBookBody body;
    body.books = std::move(bookIds);
    body.certificate = true;
    const LibraryRepository library = libraryRepositoryProvider(m_container);
    QCoro::Task<BaseLibraryModel<QList<BookModel>>> asking = library.postBookRead(true, body);
    const BaseLibraryModel<QList<BookModel>> reply = co_await std::move(asking);
    // A reply without contentInfo becomes an empty list, and the books asked for then count as
    // refused in checkItem.
    co_return reply.contentInfo.value_or(QList<BookModel>());
}

QCoro::Task<QList<BookModel>> BookPermissionChecker::getSeriesBooks(QString bookId)
{
    try {
        const LibraryRepository library = libraryRepositoryProvider(m_container);
        QCoro::Task<LibraryBooksSeries> asking = library.getBookSeries(bookId);
        const LibraryBooksSeries series = co_await std::move(asking);
        co_return series.seriesList.value_or(QList<BookModel>());
    } catch (const std::exception &e) {
        PagoraLog::debug(u"Error: "_s + QString::fromUtf8(e.what()) + u"\nStack: "_s);
    }
    // A failed listing looks like a series without volumes, so checkBook goes on instead of
    // passing the error up.
    co_return QList<BookModel>();
}

} // namespace tindral::library
