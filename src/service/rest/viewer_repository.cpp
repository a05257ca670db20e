/*
 * Maps each viewer operation to one HTTP route and one reply type. A method builds a RestRequest
 * with its path arguments, query and body, then hands it to a fetch helper of RestClient, whose
 * choice fixes how the reply is decoded: as a model, an optional model, a list, a wrapped response
 * or nothing. None of the methods is a coroutine itself; they return the helper's task, and the
 * reference parameters are read while the request is built, before the method returns. Path
 * placeholders are filled by position, so argument order must follow the route.
 */
#include "service/rest/viewer_repository.h"

namespace tindral {
namespace {

const QString kSyncTime = QStringLiteral("sync_time");

// Decoder for the paged reads, passed by address to fetch in place of its default decoding. The
// entry type is the template argument, so bookmarks and highlights share it.
template<class T>
BaseListModel<T> readPage(const QJsonObject &object)
{
    return BaseListModel<T>::fromJson(object, &restdetail::contentOf<T>);
}

// Keeps the list's order, and an empty list stays empty, which RestRequest::json then sends as
// "[]". The elements are OrderedObject so that the key order of each model's writer survives.
template<class M>
QList<json::OrderedObject> writeAll(const QList<M> &models)
{
    QList<json::OrderedObject> written;
    written.reserve(models.size());
    for (const M &model : models)
        written.append(model.toJson());
    return written;
}

// Both log routes put the content type first, then the mode, then the id, while the parameters
// here start with the id. For type "book", mode "open" and id "42", the pattern
// "/v3/viewer/log/{}/{}/{}" becomes "/v3/viewer/log/book/open/42". The three are all QString, so a
// swap compiles and only the path shows it.
RestRequest logRequest(const char *pattern, const std::optional<ViewerLogModel> &body, const QString &contentId,
                       const QString &contentType, const QString &mode)
{
    RestRequest request = RestRequest::post(pattern, contentType, mode, contentId);
    // The else branch sets an explicit empty object; without it the request would keep its default
    // HttpBody.
    if (body)
        request.json(body->toJson());
    else
        request.json(QJsonObject{});
    return request.session();
}

} // namespace

QCoro::Task<BaseResponseModel<ViewerModel>> ViewerRepository::getViewer(const QString &host, const QString &bookId,
                                                                        qint64 syncTime) const
{
    // host() replaces the client's base host for this call alone. syncTime is a qint64 here and
    // goes out as decimal digits.
    return fetchResponse<ViewerModel>(
        RestRequest::get("/v3/viewer/{}", bookId).host(host).query(kSyncTime, syncTime).session());
}

QCoro::Task<BaseResponseModel<ViewerModel>> ViewerRepository::postViewer(const QString &host, const ViewerModel &body,
                                                                         const QString &bookId) const
{
    return fetchResponse<ViewerModel>(
        RestRequest::post("/v3/viewer/{}", bookId).host(host).json(body.toJson()).session());
}

QCoro::Task<BaseResponseModel<ViewerHistoryModel>> ViewerRepository::getViewerHistory(const QString &host,
                                                                                      const QString &bookId) const
{
    return fetchResponse<ViewerHistoryModel>(RestRequest::get("/v3/viewer/history/{}", bookId).host(host).session());
}

QCoro::Task<BaseResponseModel<QJsonValue>>
ViewerRepository::postViewerHistory(const QString &host, const QJsonObject &body, const QString &bookId) const
{
    // The decoder is given explicitly because the payload has no model: the inner lambda returns
    // the data value untouched, while the outer one still unwraps the response around it.
    return fetch<BaseResponseModel<QJsonValue>>(
        RestRequest::post("/v3/viewer/history/{}", bookId).host(host).json(body).session(),
        [](const QJsonObject &object) {
            return BaseResponseModel<QJsonValue>::fromJson(object, [](const QJsonValue &data) { return data; });
        });
}

QCoro::Task<ViewerPdfSavingNoteModel> ViewerRepository::getPdfSavingNote(const QString &bookId, qint64 updated) const
{
    return fetch<ViewerPdfSavingNoteModel>(
        RestRequest::get("/v3/viewer/pdf/savingnote/{}/", bookId).query(QStringLiteral("updated"), updated).session());
}

QCoro::Task<std::optional<ViewerPdfBookmarkModel>>
ViewerRepository::postPdfBookmark(const ViewerPdfBookmarkModel &body) const
{
    return fetchOptional<ViewerPdfBookmarkModel>(
        RestRequest::post("/v3/viewer/pdf/bookmark/").json(body.toJson()).session());
}

QCoro::Task<ViewerPdfLastPageModel> ViewerRepository::postPdfLastPage(const ViewerPdfLastPageModel &body) const
{
    return fetch<ViewerPdfLastPageModel>(RestRequest::post("/v3/viewer/pdf/last_page/").json(body.toJson()).session());
}

QCoro::Task<EpisodeHistoryModel> ViewerRepository::getEpisodeHistory(const QString &episodeUuid,
                                                                     const QString &syncTime) const
{
    // syncTime is text here, unlike in getViewer, and is percent-encoded by the request: "+09:00"
    // would go out as "%2B09%3A00". An empty string is still sent, as "sync_time=", because only
    // an absent optional drops a query entry.
    return fetch<EpisodeHistoryModel>(
        RestRequest::get("/contents/viewer/episode/history/{}/", episodeUuid).query(kSyncTime, syncTime).session());
}

QCoro::Task<BaseListModel<EpisodeBookmarkModel>> ViewerRepository::getEpisodeBookmarks(const QString &episodeUuid,
                                                                                       qint64 limit, qint64 offset,
                                                                                       const QString &syncTime) const
{
    // limit and offset go out as given, and one call fetches one page, so reading on means calling
    // again with a larger offset.
    return fetch<BaseListModel<EpisodeBookmarkModel>>(
        RestRequest::get("/contents/viewer/episode/bookmark/{}/", episodeUuid)
            .query(kSyncTime, syncTime)
            .query(QStringLiteral("limit"), limit)
            .query(QStringLiteral("offset"), offset)
            .session(),
        &readPage<EpisodeBookmarkModel>);
}

QCoro::Task<BaseListModel<EpisodeHighlightModel>> ViewerRepository::getEpisodeHighlights(const QString &episodeUuid,
                                                                                         qint64 limit, qint64 offset,
                                                                                         const QString &syncTime) const
{
    return fetch<BaseListModel<EpisodeHighlightModel>>(
        RestRequest::get("/contents/viewer/episode/highlight/{}/", episodeUuid)
            .query(kSyncTime, syncTime)
            .query(QStringLiteral("limit"), limit)
            .query(QStringLiteral("offset"), offset)
            .session(),
        &readPage<EpisodeHighlightModel>);
}

QCoro::Task<EpisodeHistoryModel> ViewerRepository::postEpisodeHistory(const EpisodeHistoryModel &body) const
{
    return fetch<EpisodeHistoryModel>(
        RestRequest::post("/contents/viewer/episode/history/").json(body.toJson()).session());
}

QCoro::Task<EpisodeBookmarkModel> ViewerRepository::postEpisodeBookmark(const EpisodeBookmarkModel &body) const
{
    return fetch<EpisodeBookmarkModel>(
        RestRequest::post("/contents/viewer/episode/bookmark/").json(body.toJson()).session());
}

QCoro::Task<EpisodeHighlightModel> ViewerRepository::postEpisodeHighlight(const EpisodeHighlightModel &body) const
{
    return fetch<EpisodeHighlightModel>(
        RestRequest::post("/contents/viewer/episode/highlight/").json(body.toJson()).session());
}

QCoro::Task<QList<EpisodeBookmarkModel>>
ViewerRepository::postEpisodeBookmarksBulk(const QList<EpisodeBookmarkModel> &bookmarks) const
{
    return fetchList<EpisodeBookmarkModel>(
        RestRequest::post("/contents/viewer/episode/bookmark/bulk-create/").json(writeAll(bookmarks)).session());
}

QCoro::Task<QList<EpisodeHighlightModel>>
ViewerRepository::postEpisodeHighlightsBulk(const QList<EpisodeHighlightModel> &highlights) const
{
    return fetchList<EpisodeHighlightModel>(
        RestRequest::post("/contents/viewer/episode/highlight/bulk-create/").json(writeAll(highlights)).session());
}

QCoro::Task<ViewerDownloadModel> ViewerRepository::getBookDownload(const QString &bookId,
                                                                   std::shared_ptr<CancelToken> cancel) const
{
    // cancel is a by-value parameter, so it can be moved into the request. With the default
    // argument it is null, and the request then carries no token.
    return fetch<ViewerDownloadModel>(
        RestRequest::get("/v3/viewer/download/{}/", bookId).session().cancelToken(std::move(cancel)));
}

QCoro::Task<ViewerDownloadModel> ViewerRepository::getEpisodeDownload(const QString &episodeId,
                                                                      std::shared_ptr<CancelToken> cancel) const
{
    return fetch<ViewerDownloadModel>(
        RestRequest::get("/v3/viewer/episode/down-pc/{}/", episodeId).session().cancelToken(std::move(cancel)));
}

QCoro::Task<std::optional<ViewerNextModel>> ViewerRepository::getViewerNext(const QString &bookId) const
{
    return fetchOptional<ViewerNextModel>(RestRequest::get("/v3/viewer/next/{}/", bookId).session());
}

QCoro::Task<std::optional<EpisodeNextModel>> ViewerRepository::getEpisodeNext(const QString &episodeUuid) const
{
    return fetchOptional<EpisodeNextModel>(
        RestRequest::get("/contents/viewer/episode/next/{}/", episodeUuid).session());
}

QCoro::Task<ViewerTransactionModel> ViewerRepository::getViewerTransaction(const QString &bookId,
                                                                           const QString &kind) const
{
    // The path takes kind before bookId, the reverse of the parameter order: "book" and "42" give
    // "/v3/viewer/transaction/book/42/".
    return fetch<ViewerTransactionModel>(RestRequest::get("/v3/viewer/transaction/{}/{}/", kind, bookId).session());
}

QCoro::Task<ViewerLogModel> ViewerRepository::postViewerLog(const std::optional<ViewerLogModel> &body,
                                                            const QString &contentId, const QString &contentType,
                                                            const QString &mode) const
{
    return fetch<ViewerLogModel>(logRequest("/v3/viewer/log/{}/{}/{}", body, contentId, contentType, mode));
}

QCoro::Task<ViewerLogModel> ViewerRepository::postViewerLogBackground(const std::optional<ViewerLogModel> &body,
                                                                      const QString &contentId,
                                                                      const QString &contentType,
                                                                      const QString &mode) const
{
    // Shares logRequest with postViewerLog, so both send the same body and path order; only the
    // pattern differs, with "background/" after the id.
    return fetch<ViewerLogModel>(logRequest("/v3/viewer/log/{}/{}/{}/background/", body, contentId, contentType, mode));
}

QCoro::Task<void> ViewerRepository::postViewerPcLog(const ViewerPCLogModel &body, const QString &bookId,
                                                    const QString &mode) const
{
    // Here the id comes before the mode, the reverse of the log routes above: "42" and "open" give
    // "/v3/viewer/pc/42/open/".
    return fetchNothing(RestRequest::post("/v3/viewer/pc/{}/{}/", bookId, mode).json(body.toJson()).session());
}

QCoro::Task<ViewerReadingBookLogModel> ViewerRepository::postReadingBookLog(const ViewerPCLogModel &body) const
{
    // Takes the same body type as postViewerPcLog, but has no path arguments and decodes the
    // reply.
    return fetch<ViewerReadingBookLogModel>(
        RestRequest::post("/v3/viewer/readingbooklog/").json(body.toJson()).session());
}

} // namespace tindral
