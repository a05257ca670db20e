#pragma once

// What one viewer window was opened with, gathered once when it is created and shared by its
// handlers, its prompts and its close sequence. The close reads this, never the holder's state:
// a new window may be opening by then.

#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/models/viewer/viewer_annotation_models.h"
#include "service/models/viewer/viewer_setting_model.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>

namespace tindral {
class OpenBookHost;
}

namespace tindral::viewer {

struct ViewerWindowContext
{
    std::weak_ptr<OpenBookHost> owner;
    QString location; // "" for none
    BookModel book;
    std::optional<EpisodeModel> episode;
    QString librarySeq;
    QString memberSeq;
    QString webViewVersion;
    QElapsedTimer stopwatch;
    // Built before the page can ask for it; the page's handlers change it afterwards.
    ViewerSettingModel viewerSetting;
    // The service's reading history; stays none until the connected settings sync fetches it, and
    // "getHistory" answers null meanwhile.
    std::optional<ViewerHistoryModel> history;

    // The episode's uuid for an episode, else the book's id, else "".
    [[nodiscard]] QString itemId() const
    {
        if (episode)
            return episode->episodeUuid.value_or(QString());
        return book.bookId.value_or(QString());
    }
    [[nodiscard]] QString bookId() const { return book.bookId.value_or(QString()); }
    [[nodiscard]] const EpisodeModel *episodePtr() const { return episode ? &*episode : nullptr; }
};

} // namespace tindral::viewer
