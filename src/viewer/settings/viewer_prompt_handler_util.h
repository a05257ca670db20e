#pragma once

// The settings record a viewer window hands its reader page, built from the database and the
// preferences (the offline builds), and the small view-setting texts the builds share.

#include "service/container/container.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/models/viewer/viewer_annotation_models.h"
#include "service/models/viewer/viewer_setting_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tindral::storage {
class PrefHelper;
}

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

private:
    [[nodiscard]] storage::PrefHelper &prefs() const;
    [[nodiscard]] bool storedHideTaskbar(const QString &episodeUuid) const;
    [[nodiscard]] std::optional<qint64> localPort() const;
    void save(const ViewerSettingModel &setting);

    QString m_bookId;
    Container &m_container;
};

} // namespace tindral::viewer
