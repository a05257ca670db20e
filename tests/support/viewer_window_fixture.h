#pragma once

// A client wired for viewer windows: real preferences and database in a temporary application-
// support folder, the real HTTP client against the fake service, a real local content server on
// free ports whose five readers serve the fixture reader page, and recording stand-ins for the
// main web view, the overlay, the library refresh and the screen that opened the book.

#include "service/container/container.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/open_book_host.h"
#include "service/neighbours/overlays.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/client_wiring.h"
#include "support/fake_service.h"
#include "support/fake_viewer_reports.h"
#include "support/fake_viewer_sync.h"
#include "support/fake_viewer_window.h"
#include "support/local_server_fixture.h"
#include "support/service_fakes.h"
#include "support/session_fakes.h"
#include "viewer/window/viewer_web_view_state_notifier.h"
#include "viewer/window/viewer_window.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTest>

#include <chrono>
#include <memory>

namespace tindral::test {

// Keeps its own call list, apart from the harness's shared one, so the order of overlay calls
// against web view calls is not recorded. A QCoro task starts at the call, so `calls` and `shown`
// are already set before the caller awaits. The text and downloading overlays leave no trace.
class RecordingOverlays final : public Overlays
{
public:
    QCoro::Task<void> showToast(QString message) override
    {
        calls.append(QStringLiteral("toast ") + message);
        co_return;
    }
    QCoro::Task<void> showLoadingOverlay() override
    {
        calls.append(QStringLiteral("show"));
        shown = true;
        co_return;
    }
    QCoro::Task<void> showTextOverlay(QString) override { co_return; }
    QCoro::Task<void> showDownloadingOverlay() override { co_return; }
    void hideLoadingOverlay() override
    {
        calls.append(QStringLiteral("hide"));
        shown = false;
    }
    QStringList calls;
    bool shown = false;
};

// Answers with defaults: an empty episode status, and false for either open request. Review popups
// are counted; pay modals and message dialogs pass unrecorded.
class RecordingBookHost final : public OpenBookHost
{
public:
    QCoro::Task<EpisodeStatusModel> checkEpisode(bool, QString) override { co_return EpisodeStatusModel{}; }
    QCoro::Task<bool> openEpisode(QString, OpenEpisodeOptions) override { co_return false; }
    QCoro::Task<bool> openBookBySeq(QString, OpenBookOptions) override { co_return false; }
    QCoro::Task<void> showReviewPopup() override
    {
        ++reviewPopups;
        co_return;
    }
    void showPayModal() override { }
    QCoro::Task<void> showMessageDialog(QString) override { co_return; }
    int reviewPopups = 0;
};

// An unreadable page ends the whole test process through qFatal, so a wrong folder shows at once
// instead of as a time-out in waitForReader.
inline QByteArray readerFixturePage()
{
    // The viewer tests' page, by that folder's path, whichever folder's test uses this harness.
    QFile page(QStringLiteral(TINDRAL_VIEWER_TEST_DIR "/reader_fixture.html"));
    if (!page.open(QIODevice::ReadOnly))
        qFatal("the reader fixture page is missing");
    return page.readAll();
}

class ViewerHarness
{
public:
    static constexpr auto kMainCorner = QPoint(120, 80);
    static constexpr auto kNoThumbnail = "http://127.0.0.1:9/no-thumbnail.png";

    // The initializers use `calls` and `service`, which works because both are declared above
    // `webview` and `library`. Moving them below would use members that are not yet built.
    explicit ViewerHarness(viewer::ViewerWebViewStateNotifier::Options options = {})
        : webview(calls, service.baseUrl(FakeHost::web))
        , library(calls)
    {
        prefs = &wireClient(container, service, monitor, delays, QStringLiteral("S-1"), QLatin1String(kNoThumbnail));
        prefs->setMemberSeq(QStringLiteral("99"));
        prefs->setLibrarySeq(QStringLiteral("7"));
        container.registerRef<MainWebviewController>(webview);
        container.registerRef<LibraryStateRefresh>(library);
        container.registerRef<Overlays>(overlays);

        // One page stands in for five readers, so waitForReader can look for the same `__replies`
        // array whichever of them is opened. The files are on disk before the server is built on
        // this folder.
        const QByteArray page = readerFixturePage();
        for (const char *name : {"epub_reader", "pspdf_reader", "spinoff_reader", "story_reader", "webtoon_reader"})
            writeFile(appDir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/index.html"), page);
        writeFile(appDir.path() + QStringLiteral("/epub_reader/lib/ePub.js"), "EPUBJS");
        server = &container.put(std::make_unique<viewer::LocalServerStateNotifier>(viewer::LocalServerOptions{
            .ports = anyPorts(),
            .supportDirectory = appDir.path(),
            .fontRoots = QStringList{appDir.filePath(QStringLiteral("fonts")) + QLatin1Char('/')}}));

        answerViewerReports(service,
                            FakeViewerReports{.books = {QStringLiteral("B1"), QStringLiteral("P1")},
                                              .episodes = {QStringLiteral("E1")}});
        answerViewerWindow(service,
                           {QStringLiteral("B1"), QStringLiteral("P1"), QStringLiteral("D1"), QStringLiteral("A1"),
                            QStringLiteral("E1")});

        // A delay given by the test is kept. The default notes the requested time and finishes
        // without suspending, so a test reads `waits` instead of sleeping.
        if (!options.delay)
            options.delay = [this](std::chrono::milliseconds wait) -> QCoro::Task<void> {
                waits.append(wait);
                co_return;
            };
        if (!options.mainWindowCorner)
            options.mainWindowCorner = [] { return kMainCorner; };
        // Built after both option defaults are filled in. Ownership moves in through the
        // unique_ptr; `viewers`, like `server`, only borrows.
        viewers = &container.put(std::make_unique<viewer::ViewerWebViewStateNotifier>(container, options));
    }

    // The wait has to sit in the destructor body, since the members that a close sequence uses are
    // destroyed right after it. It runs the event loop for up to ten seconds; on a time-out the
    // comparison fails the test and destruction goes on.
    ~ViewerHarness()
    {
        // Close sequences still running end with the fake service answering them.
        QTRY_COMPARE_WITH_TIMEOUT(viewers->runningCloses(), 0, 10000);
    }

    [[nodiscard]] storage::DatabaseStateNotifier &db() { return container.read<storage::DatabaseStateNotifier>(); }

    // Returns the record as saved, ready to pass to saveEpisode.
    BookModel saveBook(const QString &id, FileTypeCode type, const QString &title = QStringLiteral("책 제목"))
    {
        BookModel book{id};
        book.contentCode = 1;
        book.fileTypeCode = type;
        book.contentName = title;
        book.author = QStringLiteral("저자");
        db().saveBook(book);
        return book;
    }

    // Copies the book's id and file type, so the two records agree, and embeds the book itself. It
    // makes no saveBook call, so a test that needs the book's own row saves it first.
    EpisodeModel saveEpisode(const QString &uuid, const BookModel &book)
    {
        EpisodeModel episode;
        episode.episodeUuid = uuid;
        episode.bookId = book.bookId;
        episode.fileTypeCode = book.fileTypeCode;
        episode.sortNumber = 3;
        episode.episodeTypeCode = QStringLiteral("02");
        episode.book = book;
        db().saveEpisode(episode);
        return episode;
    }

    // The open window, once its reader page has loaded and its bridge is up.
    viewer::ViewerWindow *waitForReader()
    {
        // Polls up to 100 times with 50 ms between tries, about five seconds plus the scripts' own
        // time. An invalid or false result counts as not ready. The result is null when no window
        // is open, when it closes during the wait, or when the tries run out.
        viewer::ViewerWindow *window = viewers->window();
        if (!window)
            return nullptr;
        for (int i = 0; i < 100; ++i) {
            const QVariant up = awaitTask(window->runJavaScript(QStringLiteral("window.__replies.length >= 2")));
            if (up.toBool())
                return window;
            QTest::qWait(50);
            // qWait runs the event loop, in which the window may have been closed, so the notifier
            // is asked again before the pointer is used in the next round.
            if (!viewers->window())
                return nullptr;
        }
        return nullptr;
    }

    // With no open window the result is an invalid QVariant, so a comparison with a real value
    // fails instead of crashing.
    QVariant run(const QString &script)
    {
        viewer::ViewerWindow *window = viewers->window();
        return window ? awaitTask(window->runJavaScript(script)) : QVariant();
    }

    // Declared before the container: the container's holders use them until it goes.
    TempAppDir appDir;
    FakeService service;
    // The service keeps what the viewer's sync pushes and hands it back to its pulls.
    FakeViewerSync sync{service};
    FakeConnectivityMonitor monitor;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    QStringList calls;
    RecordingWebview webview;
    RecordingLibraryState library;
    RecordingOverlays overlays;
    std::shared_ptr<RecordingBookHost> host = std::make_shared<RecordingBookHost>();
    // Filled by the default delay alone; it stays empty when the test passes its own.
    QList<std::chrono::milliseconds> waits;
    Container container;
    storage::PrefHelper *prefs = nullptr;
    viewer::LocalServerStateNotifier *server = nullptr;
    viewer::ViewerWebViewStateNotifier *viewers = nullptr;
};

} // namespace tindral::test
