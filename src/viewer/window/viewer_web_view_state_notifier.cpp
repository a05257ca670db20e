/*
 * Runs the viewer window from opening to the work after its close, as coroutines on one object. An
 * opening passes openGuarded, which admits one at a time, then starts the local server, closes the
 * former window, announces the item to the server, creates the window with its context and only
 * then loads the page. While the window lives, its prompts and messages are answered from that
 * context or dispatched to the bridge. A close hands the context to runCloseSequence, which pushes
 * annotations and posts logs step by step. After a wait, members may be used only once alive has
 * confirmed the object.
 */
#include "viewer/window/viewer_web_view_state_notifier.h"

#include "design/theme/dark_mode_type.h"
#include "design/theme/system_appearance.h"
#include "design/theme/theme_mode_notifier.h"
#include "library/download/book_download_state_notifier.h"
#include "library/download/download_failure.h"
#include "library/files/storage_item.h"
#include "library/open/review_prompt.h"
#include "library/state/shelf_cells.h"
#include "platform/font_list.h"
#include "service/http/flavor_config.h"
#include "service/json/literal.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/overlays.h"
#include "service/rest/member_repository.h"
#include "service/rest/viewer_repository.h"
#include "service/util/detached.h"
#include "shell/window/key_util.h"
#include "shell/window/main_window_controller.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/reports/tracking_data_util.h"
#include "viewer/reports/viewer_log_util.h"
#include "viewer/server/local_server_state_notifier.h"
#include "viewer/settings/book_data.h"
#include "viewer/settings/viewer_prompt_handler_util.h"
#include "viewer/settings/viewer_settings_start.h"
#include "viewer/tts/tts_state.h"
#include "viewer/window/viewer_geometry.h"
#include "viewer/window/viewer_profile.h"
#include "viewer/window/viewer_window.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QWindow>
#include <QtWebEngineQuick/qquickwebengineprofile.h>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

constexpr auto kReadAtFormat = "yyyy-MM-dd HH:mm:ss";
constexpr auto kCloseMode = "close";
constexpr auto kNotFound = "not found";
constexpr auto kTestWindowTitle = "test";

QCoro::Task<void> timerDelay(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }

// Takes the frame's position, title bar included. Without a controller or a window it gives (0,
// 0), which then serves as the viewer's fallback corner.
QPoint mainWindowFrameCorner(Container &container)
{
    // The shell's own main window, never whichever dialog happens to be up.
    auto *controller = container.find<shell::MainWindowController>();
    QWindow *window = controller ? controller->window() : nullptr;
    return window ? window->framePosition() : QPoint();
}

// The theme a new window is drawn in: "light" or "dark", a choice to follow the system read as
// the desktop's brightness now.
QString windowTheme(Container &container)
{
    const design::DarkModeType mode = container.read<design::ThemeModeNotifier>().value();
    const bool dark = container.read<design::SystemAppearance>().drawsDark(mode);
    return design::dark_mode::storedText(dark ? design::DarkModeType::dark : design::DarkModeType::light);
}

// Text that does not parse in full gives none and not 0, so an empty member or library number
// stays absent from the close record instead of looking like a real number 0.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// One close step that may fail: logged, and the sequence goes on.
void logStepFailure(const char *step, const std::exception_ptr &failure)
{
    PagoraLog::error(u"Viewer close step failed: "_s + QLatin1String(step),
                     {.error = library::describeFailure(failure)});
}

// Close steps that need only the container; each one that fails is logged and the sequence goes on.

void resetViewerLog(Container &container)
{
    try {
        container.read<ViewerLogUtil>().reset();
        TrackingDataUtil::create(container)->viewerOut();
    } catch (...) {
        logStepFailure("viewer log reset and tracking", std::current_exception());
    }
}

// The percent comes from the history row's location, not from the record the close pushed. No
// history stores 0, a location of 57.8 stores 57, and an item that is not in the database is left
// alone. Episodes are looked up by itemId and books by bookId.
void saveReadPercent(Container &container, const ViewerWebViewStateNotifier::ClosingItem &item)
{
    try {
        storage::DatabaseStateNotifier &db = container.read<storage::DatabaseStateNotifier>();
        if (item.isEpisode) {
            const std::optional<EpisodeHistoryModel> history = db.getEpisodeHistory(item.itemId);
            const qint64 percent = readPercentOf(history ? history->locationPercent : std::nullopt);
            if (std::optional<EpisodeModel> stored = db.getEpisode(item.itemId))
                db.updateEpisode(stored->copyWith({.readPercent = percent}));
        } else {
            const std::optional<History> history = db.getHistory(item.bookId);
            const qint64 percent = readPercentOf(history ? history->locationPercent : std::nullopt);
            if (std::optional<BookModel> stored = db.getBook(item.bookId))
                db.updateBook(stored->copyWith({.readPercent = percent}));
        }
    } catch (...) {
        logStepFailure("read percent", std::current_exception());
    }
}

// The sequence does not wait for this log. The catch covers what throws while the call is being
// made; a failure inside the running coroutine belongs to runDetached.
void logViewerClose(Container &container, const ViewerWebViewStateNotifier::ClosingItem &item)
{
    try {
        runDetached(container.read<ViewerLogUtil>().log(
                        item.itemId, item.isEpisode ? ViewerLogContentType::episode : ViewerLogContentType::book,
                        ViewerLogMode::close),
                    u"viewer close log"_s);
    } catch (...) {
        logStepFailure("viewer log", std::current_exception());
    }
}

// Works on a copy of the map and sets it back whole. An item whose close gave no percent is still
// entered, with none, so an earlier number does not stay behind.
void publishReadingPercent(Container &container, const ViewerWebViewStateNotifier::ClosingItem &item,
                           const ViewerPCLogModel &record)
{
    try {
        library::ReadingBookSeqState &reading = container.read<library::ReadingBookSeqState>();
        library::ReadingBookSeqState::Percents percents = reading.value();
        percents.insert(item.itemId, record.viewPercent ? std::optional<int>(int(*record.viewPercent)) : std::nullopt);
        reading.setValue(percents);
    } catch (...) {
        logStepFailure("reading percents", std::current_exception());
    }
}

QCoro::Task<void> refreshLastRead(LibraryStateRefresh *library)
{
    try {
        QCoro::Task<void> refreshing = library->libraryLastBookReadRead();
        co_await std::move(refreshing);
    } catch (...) {
        logStepFailure("last-read refresh", std::current_exception());
    }
}

void stopReadingAloudOnClose(Container &container)
{
    try {
        stopReadingAloud(container);
    } catch (...) {
        logStepFailure("read aloud", std::current_exception());
    }
}

// The script runs detached, so the end of a close does not depend on the main page answering.
// Without a main web view there is only a log line, as this is no failure of the close.
void showMainWebview(Container &container)
{
    if (auto *mainView = container.find<MainWebviewController>())
        runDetached(mainView->runJavaScript(QLatin1String(ViewerWebViewStateNotifier::kWebviewVisibilityScript)),
                    u"webviewVisibility"_s);
    else
        PagoraLog::info(u"webviewVisibility skipped: no main web view is registered"_s);
}

} // namespace

// Options left empty get working defaults here, so later code calls delay, mainWindowCorner, now
// and closePush without testing them. The defaults that capture this are stored in the object's
// own options and so do not outlive it. A replacement for closePush must likewise give a record,
// since pushOnClose reads its percent and type.
ViewerWebViewStateNotifier::ViewerWebViewStateNotifier(Container &container, Options options, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_options(std::move(options))
{
    if (!m_options.delay)
        m_options.delay = &timerDelay;
    if (!m_options.mainWindowCorner)
        m_options.mainWindowCorner = [this] { return mainWindowFrameCorner(m_container); };
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTime(); };
    if (!m_options.closePush)
        m_options.closePush
            = [this](ViewerWindowContext &context) { return pushItemAnnotations(m_container, context); };
}

ViewerWebViewStateNotifier::~ViewerWebViewStateNotifier()
{
    // Coroutines of this holder that resume from here on still find `self` set; they stop at
    // `alive`. The waits for an opening or a close resume through queued calls, which would die
    // with this object and leave their frames suspended for good: they are delivered now.
    m_destroying = true;
    // Resumptions already queued go first: a waiter whose signal was emitted in this turn would
    // otherwise get a second resumption below, after the first had finished it and freed its wait.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    Q_EMIT openingFinished();
    Q_EMIT closeFinished();
    // The waiters run inside this call, find alive false and leave their loops while the members
    // they test still exist.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Windows (closed ones waiting for deletion too) go before the profile their pages live on,
    // and the profile before the engine.
    qDeleteAll(findChildren<ViewerWindow *>(Qt::FindDirectChildrenOnly));
    delete m_profile;
    m_engine.reset();
}

// The QPointer alone is not enough: it is cleared in QObject's destructor, after this class's own
// destructor body has run, and m_destroying covers the time before that. The method is static
// because the object may already be gone when it is asked.
bool ViewerWebViewStateNotifier::alive(const QPointer<ViewerWebViewStateNotifier> &self)
{
    return self && !self->m_destroying;
}

bool ViewerWebViewStateNotifier::isAnyOpen() const { return m_window && !m_window->isClosed(); }

// Engine and profile are made for the first window and kept for later ones. If createViewerProfile
// throws, m_profile stays unset and the next opening tries again.
void ViewerWebViewStateNotifier::ensureWebEngine()
{
    if (!m_engine)
        m_engine = std::make_unique<QQmlEngine>();
    if (!m_profile)
        m_profile = createViewerProfile();
}

// Handed to a window as its port test. The ports are read anew at each call, so the answer follows
// the server's present ports. A key newly returned by readerPortKey must be added to this list, or
// the test would say no to the port of the window's own page. PortKey::local is not in it.
bool ViewerWebViewStateNotifier::trustsPort(int port)
{
    const LocalServerStateNotifier &server = m_container.read<LocalServerStateNotifier>();
    for (PortKey key : {PortKey::docent, PortKey::reader, PortKey::pdf, PortKey::story, PortKey::webtoon}) {
        if (server.port(key) == port)
            return true;
    }
    return false;
}

// KeyUtil keeps this callback and may call it after this object is gone, hence the QPointer. W
// closes the viewer; other keys go to the listener of whichever context is current when the key is
// pressed, so the callback need not change with the window. With no context, as for a test window,
// they are dropped.
void ViewerWebViewStateNotifier::setKeyCallback()
{
    const QPointer<ViewerWebViewStateNotifier> self(this);
    m_container.read<shell::KeyUtil>().setCallback([self](const shell::HotKey &key) {
        if (!alive(self))
            return;
        if (key.key == Qt::Key_W)
            runDetached(self->closeViewer(), u"closeViewer"_s);
        else if (self->m_context && self->m_context->listener)
            self->m_context->listener->onHotKey(key.key);
    });
}

void ViewerWebViewStateNotifier::showOverlay()
{
    if (auto *overlays = m_container.find<Overlays>())
        runDetached(overlays->showLoadingOverlay(), u"showLoadingOverlay"_s);
}

void ViewerWebViewStateNotifier::hideOverlay()
{
    if (auto *overlays = m_container.find<Overlays>())
        overlays->hideLoadingOverlay();
}

// The wait is a loop because openingFinished wakes all waiters at once. With A open and B and C
// waiting, the end of A wakes both; say B resumes first and sets m_opening, then C finds it set
// and waits again. The body must not call openGuarded itself, as it would wait for its own end.
QCoro::Task<void> ViewerWebViewStateNotifier::openGuarded(std::function<QCoro::Task<void>()> body)
{
    const QPointer<ViewerWebViewStateNotifier> self(this);
    // One opening at a time: a second one waits until the first has its window.
    while (alive(self) && m_opening)
        co_await qCoro(this, &ViewerWebViewStateNotifier::openingFinished);
    if (!alive(self))
        co_return;
    m_opening = true;
    // The exception is held back so that a failed opening still lowers the flag, takes its overlay
    // down and wakes the waiters before the caller sees the failure.
    std::exception_ptr failure;
    try {
        // The lambda's captures live in body, which this frame holds until the task is done. A
        // coroutine lambda reads its captures through the closure, so a closure that died earlier
        // would leave it reading freed memory.
        QCoro::Task<void> running = body();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive(self)) {
        m_opening = false;
        if (failure)
            hideOverlay();
        Q_EMIT openingFinished();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ViewerWebViewStateNotifier::openBookViewer(QString bookId, QString location,
                                                             std::weak_ptr<OpenBookHost> host)
{
    QCoro::Task<void> opening = openGuarded([this, bookId, location, host]() -> QCoro::Task<void> {
        // Read inside the guard, so an opening that had to wait sees the book as it is stored when
        // its turn comes. An unknown id ends the opening quietly, before any overlay is shown.
        std::optional<BookModel> book = m_container.read<storage::DatabaseStateNotifier>().getBook(bookId);
        if (!book)
            co_return;
        QCoro::Task<void> opening = openItem(std::move(*book), std::nullopt, location, host);
        co_await std::move(opening);
    });
    co_await std::move(opening);
}

QCoro::Task<void> ViewerWebViewStateNotifier::openEpisodeViewer(QString episodeUuid, QString location,
                                                                std::weak_ptr<OpenBookHost> host)
{
    QCoro::Task<void> opening = openGuarded([this, episodeUuid, location, host]() -> QCoro::Task<void> {
        std::optional<EpisodeModel> episode
            = m_container.read<storage::DatabaseStateNotifier>().getEpisode(episodeUuid);
        // The id, content code and type that openItem checks come from the book, so an episode
        // without one cannot be opened.
        if (!episode || !episode->book)
            co_return;
        // Copied out first, because the episode that holds this book is moved away in the call
        // below.
        BookModel book = *episode->book;
        QCoro::Task<void> opening = openItem(std::move(book), std::move(episode), location, host);
        co_await std::move(opening);
    });
    co_await std::move(opening);
}

QCoro::Task<void> ViewerWebViewStateNotifier::openItem(BookModel book, std::optional<EpisodeModel> episode,
                                                       QString location, std::weak_ptr<OpenBookHost> host)
{
    const QPointer<ViewerWebViewStateNotifier> self(this);
    setKeyCallback();
    // An episode decides by its own type.
    if (!library::isPdfLike(episode ? episode->fileTypeCode : book.fileTypeCode))
        showOverlay();
    auto *prefs = m_container.find<storage::PrefHelper>();
    const QString memberSeq = prefs ? prefs->getMemberSeq().value_or(QString()) : QString();
    // The overlay may already be up during this wait, so the stops below, for lack of a server or
    // of book fields, have to hide it again. A normal opening leaves it up for the reader to hide.
    QCoro::Task<bool> starting = m_container.read<LocalServerStateNotifier>().startServer();
    const bool serving = co_await std::move(starting);
    if (!alive(self))
        co_return;
    // Nothing would serve the reader: the window would stay white, with no word of why.
    if (!serving) {
        PagoraLog::info(u"openViewer stopped: the local content server did not start"_s);
        hideOverlay();
        co_return;
    }
    // These fields are checked before the open window is touched, so a bad item does not cost the
    // user the viewer already up. Later code reads the id with an empty fallback and would
    // otherwise go on with no item named.
    if (!book.bookId || book.bookId->isEmpty() || !book.contentCode || !book.fileTypeCode) {
        PagoraLog::info(episode ? u"openEpisodeViewer stopped: the episode's book lacks its id, content code or type"_s
                                : u"openBookViewer stopped: the stored book lacks its id, content code or type"_s);
        hideOverlay();
        co_return;
    }
    QCoro::Task<void> opening = openViewer(std::move(book), location, memberSeq, host, std::move(episode));
    co_await std::move(opening);
}

QCoro::Task<void> ViewerWebViewStateNotifier::openViewer(BookModel book, QString location, QString memberSeq,
                                                         std::weak_ptr<OpenBookHost> host,
                                                         std::optional<EpisodeModel> episode)
{
    const QPointer<ViewerWebViewStateNotifier> self(this);
    // Waits for the former window's close sequence as well as for the window itself, so its
    // awaited pushes and posts end before the server is told of the new item.
    QCoro::Task<void> closing = closeViewer();
    co_await std::move(closing);
    if (!alive(self))
        co_return;
    if (auto *mainView = m_container.find<MainWebviewController>())
        runDetached(mainView->runJavaScript(QLatin1String(kAppMoveToPageScript)), u"appMoveToPage"_s);

    const EpisodeModel *episodePtr = episode ? &*episode : nullptr;
    // For an episode this is the episode's uuid, which the launch address then carries as bookSeq;
    // for a book it is the book's id. The local copy keeps this opening's item for the address
    // across the waits below.
    m_viewerBookId = episode ? episode->episodeUuid.value_or(QString()) : book.bookId.value_or(QString());
    const QString itemId = m_viewerBookId;
    LocalServerStateNotifier &server = m_container.read<LocalServerStateNotifier>();
    const BookOpenData data = episode ? bookOpenData(*episode) : bookOpenData(book);
    // The reply is not used, but the wait matters: the server has dealt with the command before
    // the page is requested from it.
    QCoro::Task<std::optional<QString>> command = server.sendCommand(ServerCommand::bookOpen, data);
    co_await std::move(command);
    if (!alive(self))
        co_return;

    // The close above left no window, and openings run one at a time.
    QCoro::Task<void> creating = createWebview(host, location, book, episode, memberSeq);
    co_await std::move(creating);
    if (!alive(self))
        co_return;
    // Empty when creation failed, and also when the user closed the window during the waits inside
    // createWebview. Without this test, load below would go through a null pointer.
    if (!m_window) {
        hideOverlay();
        co_return;
    }
    const PortKey portKey = readerPortKey(book, episodePtr);
    const int port = server.port(portKey);
    m_window->load(readerLaunchUrl(port, itemId, memberSeq));

    if (portKey == PortKey::docent) {
        // A failure here is logged and the opening goes on: the window is up, its page is
        // requested, and title and tracking still follow. Exceptions not derived from
        // std::exception pass on to openGuarded.
        try {
            QCoro::Task<void> waiting = m_options.delay(kDocentDelay);
            co_await std::move(waiting);
            if (!alive(self))
                co_return;
            auto *prefs = m_container.find<storage::PrefHelper>();
            QCoro::Task<void> loading = loadDocentView(book.bookId.value_or(QString()), memberSeq,
                                                       prefs ? prefs->getSessionId().value_or(QString()) : QString());
            co_await std::move(loading);
        } catch (const std::exception &e) {
            PagoraLog::debug(QString::fromUtf8(e.what()));
        }
        if (!alive(self))
            co_return;
    }
    // Tested again because the window may have been closed during the docent waits; the tracking
    // below is sent either way.
    if (m_window)
        m_window->setTitle(book.titleWithEpisode(episodePtr));
    TrackingDataUtil *tracking = TrackingDataUtil::create(m_container);
    if (episode)
        tracking->openBook(*episode);
    else
        tracking->openBook(book);
}

QCoro::Task<void> ViewerWebViewStateNotifier::createWebview(std::weak_ptr<OpenBookHost> host, QString location,
                                                            BookModel book, std::optional<EpisodeModel> episode,
                                                            QString memberSeq)
{
    const QPointer<ViewerWebViewStateNotifier> self(this);
    auto *prefs = m_container.find<storage::PrefHelper>();
    // Shared because it outlives the window: the close sequence still needs the item, the member
    // and the stopwatch after the window has been given up for deletion.
    auto context = std::make_shared<ViewerWindowContext>();
    context->owner = host;
    context->location = location;
    context->book = book;
    context->episode = episode;
    context->windowBook = book;
    context->theme = windowTheme(m_container);
    context->librarySeq = prefs ? prefs->getLibrarySeq().value_or(QString()) : QString();
    context->memberSeq = memberSeq;
    const QString version = getWebKitVersion();
    context->webViewVersion = version.isEmpty() ? QLatin1String(kNotFound) : version;
    // The view time counts from here, so building the settings and loading the page are part of
    // it.
    context->stopwatch.start();
    const bool dark = context->theme == design::dark_mode::storedText(design::DarkModeType::dark);
    ViewerWindow *window = newWindow(context->title(), dark);
    if (!window)
        co_return;
    // Window and context are set together before the signal, so whoever reacts to windowChanged
    // finds a matching pair.
    m_window = window;
    m_context = context;
    Q_EMIT windowChanged();

    if (m_listenerFactory)
        context->listener = m_listenerFactory(*window, context);
    wireWindow(*window, context);
    // The page is loaded only once this returns, so every prompt sees the finished record.
    QCoro::Task<void> building = buildSettings(context);
    co_await std::move(building);
    if (!alive(self))
        co_return;

    // Loaded here and again by openViewer once the page is requested: the reader may be ready for either.
    if (readerPortKey(book, context->episodePtr()) == PortKey::docent) {
        try {
            QCoro::Task<void> waiting = m_options.delay(kDocentDelay);
            co_await std::move(waiting);
            if (!alive(self))
                co_return;
            QCoro::Task<void> loading = loadDocentView(book.bookId.value_or(QString()), context->memberSeq,
                                                       prefs ? prefs->getSessionId().value_or(QString()) : QString());
            co_await std::move(loading);
        } catch (const std::exception &e) {
            PagoraLog::debug(u"viewerWebViewProvider error : "_s + QString::fromUtf8(e.what()));
        }
    }
}

// A build that fails with a std::exception does not stop the opening. Anything else thrown goes up
// through createWebview to openGuarded, which hides the overlay and passes it on.
QCoro::Task<void> ViewerWebViewStateNotifier::buildSettings(std::shared_ptr<ViewerWindowContext> context)
{
    try {
        QCoro::Task<ViewerSettingModel> building = getViewer(m_container, context);
        co_await std::move(building);
    } catch (const std::exception &e) {
        // The page still gets its book data, from the fallback entries.
        PagoraLog::error(u"Viewer settings build failed"_s, {.error = QString::fromUtf8(e.what())});
    }
}

// The prompt and message handlers hold the context weakly and do nothing once it is gone. The
// closed slot holds it strongly, so the close sequence gets this window's own context even if
// m_context already belongs to another. The raw window pointer is good in all of them because it
// is the window itself that calls.
void ViewerWebViewStateNotifier::wireWindow(ViewerWindow &window, const std::shared_ptr<ViewerWindowContext> &context)
{
    const std::weak_ptr<ViewerWindowContext> weakContext = context;
    ViewerWindow *windowPtr = &window;
    window.setPromptHandler([this, weakContext, windowPtr](const QString &text) -> std::optional<QString> {
        const std::shared_ptr<ViewerWindowContext> held = weakContext.lock();
        if (!held)
            return std::nullopt;
        return handlePrompt(windowPtr, *held, text);
    });
    connect(&window, &ViewerWindow::namedMessage, this,
            [this, weakContext, windowPtr](const QString &name, const QJsonValue &body) {
                if (const std::shared_ptr<ViewerWindowContext> held = weakContext.lock())
                    m_bridge.dispatch(name, *windowPtr, *held, body);
            });
    // Two kinds of message share this channel. A name that answerRequest knows is a question, and
    // its reply goes back to the page; other names are commands for the bridge. Text that does not
    // decode is dropped without a reply.
    connect(&window, &ViewerWindow::webMessage, this, [this, weakContext, windowPtr](const QString &text) {
        const std::shared_ptr<ViewerWindowContext> held = weakContext.lock();
        if (!held)
            return;
        const std::optional<WebMessage> message = decodeWebMessage(text);
        if (!message)
            return;
        if (const std::optional<QString> reply
            = answerRequest(windowPtr, *held, message->name, BookDataChannel::webMessage)) {
            windowPtr->postWebMessage(*reply);
            return;
        }
        m_bridge.dispatch(message->name, *windowPtr, *held, message->body);
    });
    connect(&window, &ViewerWindow::loadFinished, this, [this](const QUrl &, bool succeeded) {
        // The reader hides the overlay once it is ready; a page that failed to load never will.
        if (!succeeded)
            hideOverlay();
    });
    connect(&window, &ViewerWindow::closed, this, [this, windowPtr, context] { onWindowClosed(windowPtr, context); });
}

// Text that names no known request is still answered, with the two ids: book 12 and member 7 give
// {bookId: 12, memSeq: 7}.
QString ViewerWebViewStateNotifier::handlePrompt(ViewerWindow *window, ViewerWindowContext &context,
                                                 const QString &text)
{
    PagoraLog::debug(u"prompt is "_s + text);
    if (const std::optional<QString> reply = answerRequest(window, context, text, BookDataChannel::prompt))
        return *reply;
    // Not JSON: the reader reads this map text as it is.
    return u"{bookId: "_s + context.bookId() + u", memSeq: "_s + context.memberSeq + u'}';
}

// Serves both the prompt and the web message channel. None means that the name is not a question,
// and the caller decides what follows: handlePrompt answers with the ids, the web message slot
// dispatches to the bridge. A name added here therefore no longer reaches the bridge through web
// messages. The channel matters to the book data alone.
std::optional<QString> ViewerWebViewStateNotifier::answerRequest(ViewerWindow *window, ViewerWindowContext &context,
                                                                 const QString &name, BookDataChannel channel)
{
    auto *prefs = m_container.find<storage::PrefHelper>();
    if (name == u"getBookData"_s) {
        // Asking for the book data also renames the window, so the title follows the context's
        // book as it stands at that moment.
        if (window)
            window->setTitle(context.book.titleWithEpisode(context.episodePtr()));
        BookDataInputs inputs;
        // Without preferences, opacity and env keep the values BookDataInputs starts with, and the
        // page still gets an answer.
        if (prefs) {
            inputs.opacity = prefs->getViewerOpacity();
            inputs.env = prefs->getEnv();
        }
        inputs.noThumbnailUrl = m_container.read<FlavorConfig>().noThumbnailUrl();
        inputs.currentLocalPort = m_container.read<LocalServerStateNotifier>().port(PortKey::local);
        return bookDataText(context, channel, inputs);
    }
    if (name == u"getFontList"_s) {
        QJsonArray fonts;
        for (const platform::FontEntry &font : platform::installedFonts())
            fonts.append(QJsonObject{{u"path"_s, font.path}, {u"name"_s, font.name}});
        return QString::fromUtf8(QJsonDocument(fonts).toJson(QJsonDocument::Compact));
    }
    if (name == u"getPath"_s) {
        std::optional<QString> path;
        if (prefs)
            path = library::isPdfLike(context.book.fileTypeCode) ? prefs->getPdfPath() : prefs->getEpubPath();
        return json::literal(path.value_or(QString()));
    }
    // A missing history is the text null, which the page can parse. Returning none instead would
    // mark the request as unknown.
    if (name == u"getHistory"_s)
        return context.history ? QString::fromUtf8(context.history->toJson().toText()) : u"null"_s;
    return std::nullopt;
}

// A docent opening calls this twice, each time after a delay in which the user may close the
// window, so m_window is tested here and not by the callers. The host entry is built from the
// local port and the book's id, so book 42 points at /42/index.html there. Ids go in as JSON
// arguments, not as pieces of script, so quotes in them cannot break the call.
QCoro::Task<void> ViewerWebViewStateNotifier::loadDocentView(QString bookId, QString memberSeq, QString sessionId)
{
    PagoraLog::debug(u"@@ evaluateJavaScript : "_s + memberSeq + u", "_s + bookId);
    if (!m_window)
        co_return;
    const int local = m_container.read<LocalServerStateNotifier>().port(PortKey::local);
    const QJsonObject view{
        {u"host"_s, u"http://127.0.0.1:"_s + QString::number(local) + u'/' + bookId + u"/index.html"_s},
        {u"memSeq"_s, memberSeq},
        {u"bookSeq"_s, bookId},
        {u"sessionId"_s, sessionId},
    };
    QCoro::Task<QVariant> running = m_window->callPageFunction(u"window.loadDocentView"_s, QJsonArray{view});
    co_await std::move(running);
}

// A string result comes back bare and any other as its JSON text: the page's abc returns abc, its
// list [1,2] returns [1,2]. A caller cannot tell the string 3 from the number 3. None means that
// there was no window, while a null from the page is the text null.
QCoro::Task<std::optional<QString>> ViewerWebViewStateNotifier::evaluateJavascript(QString script)
{
    if (!m_window)
        co_return std::nullopt;
    QCoro::Task<QVariant> running = m_window->runJavaScript(script);
    QVariant result = co_await std::move(running);
    // Objects and lists reach us as the view's script values.
    if (result.metaType() == QMetaType::fromType<QJSValue>())
        result = result.value<QJSValue>().toVariant();
    if (result.typeId() == QMetaType::QString)
        co_return result.toString();
    // Objects, lists, numbers, null: their JSON text, so that nothing the page gave is lost.
    co_return json::literal(QJsonValue::fromVariant(result));
}

void ViewerWebViewStateNotifier::focusWebview()
{
    if (m_window)
        m_window->focus();
}

QCoro::Task<void> ViewerWebViewStateNotifier::closeViewer()
{
    const QPointer<ViewerWebViewStateNotifier> self(this);
    // runCloseSequence raises m_runningCloses before its first wait. For the loop below to see the
    // close requested here, the window must have emitted closed by the time close returns; a
    // window that emitted it later would let the caller go on too early.
    if (m_window && !m_window->isClosed())
        m_window->close();
    // Every close still running counts, also one the window's own button started.
    while (alive(self) && m_runningCloses > 0)
        co_await qCoro(this, &ViewerWebViewStateNotifier::closeFinished);
}

QCoro::Task<void> ViewerWebViewStateNotifier::openTestWindow(bool darkMode)
{
    QCoro::Task<void> opening = openGuarded([this, darkMode]() -> QCoro::Task<void> {
        const QPointer<ViewerWebViewStateNotifier> self(this);
        QCoro::Task<bool> starting = m_container.read<LocalServerStateNotifier>().startServer();
        // The result is dropped: the test window opens whether or not the server started. The wait
        // still matters, because createTestWindow reads a port from that server.
        co_await std::move(starting);
        if (!alive(self))
            co_return;
        QCoro::Task<void> closing = closeViewer();
        co_await std::move(closing);
        if (alive(self))
            createTestWindow(darkMode);
    });
    co_await std::move(opening);
}

ViewerWindow *ViewerWebViewStateNotifier::newWindow(const QString &title, bool dark)
{
    auto *prefs = m_container.find<storage::PrefHelper>();
    // Stored values that are not JSON objects of whole numbers give the defaults.
    const QRect geometry
        = viewerGeometry(prefs ? prefs->getWebviewSize() : std::nullopt,
                         prefs ? prefs->getViewerWindowPosition() : std::nullopt, m_options.mainWindowCorner());
    PagoraLog::debug(u"create webview "_s + getWebviewDataPath());
    // A failure of the engine, the profile or the window ends here as a null, so both callers test
    // the result before they touch m_window.
    try {
        // The profile carries the data folder and the viewers' user-agent suffix.
        ensureWebEngine();
        // The window's parent is this object: the destructor finds its windows among the direct
        // children and deletes them ahead of the profile.
        return new ViewerWindow(
            *m_engine, *m_profile, {.geometry = geometry, .title = title, .dark = dark},
            [this](int port) { return trustsPort(port); }, this);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"create webview error "_s + QString::fromUtf8(e.what()));
        PagoraLog::error(u"Create webview error"_s, {.error = QString::fromUtf8(e.what())});
        return nullptr;
    }
}

void ViewerWebViewStateNotifier::createTestWindow(bool darkMode)
{
    // A zero-height title bar with a top inset has no counterpart here: the window keeps its
    // system frame.
    ViewerWindow *window = newWindow(QLatin1String(kTestWindowTitle), darkMode);
    if (!window)
        return;
    m_window = window;
    // With no context there is no listener either, so hot keys other than W have no effect in a
    // test window.
    m_context.reset();
    // It shows no item: the last book's id would name one that is no longer open.
    m_viewerBookId.clear();
    Q_EMIT windowChanged();
    // No close sequence: the holder only forgets the window, so closeViewer has nothing to wait for.
    connect(window, &ViewerWindow::closed, this, [this, window] {
        // Another window may have taken m_window by the time this one reports its close, and that
        // one must not be forgotten.
        if (m_window == window) {
            m_window.clear();
            Q_EMIT windowChanged();
        }
        window->deleteLater();
    });
    const int port = m_container.read<LocalServerStateNotifier>().port(PortKey::webtoon);
    window->load(QUrl(u"http://127.0.0.1:"_s + QString::number(port)));
}

// The listener is disposed first, while the window it was made for still exists. Members are
// cleared before the sequence starts, so isAnyOpen is already false while the logs are being sent.
// If m_window names another window, its state is left alone, but this window's close sequence runs
// all the same.
void ViewerWebViewStateNotifier::onWindowClosed(ViewerWindow *window, std::shared_ptr<ViewerWindowContext> context)
{
    if (context->listener)
        context->listener->dispose();
    if (m_window == window) {
        m_window.clear();
        m_context.reset();
        Q_EMIT windowChanged();
    }
    // Deferred because this runs inside the window's own closed signal; deleting the window here
    // would destroy the object that is still emitting.
    window->deleteLater();
    runDetached(runCloseSequence(std::move(context)), u"viewer close"_s);
}

// The order carries data: the push gives the view percent that the review prompt, the PC log, the
// member history and the reading percents use, so it runs before them. The posts are awaited one
// after another, and a failed one does not stop the rest. If the holder goes away during a wait,
// the remaining steps are dropped.
QCoro::Task<void> ViewerWebViewStateNotifier::runCloseSequence(std::shared_ptr<ViewerWindowContext> context)
{
    const QPointer<ViewerWebViewStateNotifier> self(this);
    // Openings and closeViewer wait for this count: it comes down however the sequence ends, a
    // step that throws outside its own catch included.
    ++m_runningCloses;
    // The guard also fires when an alive check below returns early. The count is then left alone,
    // since the holder is being destroyed and its destructor wakes the waiters itself.
    const auto ended = qScopeGuard([self] {
        if (!alive(self))
            return;
        --self->m_runningCloses;
        Q_EMIT self->closeFinished();
    });
    Container &container = m_container;
    // Kind and ids are taken once, before the first wait, so the steps that receive item agree on
    // what was closed.
    const ClosingItem item{.context = context,
                           .isEpisode = context->episodePtr() != nullptr,
                           .bookId = context->bookId(),
                           .itemId = context->itemId()};
    // A series switch keeps its overlay up until the next book's viewer is ready.
    if (!m_isNextSeries)
        hideOverlay();
    // Has to come before the push: for an episode, pushOnClose writes location and percent into
    // the same ViewerLogUtil, and a reset after that could wipe them before logViewerClose runs.
    resetViewerLog(container);

    // Measured before the push, so time spent on uploads does not count as reading. Whole seconds:
    // 125900 ms give 125. A stopwatch that was not started gives 0.
    const qint64 viewSeconds = context->stopwatch.isValid() ? context->stopwatch.elapsed() / 1000 : 0;
    ViewerPCLogModel record = closeRecord(*context, viewSeconds);

    // Step by step; a step that fails is logged and the next one runs.
    QCoro::Task<ViewerPCLogModel> pushing = pushOnClose(item, record);
    record = co_await std::move(pushing);
    if (!alive(self))
        co_return;

    saveReadPercent(container, item);

    // Detached, so the logs below do not wait for the review check.
    runDetached(library::ReviewPrompt::checkReviewPopup(container, context->owner, record.viewPercent),
                u"checkReviewPopup"_s);

    // postReadingBookClose has no catch of its own, unlike the other posting steps, so the failure
    // is caught here to keep the sequence going.
    try {
        QCoro::Task<void> posting = postReadingBookClose(context, viewSeconds);
        co_await std::move(posting);
    } catch (...) {
        logStepFailure("reading-book log", std::current_exception());
    }
    if (!alive(self))
        co_return;

    // Of the two kinds, only books post a PC log on close; an episode's close goes on to the
    // viewer log and the member history.
    if (!item.isEpisode) {
        QCoro::Task<void> posting = postPcLogOnClose(item, record);
        co_await std::move(posting);
        if (!alive(self))
            co_return;
    }

    logViewerClose(container, item);

    QCoro::Task<void> recording = postMemberHistoryOnClose(item, record);
    co_await std::move(recording);
    if (!alive(self))
        co_return;

    publishReadingPercent(container, item, record);

    // Comes after the history post has ended, whether or not that worked. Without a registered
    // library there is nothing to refresh, and the two steps below still run.
    if (auto *library = container.find<LibraryStateRefresh>()) {
        QCoro::Task<void> refreshing = refreshLastRead(library);
        co_await std::move(refreshing);
        if (!alive(self))
            co_return;
    }

    stopReadingAloudOnClose(container);
    showMainWebview(container);
}

// Fills in what is known without the push: member, library, seconds and time. Percent and book
// type are added by pushOnClose. Ids that are not whole numbers stay none.
ViewerPCLogModel ViewerWebViewStateNotifier::closeRecord(const ViewerWindowContext &context, qint64 viewSeconds) const
{
    ViewerPCLogModel record;
    record.memSeq = wholeNumber(context.memberSeq);
    record.viewTime = viewSeconds;
    record.librarySeq = wholeNumber(context.librarySeq);
    record.readAt = m_options.now().toString(QLatin1String(kReadAtFormat));
    return record;
}

// Copies just the percent and the book type from the pushed record, so the member, library and
// times set by closeRecord survive. If the push fails, the record goes back as it came and the
// later steps run with it. An episode's location and percent are also left in ViewerLogUtil, after
// the reset and ahead of the close log.
QCoro::Task<ViewerPCLogModel> ViewerWebViewStateNotifier::pushOnClose(ClosingItem item, ViewerPCLogModel record)
{
    const QPointer<ViewerWebViewStateNotifier> self(this);
    Container &container = m_container;
    try {
        QCoro::Task<ViewerPCLogModel> pushing = m_options.closePush(*item.context);
        const ViewerPCLogModel pushed = co_await std::move(pushing);
        record.viewPercent = pushed.viewPercent;
        record.bookType = pushed.bookType;
        if (item.isEpisode && alive(self)) {
            ViewerLogUtil &log = container.read<ViewerLogUtil>();
            log.location = pushed.location;
            log.viewPercent = pushed.viewPercent;
        }
    } catch (...) {
        logStepFailure("push", std::current_exception());
    }
    co_return record;
}

// Like the other steps that wait, this takes item and record by value: the copies live in the
// coroutine's own frame, where a reference could dangle after a suspension.
QCoro::Task<void> ViewerWebViewStateNotifier::postPcLogOnClose(ClosingItem item, ViewerPCLogModel record)
{
    Container &container = m_container;
    try {
        const ViewerRepository repository = viewerRepositoryProvider(container);
        QCoro::Task<void> posting = repository.postViewerPcLog(record, item.bookId, QLatin1String(kCloseMode));
        co_await std::move(posting);
    } catch (...) {
        logStepFailure("pc log", std::current_exception());
    }
}

// A book sends its view percent alone; an episode adds the book's id, reader name and badge values
// and its own uuid. serviceId is the book's id in both cases. A missing percent or badge value
// goes out as JSON null, so the key stays present, while a missing reader name becomes empty text.
QCoro::Task<void> ViewerWebViewStateNotifier::postMemberHistoryOnClose(ClosingItem item, ViewerPCLogModel record)
{
    Container &container = m_container;
    try {
        const BookModel &book = item.context->book;
        const QString &bookId = item.bookId;
        const QJsonValue viewPercent = record.viewPercent ? QJsonValue(*record.viewPercent) : QJsonValue();
        QJsonObject detail{{u"view_percent"_s, viewPercent}};
        if (item.isEpisode) {
            const std::optional<BookBadgeModel> &badge = book.badge;
            const auto badgeValue
                = [](const std::optional<qint64> &value) { return value ? QJsonValue(*value) : QJsonValue(); };
            detail = QJsonObject{
                {u"content_id"_s, bookId},
                {u"view_percent"_s, viewPercent},
                {u"reader_name"_s, book.readerName.value_or(QString())},
                {u"badge"_s,
                 QJsonObject{
                     {u"audio_category_icon_value"_s, badge ? badgeValue(badge->audioCategoryIconValue) : QJsonValue()},
                     {u"audio_leader_icon_value"_s, badge ? badgeValue(badge->audioLeaderIconValue) : QJsonValue()},
                 }},
                {u"episode_uuid"_s, item.itemId},
            };
        }
        const MemberRepository members = memberRepositoryProvider(container);
        QCoro::Task<QJsonValue> posting = members.postMemberHistory({.serviceId = bookId, .detail = detail});
        co_await std::move(posting);
    } catch (...) {
        logStepFailure("member history", std::current_exception());
    }
}

// Does nothing for books that are not of an audio type. The shared context is held by this frame,
// which keeps context->book alive while the push below works on it. Exceptions go to the caller,
// which logs them.
QCoro::Task<void> ViewerWebViewStateNotifier::postReadingBookClose(std::shared_ptr<ViewerWindowContext> context,
                                                                   qint64 viewSeconds)
{
    if (!BookModel::isAudioFileType(context->book.fileTypeCode))
        co_return;
    const QPointer<ViewerWebViewStateNotifier> self(this);
    Container &container = m_container;
    // Taken before the push, so a slow upload does not move the reading time.
    const QString readAt = m_options.now().toString(QLatin1String(kReadAtFormat));
    // A push of its own rather than the close's first result: the reading-book log carries the
    // record this second push returns, the book's own also while one of its episodes is open.
    QCoro::Task<ViewerPCLogModel> pushing = pushBookAnnotations(container, context->book);
    const ViewerPCLogModel pushed = co_await std::move(pushing);
    if (!alive(self))
        co_return;
    // The pushed record is the base, and method, mode, time, seconds and book id are laid over it.
    // The seconds are those measured at the start of the close, not a new reading of the
    // stopwatch.
    const ViewerPCLogModel record = pushed.copyWith(QLatin1String(ViewerPCLogModel::kReadingBookMethod),
                                                    QLatin1String(kCloseMode), readAt, viewSeconds, context->bookId());
    const ViewerRepository repository = viewerRepositoryProvider(container);
    QCoro::Task<ViewerReadingBookLogModel> posting = repository.postReadingBookLog(record);
    co_await std::move(posting);
}

} // namespace tindral::viewer
