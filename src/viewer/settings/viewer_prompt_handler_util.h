#pragma once

// The settings record a viewer window hands its reader page, built from the database and the
// preferences (the offline builds), and the small view-setting texts the builds share.

#include "service/container/container.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_annotation_models.h"
#include "service/models/episode/episode_model.h"
#include "service/models/viewer/pdf_viewer_models.h"
#include "service/models/viewer/viewer_annotation_models.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/models/viewer/viewer_setting_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

#include <QList>
#include <QPointer>

namespace tindral::storage {
class DatabaseStateNotifier;
class PrefHelper;
} // namespace tindral::storage

namespace tindral::viewer {

// The preference "pdf_viewer_setting" with "flow" filled from the page direction when it has
// none, and without "index".
[[nodiscard]] QString pdfViewSettingJson(const std::optional<QString> &stored, const BookModel &book);
// The comic reader's view setting from "story_image_viewer_setting"; `book` may be null.
[[nodiscard]] QString comicDefaultViewSetting(const std::optional<QString> &stored, const BookModel *book);

class ViewerWebViewPromptHandlerUtil final
{
public:
    ViewerWebViewPromptHandlerUtil(QString bookId, Container &container);

    // Each build saves the record as the viewer_setting row of its item before returning it.
    // Database failures propagate.
    [[nodiscard]] ViewerSettingModel buildLocalBookSetting(const BookModel &book);
    // PDF-type books keep their row under the book id too (so that hideTaskbar sticks), but the
    // record handed over still has no "bookId".
    [[nodiscard]] ViewerSettingModel buildLocalPdfSetting(const BookModel &book);
    // Throws without the episode's uuid.
    [[nodiscard]] ViewerSettingModel buildLocalEpisodeSetting(const EpisodeModel &episode);
    [[nodiscard]] QString pdfViewSettingJson(const BookModel &book) const;
    // The service's reading history of the book; failures propagate.
    [[nodiscard]] QCoro::Task<std::optional<ViewerHistoryModel>> fetchViewerHistory() const;

    // Sync with the service (viewer_sync.cpp). The object must outlive the tasks it returns.
    //
    // Opening, connected: the pushes of what was never sent (their failures propagate, but for
    // the episode bulk pushes, which show a toast and go on), then the builds, which pull what
    // changed since the item's sync marker, merge it and assemble the record. A pulled row never
    // replaces a local one that is not pushed yet. Only a completed build moves the marker.
    QCoro::Task<void> syncEpub();
    QCoro::Task<ViewerSettingModel> buildEpubSetting(BookModel book);
    QCoro::Task<void> syncPdf();
    QCoro::Task<ViewerSettingModel> buildPdfSetting(BookModel book);
    QCoro::Task<void> syncEpisode(QString episodeUuid);
    QCoro::Task<ViewerSettingModel> buildEpisodeSetting(EpisodeModel episode);
    // Closing: pushes what changed and returns the reading-log values. Offline they send nothing
    // and return the empty record. Rows are marked pushed only once the service took them, and
    // only while they are still as sent.
    QCoro::Task<ViewerPCLogModel> postViewer();
    QCoro::Task<ViewerPCLogModel> postViewerPdf();
    QCoro::Task<ViewerPCLogModel> postViewerEpisode(EpisodeModel episode);

    [[nodiscard]] qint64 localSyncTime(const QString &key) const;
    void saveSyncTime(const QString &key);
    // The reading position handed to the page: the local one unless the service's is newer.
    [[nodiscard]] std::optional<History> mergeHistory(const ViewerModel &viewerData) const;
    [[nodiscard]] std::optional<EpisodeHistoryModel>
    mergeEpisodeHistory(const std::optional<EpisodeHistoryModel> &serverHistory, const QString &episodeUuid) const;
    // A PDF book's position: the service's, unless the local one is strictly newer or the
    // service has none.
    [[nodiscard]] std::optional<History> choosePdfHistory(const std::optional<History> &serverHistory);
    void saveServerBookmarks(const QList<Bookmark> &list, std::optional<qint64> memberSeq);
    void saveServerHighlights(const QList<Highlight> &list, std::optional<qint64> memberSeq);
    void saveServerPdfBookmarks(const QList<PdfBookmark> &list, std::optional<qint64> memberSeq);
    void saveServerEpisodeBookmarks(const QList<EpisodeBookmarkModel> &list);
    void saveServerEpisodeHighlights(const QList<EpisodeHighlightModel> &list);
    // Paged pulls: pages 0, 1, 2, … joined while the reply names a next page; a 404 ends the
    // pull with what it has.
    QCoro::Task<QList<EpisodeBookmarkModel>> fetchEpisodeBookmarks(QString uuid, QString syncTime);
    QCoro::Task<QList<EpisodeHighlightModel>> fetchEpisodeHighlights(QString uuid, QString syncTime);
    // None on 404.
    QCoro::Task<std::optional<EpisodeHistoryModel>> fetchEpisodeHistory(QString uuid, QString syncTime);

    // Whole seconds since the epoch; tests fix it.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    [[nodiscard]] ViewerSettingModel assembleBookSetting(const BookModel &book, const std::optional<History> &history);
    [[nodiscard]] ViewerSettingModel assemblePdfSetting(const BookModel &book, const std::optional<History> &history,
                                                        bool online);
    [[nodiscard]] ViewerSettingModel assembleEpisodeSetting(const EpisodeModel &episode,
                                                            const std::optional<EpisodeHistoryModel> &history);
    // The database holder, checked again after every wait: the client may have gone meanwhile.
    [[nodiscard]] storage::DatabaseStateNotifier &db() const;
    [[nodiscard]] std::optional<qint64> memberNumber() const;
    [[nodiscard]] QString apiHost() const;
    [[nodiscard]] ViewerPCLogModel resultRecord(std::optional<double> locationPercent) const;
    [[nodiscard]] qint64 now() const { return m_clock(); }

    [[nodiscard]] storage::PrefHelper &prefs() const;
    [[nodiscard]] bool storedHideTaskbar(const QString &episodeUuid) const;
    [[nodiscard]] std::optional<qint64> localPort() const;
    void save(const ViewerSettingModel &setting);
    // One POST of a book's annotations and position; the rows are marked pushed once it is taken.
    QCoro::Task<void> postBookViewer(QList<Highlight> highlights, QList<Bookmark> bookmarks,
                                     std::optional<History> history);

    QString m_bookId;
    Container &m_container;
    QPointer<storage::DatabaseStateNotifier> m_db;
    std::function<qint64()> m_clock;
};

} // namespace tindral::viewer
