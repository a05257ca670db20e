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

// The window's handler of the reader page's messages. The holder keeps it with the window's context
// from the window's creation and disposes it when the window closes.
class ViewerWindowListener
{
public:
    virtual ~ViewerWindowListener() = default;
    // Ends what it still has running or registered; later messages do nothing.
    virtual void dispose() = 0;
    // An application hot key pressed while this window is open (a Qt::Key); true when it acted.
    virtual bool onHotKey(int key) = 0;
};

struct ViewerWindowContext
{
    std::weak_ptr<OpenBookHost> owner;
    QString location; // "" for none
    // The item the handlers serve: another episode opened inside the window replaces both.
    BookModel book;
    std::optional<EpisodeModel> episode;
    // The book the window was created for. A switch to another episode leaves it: the window's
    // title, type, cover and audio code stay this book's.
    BookModel windowBook;
    // "light" or "dark": the member's choice, "system" read as the desktop's brightness at creation.
    QString theme;
    QString librarySeq;
    QString memberSeq;
    QString webViewVersion;
    QElapsedTimer stopwatch;
    // Built before the page can ask for it; the page's handlers change it afterwards.
    ViewerSettingModel viewerSetting;
    // The service's reading history; stays none until the connected settings sync fetches it, and
    // "getHistory" answers null meanwhile.
    std::optional<ViewerHistoryModel> history;
    // None until the client's registration provides a listener for its windows.
    std::shared_ptr<ViewerWindowListener> listener;

    // The episode's uuid for an episode, else the book's id, else "".
    [[nodiscard]] QString itemId() const
    {
        if (episode)
            return episode->episodeUuid.value_or(QString());
        return book.bookId.value_or(QString());
    }
    [[nodiscard]] QString bookId() const { return book.bookId.value_or(QString()); }
    // The window's own values, from `windowBook`.
    [[nodiscard]] QString title() const { return windowBook.contentName.value_or(QString()); }
    [[nodiscard]] FileTypeCode fileType() const { return windowBook.fileTypeCode.value_or(FileTypeCode::epub); }
    [[nodiscard]] QString audioCode() const { return windowBook.audioCode.value_or(QString()); }
    [[nodiscard]] const EpisodeModel *episodePtr() const { return episode ? &*episode : nullptr; }
};

} // namespace tindral::viewer
