#pragma once

// The script channel for real: the fake web host's page in an offscreen main web view posts
// messages to the client's page-message handler, over a client as the open flows see it (real
// preferences and database in a temporary folder, the real HTTP client against the fake service)
// with recording screens at the edges (viewer windows, overlays, dialogs, browser, logout).
//
// A test executable using it calls QtWebEngineQuick::initialize() in `static void initMain()`
// and imports the Tindral.Ui plugin.

#include "platform/app_paths.h"
#include "service/json/literal.h"
#include "service/neighbours/main_web_view_controller.h"
#include "support/fake_web_pages.h"
#include "support/open_fakes.h"
#include "ui/web_view/open_viewer_access.h"
#include "ui/web_view/web_message_handler.h"
#include "ui/web_view/web_view_controller_state_notifier.h"
#include "web_view_waits.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace tindral::test {

// The viewer as the handler reads it: open or not, with the id of its item; a jump is recorded.
class ScriptedViewerAccess final : public ui::webview::OpenViewerAccess
{
public:
    explicit ScriptedViewerAccess(QStringList &calls)
        : m_calls(calls)
    {
    }
    [[nodiscard]] bool isOpen() const override { return open; }
    [[nodiscard]] QString openId() const override { return id; }
    [[nodiscard]] QString windowText() const override
    {
        return open ? QStringLiteral("ViewerWindow ") + id : QStringLiteral("null");
    }
    QCoro::Task<void> display(QString location) override
    {
        m_calls.append(QStringLiteral("viewer.display ") + location);
        co_return;
    }

    bool open = false;
    QString id;

private:
    QStringList &m_calls;
};

class LogoutRecorder final : public SessionLogout
{
public:
    explicit LogoutRecorder(QStringList &calls)
        : m_calls(calls)
    {
    }
    QCoro::Task<void> logout(bool isExpiry) override
    {
        m_calls.append(isExpiry ? QStringLiteral("logout expiry") : QStringLiteral("logout"));
        co_return;
    }

private:
    QStringList &m_calls;
};

struct MessageFixture
{
    static constexpr int kTimeoutMs = 10000;

    MessageFixture()
    {
        platform::setWebCacheDirOverride(webCache.path());
        hosts = std::make_unique<HostsFileOverride>(service);
        answerWebPages(service);
        prefs = &wireClient(container, service, monitor, delays, kSession, install() + "/none.png");
        prefs->setUUID(kDeviceUuid);
        container.registerRef<ViewerWindows>(viewer);
        container.registerRef<Overlays>(overlays);
        container.registerRef<CrashLogSender>(crashLog);
        container.registerRef<PromptDialogs>(dialogs);
        container.registerRef<design::DialogPresenter>(presenter);
        container.registerRef<SessionLogout>(logoutCalls);
        container.put<platform::UrlLauncher>(std::make_unique<RecordingLauncher>(calls));
        container.put(std::make_unique<library::OpenFlowTiming>(library::OpenFlowTiming{
            [this](std::chrono::milliseconds wait) { return clock.wait(wait); }, [this] { return now; }}));
        answerMember(service, FakeMember{});

        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 800; height: 600; visible: false }",
                          QUrl(QStringLiteral("qrc:/web_message_host.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ui::webview::WebViewControllerStateNotifier::Options options;
        options.delay = [this](std::chrono::milliseconds duration) { return clock.wait(duration); };
        options.hostWindow = [this] { return window.get(); };
        controller = std::make_unique<ui::webview::WebViewControllerStateNotifier>(container, options);
        container.registerRef<MainWebviewController>(*controller);
        handler = std::make_unique<ui::webview::PageMessageHandler>(
            container, *controller, ui::webview::PageMessageHandler::Options{viewerAccess, &dialogs});
        controller->attachHandler(handler.get());
    }

    ~MessageFixture()
    {
        if (auto *downloads = container.find<library::BookDownloadStateNotifier>())
            awaitTask(downloads->stopDownloads(QString()));
        handler.reset();
        controller.reset();
        window.reset();
        hosts.reset();
        platform::setWebCacheDirOverride({});
    }

    [[nodiscard]] QString install() const { return service.baseUrl(FakeHost::install); }
    [[nodiscard]] QString web(const QString &path = {}) const { return service.baseUrl(FakeHost::web) + path; }
    [[nodiscard]] QString otherOrigin(const QString &path) const
    {
        return QStringLiteral("http://localhost:%1").arg(service.port(FakeHost::web)) + path;
    }

    [[nodiscard]] int loads(const QString &path) const { return pageLoads(service, path); }
    // Sets the view up on the web host's home page.
    [[nodiscard]] bool start() { return startOnHome(*controller, service, kTimeoutMs); }
    [[nodiscard]] bool idle() const { return waitIdle(*controller, kTimeoutMs); }
    [[nodiscard]] bool open(const QString &url, const QString &path)
    {
        return openAndWait(*controller, service, url, path, kTimeoutMs);
    }

    // The page posts the text on the channel as its own script would.
    void postText(const QString &text)
    {
        awaitTask(controller->runJavaScript(QStringLiteral("tindralChannel.postMessage(%1)").arg(json::literal(text))));
    }
    void post(const QString &function, const QByteArray &parameter)
    {
        awaitTask(controller->runJavaScript(
            QStringLiteral("pagora.post(%1, %2)").arg(json::literal(function), QString::fromUtf8(parameter))));
    }

    // Every reply the page has seen, oldest first.
    [[nodiscard]] QList<QJsonObject> replies() const
    {
        QList<QJsonObject> all;
        for (const QJsonValue &reply : pageEvents(service, QStringLiteral("reply")))
            all.append(reply.toObject());
        return all;
    }
    [[nodiscard]] QList<QJsonObject> repliesTo(const QString &id) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &reply : replies()) {
            if (reply.value(QStringLiteral("id")) == QJsonValue(id))
                found.append(reply);
        }
        return found;
    }
    // Waits until everything the page posted before has been handled and its replies seen: the
    // count row answers at once, and the page reports replies in order.
    [[nodiscard]] bool settle()
    {
        const QString id = QStringLiteral("settle-%1").arg(++m_settles);
        post(QStringLiteral("getBookDownloadCount"), QStringLiteral("{id: '%1'}").arg(id).toUtf8());
        return QTest::qWaitFor([&] { return !repliesTo(id).isEmpty(); }, kTimeoutMs);
    }

    // Stored rows.
    BookModel storeBook(const QString &id, std::function<void(BookModel &)> edit = {})
    {
        BookModel book(id);
        book.bookSeq = id;
        book.fileTypeCode = FileTypeCode::epub;
        book.contentName = QStringLiteral("책 ") + id;
        if (edit)
            edit(book);
        database().saveBook(book);
        return book;
    }
    void storeEpisode(const QString &bookId, const QString &uuid, qint64 sortNumber)
    {
        BookModel book(bookId);
        book.bookSeq = bookId;
        book.fileTypeCode = FileTypeCode::webtoon;
        book.contentName = QStringLiteral("연재 ") + bookId;
        EpisodeModel episode;
        episode.episodeUuid = uuid;
        episode.bookId = bookId;
        episode.fileTypeCode = FileTypeCode::webtoon;
        episode.sortNumber = sortNumber;
        episode.expireDDay = 3;
        episode.readPercent = 40;
        episode.book = book;
        database().saveEpisode(episode);
    }
    // The service's page of a book's episodes.
    void scriptEpisodeList(const QString &bookId, const QStringList &uuids, qint64 count)
    {
        QJsonArray results;
        for (const QString &uuid : uuids)
            results.append(QJsonObject{{QStringLiteral("episode_uuid"), uuid}});
        service.on(
            FakeHost::apis, "GET", QStringLiteral("/contents/content/%1/episodes/").arg(bookId),
            FakeReply::json(QJsonObject{{QStringLiteral("count"), count}, {QStringLiteral("results"), results}}));
    }
    void scriptSummary(const QString &id, int fileTypeCode)
    {
        service.on(FakeHost::apis, "GET", QStringLiteral("/v3/content/summary/book/%1/").arg(id),
                   FakeReply::json(bookJson(id, fileTypeCode)));
    }
    // Everything a readable PDF book needs from its summary to its package.
    void scriptReadableBook(const QString &id)
    {
        scriptSummary(id, kPdfCode);
        service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/"),
                   FakeReply::json(QJsonObject{
                       {QStringLiteral("content_info"), QJsonArray{rightsJson(id, QStringLiteral("00"))}}}));
        service.on(
            FakeHost::apis, "GET", QStringLiteral("/v3/viewer/transaction/book/%1/").arg(id),
            FakeReply::json(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("status"), true}}}}));
        scriptPdfPackage(service, id);
    }
    // Anything in the queue in the given state.
    void queueBook(const QString &id, BookDownloadState state)
    {
        auto book = std::make_shared<BookModel>(id);
        book->fileTypeCode = FileTypeCode::pdf;
        container.read<library::BookDownloadStateNotifier>().updateState(state, book, 0.0);
    }

    storage::DatabaseStateNotifier &database() { return container.read<storage::DatabaseStateNotifier>(); }
    // Requests to the service's REST and install hosts (the web host's pages aside).
    [[nodiscard]] qsizetype serviceRequests() const
    {
        qsizetype count = 0;
        for (const RecordedRequest &request : service.requests()) {
            if (request.host != FakeHost::web)
                ++count;
        }
        return count;
    }

    static inline const QString kSession = QStringLiteral("S-WEB-5e1d");

    TempAppDir appDir;
    QTemporaryDir webCache;
    FakeConnectivityMonitor monitor;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    FakeService service;
    std::unique_ptr<HostsFileOverride> hosts;
    ConsoleCapture console;
    QStringList calls;
    HostViewer viewer{calls};
    RecordingOverlayCalls overlays{calls};
    CrashReports crashLog;
    ScriptedDialogPresenter presenter;
    ScriptedPromptDialogs dialogs{presenter};
    LogoutRecorder logoutCalls{calls};
    std::shared_ptr<ScriptedViewerAccess> viewerAccess = std::make_shared<ScriptedViewerAccess>(calls);
    ManualClock clock;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    Container container;
    storage::PrefHelper *prefs = nullptr;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<ui::webview::WebViewControllerStateNotifier> controller;
    std::unique_ptr<ui::webview::PageMessageHandler> handler;

private:
    int m_settles = 0;
};

} // namespace tindral::test
