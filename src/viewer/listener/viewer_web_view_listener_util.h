#pragma once

// `ViewerWebviewListenerUtil`: one per viewer window, from its creation to its close. It answers
// the reader page's named messages, which reach it by name on both channels (named interfaces and
// web messages) through the holder's bridge. Handlers read the window's book and episode at the
// time of each message, write positions, annotations and display settings, and never report an
// error to the page: a body of the wrong form is rejected with one info line naming the message
// and the reason, and nothing is stored or sent for it.
//
//   installReaderPageListener(container.read<ViewerWebViewStateNotifier>(), container);

#include "service/container/container.h"
#include "service/models/episode/episode_model.h"
#include "service/models/viewer/viewer_log_models.h"
#include "viewer/window/viewer_window.h"
#include "viewer/window/viewer_window_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tindral::storage {
class PrefHelper;
}

namespace tindral::viewer {

class ViewerWebViewStateNotifier;
class ViewerTtsHandlers;

struct ListenerOptions
{
    // Local time now; tests fix it.
    std::function<QDateTime()> now;
};

class ViewerWebviewListenerUtil final
    : public QObject
    , public ViewerWindowListener
{
    Q_OBJECT
public:
    // The stored window size when the page reports none.
    static constexpr auto kDefaultWebviewSize = R"({"width": 1080, "height": 730})";
    static constexpr double kFullOpacityPercent = 100.0;

    ViewerWebviewListenerUtil(Container &container, ViewerWebViewStateNotifier &viewers, ViewerWindow &window,
                              const std::shared_ptr<ViewerWindowContext> &context, ListenerOptions options = {});
    ~ViewerWebviewListenerUtil() override;

    // Every name the page may post, in the order the window registers them.
    [[nodiscard]] static const QStringList &messageNames();
    // Runs the handler of `name` for a message that came in on `channel`. A rejected body is logged
    // here; other failures reach the caller.
    void handle(const QString &name, const QJsonValue &body, PageChannel channel = PageChannel::webMessage);

    // ViewerWindowListener
    void dispose() override;
    bool onHotKey(int key) override;

    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] bool isFullScreen() const { return m_fullScreen; }
    // Whether this window's Escape hot key is registered.
    [[nodiscard]] bool hasEscapeHotKey() const { return m_escapeHotKey.has_value(); }
    [[nodiscard]] ViewerTtsHandlers *ttsHandlers() const { return m_tts.get(); }

    // Position, state and display (this file).
    void relocated(const QJsonValue &body);
    void ready(const QJsonValue &body);
    void load(const QJsonValue &body);
    void audioLoad(const QJsonValue &body);
    void setHistory(const QJsonValue &body);
    void externalLink(const QJsonValue &body);
    void viewSettings(const QJsonValue &body);
    void toggleFullScreen(const QJsonValue &body);
    void hideTaskbar(const QJsonValue &body);
    void opacity(const QJsonValue &body);
    void closeWindow(const QJsonValue &body);
    void audioState(const QJsonValue &body);
    void resize(const QJsonValue &body);
    void onMaMessage(const QJsonValue &body);
    void getWindowPosition(const QJsonValue &body);
    void viewerError(const QJsonValue &body);
    void onWindowFocus(const QJsonValue &body);
    void onWindowUnfocus(const QJsonValue &body);

    // Annotation edits (annotation_edits.cpp).
    void insertBookmark(const QJsonValue &body);
    void removeBookmark(const QJsonValue &body);
    void insertHighlight(const QJsonValue &body);
    void updateHighlight(const QJsonValue &body);
    void removeHighlight(const QJsonValue &body);
    void removeAllHighlight(const QJsonValue &body);

    // Read aloud (viewer/tts).
    void initTts(const QJsonValue &body);
    void loadTtsText(const QJsonValue &body);
    void pauseTtsText(const QJsonValue &body);
    void resumeTtsText(const QJsonValue &body);
    void stopTtsText(const QJsonValue &body);
    void updateSetting(const QJsonValue &body);

    // Episode, series and detail navigation (navigation/viewer_navigation.cpp). The handlers run
    // on after the message returns; once the window is gone they make no page calls.
    // "nextSeries" as a web message: opens the next item only when the service names one.
    void nextSeries(const QJsonValue &body);
    // "nextSeries" on the named interface: opens the next item the page names even when the
    // service has no next-book information.
    void nextSeriesFromNamedInterface(const QJsonValue &body);
    void moveToBookDetail(const QJsonValue &body);
    void openEpisode(const QJsonValue &body);
    void getEpisodes(const QJsonValue &body);
    void getReviewData(const QJsonValue &body);
    // Switches this window to a stored episode: the local server, the listener's item and the
    // settings. False when the episode or its book is not stored.
    QCoro::Task<bool> openDownloadedEpisode(QString episodeUuid);
    // Pushes this item's annotations, refreshes the last-read book and has the owner open the
    // next item (`body`: the next-book object).
    QCoro::Task<void> nextSeriesOpen(QJsonObject body);
    // Builds this window's settings again.
    QCoro::Task<ViewerSettingModel> getViewer();
    // The page's next-book object of "nextSeries" with the window's audio code added under
    // "audioCode". Rejects a body that is not an object.
    [[nodiscard]] static QJsonObject nextSeriesBody(const QJsonValue &body, const ViewerWindowContext &context);

private:
    // The window's context; none once the window is gone.
    [[nodiscard]] std::shared_ptr<ViewerWindowContext> context() const { return m_context.lock(); }
    [[nodiscard]] ViewerWindowContext &requireContext() const;
    [[nodiscard]] qint64 nowSeconds() const;
    [[nodiscard]] qint64 memberNumber() const;
    [[nodiscard]] storage::PrefHelper &prefs() const;
    // What every annotation edit reads from its message (annotation_edits.cpp); nothing when the
    // message has no body. Throws as requireContext and objectBody do.
    struct AnnotationEdit;
    [[nodiscard]] std::optional<AnnotationEdit> annotationEdit(const QJsonValue &body) const;
    // The reading log's location and percent from a position report.
    void updateLogPosition(const QJsonObject &body);
    void setWindowOpacity(double percent);
    void applyFullScreen(bool on);
    void hideOverlay();
    // Both forms of "nextSeries"; they differ only when the service has no next-book information.
    void startNextSeries(const QJsonValue &body, bool openWithoutInformation);
    // The owner's download of the episode, reporting its progress to the page for image episodes.
    QCoro::Task<bool> downloadWithProgress(std::shared_ptr<OpenBookHost> owner, EpisodeModel episode,
                                           EpisodeStatusModel status);
    // "audioState": pushes the book's annotations, then posts the reading log the push returns.
    static QCoro::Task<void> sendAudioLog(QPointer<ViewerWebViewStateNotifier> viewers, Container *container,
                                          std::shared_ptr<ViewerWindowContext> context, QString method, QString readAt);

    Container &m_container;
    ViewerWebViewStateNotifier &m_viewers;
    QPointer<ViewerWindow> m_window;
    std::weak_ptr<ViewerWindowContext> m_context;
    ListenerOptions m_options;
    bool m_fullScreen = false;
    bool m_disposed = false;
    // The identifier of this window's Escape hot key: one at most, whatever the number of
    // full-screen requests, and gone when the window closes.
    std::optional<QString> m_escapeHotKey;
    // Read aloud: the two debouncers and the resume flag of this window.
    std::unique_ptr<ViewerTtsHandlers> m_tts;
};

// Gives every new viewer window its listener and routes the page's message names to it.
void installReaderPageListener(ViewerWebViewStateNotifier &viewers, Container &container, ListenerOptions options = {});

} // namespace tindral::viewer
