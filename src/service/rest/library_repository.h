#pragma once

#include "service/http/service_hosts.h"
#include "service/models/book/book_model.h"
#include "service/models/book/last_read_model.h"
#include "service/models/book/series_models.h"
#include "service/models/episode/episode_read_models.h"
#include "service/models/member/library_models.h"
#include "service/rest/rest_client.h"

#include <QList>
#include <QString>

namespace tindral {

// The member's library. Every call carries the session marker.
class LibraryRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container)
    {
        return configuredHost(container, hostkeys::apisHost);
    }

    [[nodiscard]] QCoro::Task<LibraryInfoModel> getLibraryInfo(const QString &librarySeq) const;
    [[nodiscard]] QCoro::Task<BaseLibraryModel<LastReadModel>> getLastReadBook() const;
    // A download's call carries its cancel token, so that a stop ends it at once.
    [[nodiscard]] QCoro::Task<LibraryBookShelfModel> postLibraryBooks(const LibraryBookBody &body,
                                                                      std::shared_ptr<CancelToken> cancel = {}) const;
    // Every caller passes true. The content is the list of books when the service sends one,
    // an empty list when it sends something else, none when it sends nothing.
    [[nodiscard]] QCoro::Task<BaseLibraryModel<QList<BookModel>>> postBookRead(bool isUpdateReadAt,
                                                                               const LibraryBookBody &body) const;
    [[nodiscard]] QCoro::Task<EpisodeReadModel> postEpisodeRead(const QString &episodeUuid) const;
    // The reply is a JSON array, one element per episode.
    [[nodiscard]] QCoro::Task<QList<EpisodeReadModel>> postEpisodeReadAll(const QString &bookId) const;
    [[nodiscard]] QCoro::Task<LibraryBooksSeries> getBookSeries(const QString &bookSeq) const;
    [[nodiscard]] QCoro::Task<EpisodeReadingModel> getReadingEpisodes() const;
    [[nodiscard]] QCoro::Task<BaseMessageModel> getReadingBooks() const;
};

[[nodiscard]] inline LibraryRepository libraryRepositoryProvider(Container &container)
{
    return makeRepository<LibraryRepository>(container);
}

} // namespace tindral
