#pragma once

// Whether the member may have a book or an episode now, asked before anything is downloaded or
// opened. It decides no dialog: the open-book flows turn its answers into notices and downloads.

#include "service/container/container.h"
#include "service/models/book/book_model.h"
#include "service/models/book/series_models.h"
#include "service/models/episode/episode_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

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
    [[nodiscard]] bool isEpisodeDownloaded(const QString &episodeUuid);

private:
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
