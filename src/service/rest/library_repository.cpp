/*
 * Builds the library requests and picks for each the helper that fits its reply: a plain model, a
 * list, or a wrapper whose content needs a reader of its own. The methods are not coroutines; each
 * returns the task its helper made, so errors in sending or decoding surface when the caller
 * awaits it.
 */
#include "service/rest/library_repository.h"

namespace tindral {
namespace {

QList<BookModel> readBooks(const QJsonValue &content)
{
    QList<BookModel> books;
    if (!content.isArray())
        return books;
    const QJsonArray array = content.toArray();
    books.reserve(array.size());
    // The service's order is kept. An element that is not an object fails the whole read instead
    // of being skipped, so a returned list is never partial.
    for (const QJsonValue &element : array)
        books.append(BookModel::fromJson(json::objectElement(element)));
    return books;
}

} // namespace

QCoro::Task<LibraryInfoModel> LibraryRepository::getLibraryInfo(const QString &librarySeq) const
{
    return fetch<LibraryInfoModel>(
        RestRequest::get("/v3/library/info/").query(QStringLiteral("library_seq"), librarySeq).session());
}

QCoro::Task<BaseLibraryModel<LastReadModel>> LibraryRepository::getLastReadBook() const
{
    return fetch<BaseLibraryModel<LastReadModel>>(
        RestRequest::get("/v3/library/bookread/last_readed/").session(), [](const QJsonObject &object) {
            // The wrapper's fromJson takes a second reader for its content, which the one-argument
            // fetch cannot supply, hence the lambda.
            return BaseLibraryModel<LastReadModel>::fromJson(object, &restdetail::contentOf<LastReadModel>);
        });
}

QCoro::Task<LibraryBookShelfModel> LibraryRepository::postLibraryBooks(const LibraryBookBody &body,
                                                                       std::shared_ptr<CancelToken> cancel) const
{
    // The token moves into the request, which fetch copies into the running task, so the task and
    // the caller share one token.
    return fetch<LibraryBookShelfModel>(
        RestRequest::post("/v3/library/books/").json(body.toJson()).session().cancelToken(std::move(cancel)));
}

QCoro::Task<BaseLibraryModel<QList<BookModel>>> LibraryRepository::postBookRead(bool isUpdateReadAt,
                                                                                const LibraryBookBody &body) const
{
    // The flag travels in the query and the book selection in the JSON body. readBooks is the
    // content reader, so content of another type does not fail the call.
    return fetch<BaseLibraryModel<QList<BookModel>>>(
        RestRequest::post("/v3/library/bookread/")
            .query(QStringLiteral("is_update_read_at"), isUpdateReadAt)
            .json(body.toJson())
            .session(),
        [](const QJsonObject &object) { return BaseLibraryModel<QList<BookModel>>::fromJson(object, &readBooks); });
}

QCoro::Task<EpisodeReadModel> LibraryRepository::postEpisodeRead(const QString &episodeUuid) const
{
    return fetch<EpisodeReadModel>(RestRequest::post("/v3/library/bookread/episode/")
                                       .json(QJsonObject{{QStringLiteral("episode_uuid"), episodeUuid}})
                                       .session());
}

QCoro::Task<QList<EpisodeReadModel>> LibraryRepository::postEpisodeReadAll(const QString &bookId) const
{
    // An empty array gives an empty list, but an empty body, or one element that is not an object,
    // throws RestReplyError.
    return fetchList<EpisodeReadModel>(RestRequest::post("/contents/library/bookread/episode/all/")
                                           .json(QJsonObject{{QStringLiteral("book_id"), bookId}})
                                           .session());
}

QCoro::Task<LibraryBooksSeries> LibraryRepository::getBookSeries(const QString &bookSeq) const
{
    return fetch<LibraryBooksSeries>(RestRequest::get("/v3/library/books/series/{}/", bookSeq).session());
}

QCoro::Task<EpisodeReadingModel> LibraryRepository::getReadingEpisodes() const
{
    return fetch<EpisodeReadingModel>(RestRequest::get("/contents/library/bookread/episode/reading/").session());
}

QCoro::Task<BaseMessageModel> LibraryRepository::getReadingBooks() const
{
    return fetch<BaseMessageModel>(RestRequest::get("/v3/library/bookread/reading/").session());
}

} // namespace tindral
