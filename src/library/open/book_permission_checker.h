#pragma once

// Whether the member may have a book or an episode now, asked before anything is downloaded or
// opened. It decides no dialog: the open-book flows turn its answers into notices and downloads.

#include "service/container/container.h"
#include "service/models/book/book_model.h"
#include "service/models/book/download_book_model.h"
#include "service/models/book/series_models.h"
#include "service/models/episode/episode_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <QStringList>

#include <memory>
#include <optional>

namespace tindral::library {

class BookPermissionChecker final
{
public:
    static constexpr auto kDefaultRefusalMessage = "이 책은 출판사의 요청으로 서비스가 종료 되었습니다";
    static constexpr auto kRefusalReportPrefix = "[checkOrder] Code is not 00. This book is not readable : ";

    explicit BookPermissionChecker(Container &container)
        : m_container(container)
    {
    }

    // Offline every book is readable. Otherwise the first refusal code of the refreshed list
    // decides, reported as a crash log under the list's first book. A failed refresh throws.
    QCoro::Task<BookOrderCheckResult> checkOrder(QList<BookModel> books);
    // Each book's page direction and rights replaced by the service's, where it has them.
    // Offline the list comes back as it is. A failed request throws.
    QCoro::Task<QList<BookModel>> refreshBookRights(QList<BookModel> books);
    // Never throws: every failure maps to a status.
    QCoro::Task<EpisodeStatusModel> checkEpisode(bool isDownloadOnly, QString episodeUuid);
    // The episode with the member's read state copied in. Throws the request's error.
    QCoro::Task<EpisodeModel> getEpisodeSummary(QString episodeUuid);
    // The content summary alone, marked hasSummary. Throws the request's error.
    static QCoro::Task<EpisodeModel> fetchSummary(Container &container, QString episodeUuid);
    [[nodiscard]] bool isEpisodeDownloaded(const QString &episodeUuid);
    // The device rule; an error of the check counts as registered (logged).
    QCoro::Task<bool> isDeviceRegistered();

    // --- Several items at once ---

    using Item = std::shared_ptr<DownloadBookModel>;

    // What may be queued of the requested items (plain books, all-episodes entries, episodes),
    // at most MultiCheckModel::kMaxItems. Whatever the limit leaves out, unchecked entries and
    // items cut alike, is counted in leftOutCount and sets overLimit. An adult refusal anywhere
    // wins: its answer is empty. The rights of the plain books and of a series' volumes are
    // fetched without catching: a failed request throws.
    QCoro::Task<MultiCheckModel> multiCheck(QList<Item> items);
    QCoro::Task<MultiCheckModel> checkItems(QList<BookModel> refreshed, QList<Item> items);
    QCoro::Task<MultiCheckModel> checkItem(QList<BookModel> refreshed, Item item);
    QCoro::Task<MultiCheckModel> checkBook(BookModel book);
    // Never throws.
    QCoro::Task<MultiCheckModel> checkEpisodeItem(Item item);
    // Never throws.
    QCoro::Task<MultiCheckModel> checkAllEpisodes(QString bookId);
    // The book as the service returns its rights; none (logged) when the request fails.
    QCoro::Task<std::optional<BookModel>> fetchBookRights(QString bookId);
    // No request for no ids. Throws the request's error.
    QCoro::Task<QList<BookModel>> fetchRights(QStringList bookIds);
    // The volumes of a series; empty (logged) when the request fails.
    QCoro::Task<QList<BookModel>> getSeriesBooks(QString bookId);
    // The ids of the plain books ("" for a book without one), in order.
    [[nodiscard]] static QStringList plainBookIds(const QList<Item> &items);

private:
    [[nodiscard]] bool isBookStored(const QString &bookId);

    Container &m_container;
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::BookPermissionChecker>
{
    static std::unique_ptr<library::BookPermissionChecker> create(Container &container)
    {
        return std::make_unique<library::BookPermissionChecker>(container);
    }
};
} // namespace tindral
