/*
 * Describes the content calls as requests and leaves sending and reading to the helpers inherited
 * from RestClient. The three reads name the caller's host on the request and decode into a model;
 * postContentDeep names no host, so it goes to the base URL the client was built with.
 */
#include "service/rest/content_repository.h"

namespace tindral {

QCoro::Task<BookModel> ContentRepository::getBookSummary(const QString &host, const QString &bookSeq) const
{
    return fetch<BookModel>(RestRequest::get("/v3/content/summary/book/{}/", bookSeq).host(host).session());
}

QCoro::Task<EpisodeModel> ContentRepository::getEpisodeSummary(const QString &host, const QString &episodeUuid) const
{
    return fetch<EpisodeModel>(
        RestRequest::get("/contents/content/summary/episode/{}/", episodeUuid).host(host).session());
}

QCoro::Task<BookEpisodeListModel> ContentRepository::getEpisodes(const QString &host, const QString &bookId,
                                                                 const QString &ordering, qint64 page,
                                                                 qint64 size) const
{
    // The reply must be a JSON object that holds the list; a bare array fails with RestReplyError.
    return fetch<BookEpisodeListModel>(RestRequest::get("/contents/content/{}/episodes/", bookId)
                                           .host(host)
                                           .query(QStringLiteral("page"), page)
                                           .query(QStringLiteral("size"), size)
                                           .query(QStringLiteral("ordering"), ordering)
                                           .session());
}

QCoro::Task<QJsonValue> ContentRepository::postContentDeep(const QJsonObject &body) const
{
    // An empty reply is no failure here, so callers must check the value's shape themselves.
    return fetchUntyped(RestRequest::post("/v3/content/deep").json(body).secretBody().session(false));
}

} // namespace tindral
