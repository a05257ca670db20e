#pragma once

// `ViewerWebViewStateNotifier`: holds the one open viewer window. Opening an item closes the open
// window first and waits for its whole close sequence, tells the local server what is open, creates
// the window with the stored size and position, builds the reader's settings and loads the reader.
// Openings run one at a time. Every close, whatever asked for it (the window's own button, Cmd+W,
// a page message, a new opening, logout, quitting), runs the same sequence to its end, each step
// allowed to fail; closeViewer and openings wait for every close still running.

#include "service/container/container.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/neighbours/viewer_windows.h"
#include "viewer/settings/book_data.h"
#include "viewer/window/reader_bridge.h"
#include "viewer/window/viewer_window.h"
#include "viewer/window/viewer_window_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickWebEngineProfile;

namespace tindral::viewer {

class ViewerWebViewStateNotifier final
    : public QObject
    , public ViewerWindows
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kDocentDelay{1};
    static constexpr auto kWebviewVisibilityScript
        = R"(callAppCallback(JSON.stringify({"name":"webviewVisibility"}));)";
    static constexpr auto kAppMoveToPageScript = "appMoveToPage();";

    struct Options
    {
        // The docent reader's wait before its view is loaded.
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> delay;
        // Where a viewer opens when no position is stored. By default the main window's frame corner.
        std::function<QPoint()> mainWindowCorner;
        std::function<QDateTime()> now;
        // The close's push of the item's annotations and position; its record gives the PC log,
        // the review prompt and the member history their view percent and book type. By default
        // the service sync's closing push. (An audio book's reading-book log pushes the book itself.)
        std::function<QCoro::Task<ViewerPCLogModel>(ViewerWindowContext &context)> closePush;
    };

    explicit ViewerWebViewStateNotifier(Container &container, Options options = {}, QObject *parent = nullptr);
    ~ViewerWebViewStateNotifier() override;

    // ViewerWindows
    QCoro::Task<void> openBookViewer(QString bookId, QString location, std::weak_ptr<OpenBookHost> host) override;
    QCoro::Task<void> openEpisodeViewer(QString episodeUuid, QString location,
                                        std::weak_ptr<OpenBookHost> host) override;
    QCoro::Task<void> closeAll() override { return closeViewer(); }
    [[nodiscard]] bool isAnyOpen() const override;

    // Closes the open window and returns once every close sequence still running has ended.
    QCoro::Task<void> closeViewer();
    // A bare window on the webtoon reader, for the developer screen: no book, no message handlers,
    // no close sequence. It becomes the open window; its closing, by the member or by closeViewer,
    // only clears the holder.
    QCoro::Task<void> openTestWindow(bool darkMode);
    QCoro::Task<void> loadDocentView(QString bookId, QString memberSeq, QString sessionId);
    // The script's result: a text as it is, any other value as its JSON text; none without an
    // open window.
    QCoro::Task<std::optional<QString>> evaluateJavascript(QString script);
    void focusWebview();

    // The window's synchronous prompts; never waits.
    [[nodiscard]] QString handlePrompt(ViewerWindow *window, ViewerWindowContext &context, const QString &text);

    // Later parts register their message handlers here.
    [[nodiscard]] ReaderBridge &bridge() { return m_bridge; }
    // Makes each new window's listener, kept in its context until the window closes.
    using ListenerFactory = std::function<std::shared_ptr<ViewerWindowListener>(
        ViewerWindow &window, const std::shared_ptr<ViewerWindowContext> &context)>;
    void setListenerFactory(ListenerFactory factory) { m_listenerFactory = std::move(factory); }

    // The open window and its context; null when none is open.
    [[nodiscard]] ViewerWindow *window() const { return m_window.data(); }
    [[nodiscard]] std::shared_ptr<ViewerWindowContext> context() const { return m_context; }
    // `viewerBookIdProvider`: the open item's id, "" before any.
    [[nodiscard]] const QString &viewerBookId() const { return m_viewerBookId; }
    [[nodiscard]] int runningCloses() const { return m_runningCloses; }
    // True while a switch to the next volume of a series runs: closes then leave the loading
    // overlay up.
    [[nodiscard]] bool isNextSeries() const { return m_isNextSeries; }
    void setNextSeries(bool running) { m_isNextSeries = running; }

    // What a close sequence reads of its item once, at its start.
    struct ClosingItem
    {
        std::shared_ptr<ViewerWindowContext> context;
        bool isEpisode = false;
        QString bookId;
        QString itemId;
    };

Q_SIGNALS:
    void windowChanged();
    // A close sequence has ended.
    void closeFinished();
    void openingFinished();

private:
    // Whether a coroutine resumed on `self` may go on: the holder exists and is not being torn down.
    [[nodiscard]] static bool alive(const QPointer<ViewerWebViewStateNotifier> &self);

    QCoro::Task<void> openGuarded(std::function<QCoro::Task<void>()> body);
    // The steps both openings share once the item is read: the Cmd+W key, the overlay, the server,
    // the item's checks, then `openViewer`.
    QCoro::Task<void> openItem(BookModel book, std::optional<EpisodeModel> episode, QString location,
                               std::weak_ptr<OpenBookHost> host);
    QCoro::Task<void> openViewer(BookModel book, QString location, QString memberSeq, std::weak_ptr<OpenBookHost> host,
                                 std::optional<EpisodeModel> episode);
    QCoro::Task<void> createWebview(std::weak_ptr<OpenBookHost> host, QString location, BookModel book,
                                    std::optional<EpisodeModel> episode, QString memberSeq);
    QCoro::Task<void> buildSettings(std::shared_ptr<ViewerWindowContext> context);
    void wireWindow(ViewerWindow &window, const std::shared_ptr<ViewerWindowContext> &context);
    void onWindowClosed(ViewerWindow *window, std::shared_ptr<ViewerWindowContext> context);
    // A window on the viewers' profile at the stored size and place, with a dark background when
    // `dark`; none (logged) when the web engine cannot make one.
    ViewerWindow *newWindow(const QString &title, bool dark);
    void createTestWindow(bool darkMode);
    QCoro::Task<void> runCloseSequence(std::shared_ptr<ViewerWindowContext> context);
    // The close sequence's steps that reach the holder; each logs its own failure.
    [[nodiscard]] ViewerPCLogModel closeRecord(const ViewerWindowContext &context, qint64 viewSeconds) const;
    // `record` with the view percent and book type of the close's push.
    QCoro::Task<ViewerPCLogModel> pushOnClose(ClosingItem item, ViewerPCLogModel record);
    QCoro::Task<void> postPcLogOnClose(ClosingItem item, ViewerPCLogModel record);
    QCoro::Task<void> postMemberHistoryOnClose(ClosingItem item, ViewerPCLogModel record);
    QCoro::Task<void> postReadingBookClose(std::shared_ptr<ViewerWindowContext> context, qint64 viewSeconds);
    // The web-message requests with a reply ("getBookData", "getHistory", "getPath", "getFontList")
    // and, through `handlePrompt`, the prompts.
    [[nodiscard]] std::optional<QString> answerRequest(ViewerWindow *window, ViewerWindowContext &context,
                                                       const QString &name, BookDataChannel channel);
    void setKeyCallback();
    void showOverlay();
    void hideOverlay();
    void ensureWebEngine();
    [[nodiscard]] bool trustsPort(int port);

    Container &m_container;
    Options m_options;
    ReaderBridge m_bridge;
    ListenerFactory m_listenerFactory;
    std::unique_ptr<QQmlEngine> m_engine;
    QQuickWebEngineProfile *m_profile = nullptr;
    QPointer<ViewerWindow> m_window;
    std::shared_ptr<ViewerWindowContext> m_context;
    QString m_viewerBookId;
    int m_runningCloses = 0;
    bool m_opening = false;
    bool m_isNextSeries = false;
    // Set first thing in the destructor: coroutines its teardown resumes stop there.
    bool m_destroying = false;
};

} // namespace tindral::viewer

namespace tindral {
template<>
struct Provider<viewer::ViewerWebViewStateNotifier>
{
    static std::unique_ptr<viewer::ViewerWebViewStateNotifier> create(Container &container)
    {
        return std::make_unique<viewer::ViewerWebViewStateNotifier>(container);
    }
};
} // namespace tindral
