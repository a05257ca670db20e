#pragma once

#include "service/http/service_hosts.h"
#include "service/models/episode/episode_annotation_models.h"
#include "service/models/episode/episode_model.h"
#include "service/models/viewer/pdf_viewer_models.h"
#include "service/models/viewer/viewer_annotation_models.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/models/viewer/viewer_setting_model.h"
#include "service/rest/rest_client.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral {

// The viewer's reading data, downloads and logs. Every call carries the session marker.
class ViewerRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container)
    {
        return configuredHost(container, hostkeys::apisHost);
    }

    // Book-level reading data. `host` is a full host: the viewer passes the first API host.
    [[nodiscard]] QCoro::Task<BaseResponseModel<ViewerModel>> getViewer(const QString &host, const QString &bookId,
                                                                        qint64 syncTime) const;
    [[nodiscard]] QCoro::Task<BaseResponseModel<ViewerModel>> postViewer(const QString &host, const ViewerModel &body,
                                                                         const QString &bookId) const;
    [[nodiscard]] QCoro::Task<BaseResponseModel<ViewerHistoryModel>> getViewerHistory(const QString &host,
                                                                                      const QString &bookId) const;
    // RESP_DATA stays the decoded value.
    [[nodiscard]] QCoro::Task<BaseResponseModel<QJsonValue>>
    postViewerHistory(const QString &host, const QJsonObject &body, const QString &bookId) const;

    // PDF books.
    [[nodiscard]] QCoro::Task<ViewerPdfSavingNoteModel> getPdfSavingNote(const QString &bookId, qint64 updated) const;
    // Nothing when the service answers without a body.
    [[nodiscard]] QCoro::Task<std::optional<ViewerPdfBookmarkModel>>
    postPdfBookmark(const ViewerPdfBookmarkModel &body) const;
    [[nodiscard]] QCoro::Task<ViewerPdfLastPageModel> postPdfLastPage(const ViewerPdfLastPageModel &body) const;

    // Episodes of serials. A 404 on the three reads means the service holds nothing more;
    // the callers decide that.
    [[nodiscard]] QCoro::Task<EpisodeHistoryModel> getEpisodeHistory(const QString &episodeUuid,
                                                                     const QString &syncTime) const;
    [[nodiscard]] QCoro::Task<BaseListModel<EpisodeBookmarkModel>>
    getEpisodeBookmarks(const QString &episodeUuid, qint64 limit, qint64 offset, const QString &syncTime) const;
    [[nodiscard]] QCoro::Task<BaseListModel<EpisodeHighlightModel>>
    getEpisodeHighlights(const QString &episodeUuid, qint64 limit, qint64 offset, const QString &syncTime) const;
    [[nodiscard]] QCoro::Task<EpisodeHistoryModel> postEpisodeHistory(const EpisodeHistoryModel &body) const;
    [[nodiscard]] QCoro::Task<EpisodeBookmarkModel> postEpisodeBookmark(const EpisodeBookmarkModel &body) const;
    [[nodiscard]] QCoro::Task<EpisodeHighlightModel> postEpisodeHighlight(const EpisodeHighlightModel &body) const;
    // The whole body is a JSON array, and so is the reply.
    [[nodiscard]] QCoro::Task<QList<EpisodeBookmarkModel>>
    postEpisodeBookmarksBulk(const QList<EpisodeBookmarkModel> &bookmarks) const;
    [[nodiscard]] QCoro::Task<QList<EpisodeHighlightModel>>
    postEpisodeHighlightsBulk(const QList<EpisodeHighlightModel> &highlights) const;

    // Downloads and series navigation.
    // A download's calls carry its cancel token, so that a stop ends them at once.
    [[nodiscard]] QCoro::Task<ViewerDownloadModel> getBookDownload(const QString &bookId,
                                                                   std::shared_ptr<CancelToken> cancel = {}) const;
    [[nodiscard]] QCoro::Task<ViewerDownloadModel> getEpisodeDownload(const QString &episodeId,
                                                                      std::shared_ptr<CancelToken> cancel = {}) const;
    // Nothing when the reply has no body.
    [[nodiscard]] QCoro::Task<std::optional<ViewerNextModel>> getViewerNext(const QString &bookId) const;
    [[nodiscard]] QCoro::Task<std::optional<EpisodeNextModel>> getEpisodeNext(const QString &episodeUuid) const;
    // `kind` is "book"; it comes first in the path.
    [[nodiscard]] QCoro::Task<ViewerTransactionModel> getViewerTransaction(const QString &bookId,
                                                                           const QString &kind) const;

    // Reading logs. `contentType` is "book" or "episode", `mode` "open", "close" or "ping",
    // `contentId` the book id or the episode uuid; an absent body is sent as "{}".
    [[nodiscard]] QCoro::Task<ViewerLogModel> postViewerLog(const std::optional<ViewerLogModel> &body,
                                                            const QString &contentId, const QString &contentType,
                                                            const QString &mode) const;
    // The same log while the viewer window is in the background.
    [[nodiscard]] QCoro::Task<ViewerLogModel> postViewerLogBackground(const std::optional<ViewerLogModel> &body,
                                                                      const QString &contentId,
                                                                      const QString &contentType,
                                                                      const QString &mode) const;
    // `mode` is "open" or "close"; the reply is dropped.
    [[nodiscard]] QCoro::Task<void> postViewerPcLog(const ViewerPCLogModel &body, const QString &bookId,
                                                    const QString &mode) const;
    [[nodiscard]] QCoro::Task<ViewerReadingBookLogModel> postReadingBookLog(const ViewerPCLogModel &body) const;
};

[[nodiscard]] inline ViewerRepository viewerRepositoryProvider(Container &container)
{
    return makeRepository<ViewerRepository>(container);
}

} // namespace tindral
