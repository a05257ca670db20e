#pragma once

#include "service/http/service_hosts.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/models/episode/episode_read_models.h"
#include "service/rest/rest_client.h"

#include <QJsonObject>
#include <QString>

namespace tindral {

// The service's description of books and episodes, and the deep-link values of the sign-on
// redirect.
class ContentRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container) { return configuredHost(container, hostkeys::apiHost); }

    // The three reads take a full host: the callers pass the second API host.
    [[nodiscard]] QCoro::Task<BookModel> getBookSummary(const QString &host, const QString &bookSeq) const;
    [[nodiscard]] QCoro::Task<EpisodeModel> getEpisodeSummary(const QString &host, const QString &episodeUuid) const;
    // The query goes out as page, size, ordering.
    [[nodiscard]] QCoro::Task<BookEpisodeListModel>
    getEpisodes(const QString &host, const QString &bookId, const QString &ordering, qint64 page, qint64 size) const;
    // Needs no session: the marker is "false". The body holds a sign-on address and the key
    // that redeems it, so a failure's log line does not show it.
    [[nodiscard]] QCoro::Task<QJsonValue> postContentDeep(const QJsonObject &body) const;
};

[[nodiscard]] inline ContentRepository contentRepositoryProvider(Container &container)
{
    return makeRepository<ContentRepository>(container);
}

} // namespace tindral
