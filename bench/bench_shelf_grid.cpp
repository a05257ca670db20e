// Times the offline shelf as the member sees it: the real shelf page and downloaded-books grid,
// offscreen with the software scene graph, over a database of 5,000 books with stored covers,
// against the same page over 60 books (the anchor):
//   - the first frame that shows the grid's rows, from the moment the page is made;
//   - the frame time while stepping through the grid to its end and back (median and p95);
//   - how many shelf cells exist at once (the grid makes only the rows on screen).
// Prints figures only; there is no pass or fail.
//
//   bench_shelf_grid [--books 5000] [--anchor 60] [--step 240]

#include "library/files/book_storage.h"
#include "service/neighbours/main_web_view_controller.h"
#include "shell/shell_context.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/client_wiring.h"
#include "support/fake_covers.h"
#include "support/fake_service.h"
#include "support/render_fixture.h"
#include "support/service_fakes.h"
#include "support/session_fakes.h"
#include "support/test_env.h"
#include "ui/ui_registration.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

constexpr QSize kWindow{1280, 800};
// An upper limit for one wait: a step for which no frame is swapped enters the figures as about
// 2000 ms.
constexpr int kFrameWaitMs = 2000;

// All fields stay zero when the page or its grid did not show; main tests for that before
// dividing.
struct Run
{
    double firstFrameMs = 0;
    double medianFrameMs = 0;
    double p95FrameMs = 0;
    int steps = 0;
    int maxLiveCells = 0;
};

// Every shelf cell alive under the item, shown or kept for reuse.
int liveCells(QQuickItem *item)
{
    // A cell is recognised by having a bookState property, so renaming that property in the cell
    // would make the count zero.
    int count = item->property("bookState").isValid() ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        count += liveCells(child);
    return count;
}

QQuickItem *findIn(QQuickItem *item, const QString &name) { return DesignRenderer::findIn(item, name); }

// Asks for a redraw and runs the event loop until the window reports a swapped frame. Returns
// false if the time limit passes first.
bool waitForFrame(QQuickWindow *window)
{
    bool swapped = false;
    // Connected before update() so that the swap cannot be missed.
    const QMetaObject::Connection connection
        = QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window->update();
    const bool drawn = QTest::qWaitFor([&swapped] { return swapped; }, kFrameWaitMs);
    // The lambda refers to a local variable, so the connection must not outlive this call.
    QObject::disconnect(connection);
    return drawn;
}

// Builds a complete client with its own directory, fakes and database, so the anchor run leaves no
// rows behind for the larger one. The renderer is declared after the fakes it refers to and is
// therefore destroyed before them.
Run measure(int books, double step)
{
    TempAppDir dir;
    FakeService service;
    FakeConnectivityMonitor monitor;
    monitor.current = {platform::ConnectionKind::none};
    auto delays = std::make_shared<RecordedDelays>();
    QStringList calls;
    RecordingWebview webview{calls, service.baseUrl(FakeHost::web)};
    // Set inside the callback given to the renderer's constructor and used once that has returned.
    storage::PrefHelper *prefs = nullptr;
    DesignRenderer r([&](Container &c) {
        prefs = &wireClient(c, service, monitor, delays, u"S1"_s, noThumbnailUrl(service));
        c.registerRef<MainWebviewController>(webview);
    });
    shell::ShellContext::attach(r.engine, r.container);
    auto &screens = r.container.read<shell::ScreenRegistry>();
    screens.registerScreen(u"MyShelfScreen"_s, QUrl(QLatin1String(ui::kMyShelfScreen)));
    screens.registerScreen(u"MyShelfAllScreen"_s, QUrl(QLatin1String(ui::kMyShelfAllScreen)));
    prefs->setMemberNickname(u"책벌레"_s);

    // The stored books and their covers, as downloads leave them.
    auto &database = r.container.read<storage::DatabaseStateNotifier>();
    QDir().mkpath(library::BookStorage::getCoverImagePath());
    const QByteArray cover = FakeCovers::defaultNoThumbnail();
    // One transaction for all the books, because a commit per book would make the setup of
    // thousands of rows slow. None of the setup is timed.
    database.database().connection().exec(u"BEGIN;"_s);
    for (int i = 0; i < books; ++i) {
        // The number ties a book to its cover: book 0 has id 100000, a thumbnail address ending in
        // 100000.png and a stored file of the same name.
        BookModel book(u"%1"_s.arg(100000 + i));
        book.bookSeq = book.bookId;
        book.contentCode = 1;
        book.contentName = u"책 제목 %1"_s.arg(i);
        book.author = u"지은이 %1"_s.arg(i % 97);
        // One minute apart, so that no two books share a creation time: book 60 is dated 01:00.
        book.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 60).toString(Qt::ISODate);
        book.fileTypeCode = FileTypeCode::epub;
        book.contentThumbUrl = u"https://img.example/%1.png"_s.arg(100000 + i);
        database.saveBook(book);
        QFile file(library::BookStorage::getCoverImagePath() + u"/%1.png"_s.arg(100000 + i));
        if (file.open(QIODevice::WriteOnly))
            file.write(cover);
    }
    database.database().connection().exec(u"COMMIT;"_s);
    monitor.change({platform::ConnectionKind::none});
    // The page is made only after the client has taken in the offline state, so the change does
    // not fall into the timed part.
    QTest::qWaitFor([&] { return r.container.read<NetworkStateNotifier>().state() != NetworkState::connected; });

    Run run;
    QElapsedTimer clock;
    // Started before show(), so loading the page and filling the grid both count towards the first
    // frame.
    clock.start();
    QQuickItem *root = r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Shell\nLoading {\n"
                              "  MyShelfShell { anchors.fill: parent; screen: \"MyShelfAllScreen\"; "
                              "location: \"/my_shelf/all\" }\n}\n",
                              kWindow);
    QQuickItem *grid = root ? findIn(root, u"shelfGrid"_s) : nullptr;
    if (!grid) {
        std::fprintf(stderr, "the shelf page did not show\n");
        return run;
    }
    // A count above zero means that the grid has its rows, not that they are drawn; the frame
    // awaited next shows them.
    QTest::qWaitFor([&] { return grid->property("count").toInt() > 0; }, 30000);
    waitForFrame(r.view.get());
    run.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;

    std::vector<double> frames;
    // Moves the grid, waits for a frame and stores the time. The cells are counted after the
    // sample is taken, so walking the item tree does not add to it.
    auto stepTo = [&](double y) {
        grid->setProperty("contentY", y);
        QElapsedTimer frame;
        frame.start();
        waitForFrame(r.view.get());
        frames.push_back(double(frame.nsecsElapsed()) / 1e6);
        run.maxLiveCells = std::max(run.maxLiveCells, liveCells(grid));
    };
    // A view's content need not begin at 0, so all positions are taken from its origin.
    const double top = grid->property("originY").toDouble();
    // A function and not a value, because the grid can revise its content height while it scrolls;
    // each loop test reads the current one.
    auto bottom = [&] { return top + grid->property("contentHeight").toDouble() - grid->height(); };
    // With content 10,000 high, a view of 800 and a step of 240, this visits 0 to 9120 in 39
    // steps. The call after it goes to the exact end at 9200, and the way back mirrors this, for
    // 80 samples in all.
    for (double y = top; y < bottom(); y += step)
        stepTo(y);
    stepTo(bottom());
    for (double y = bottom(); y > top; y -= step)
        stepTo(y);
    stepTo(top);
    std::sort(frames.begin(), frames.end());
    run.steps = int(frames.size());
    // There are at least two samples even when all books fit in the view and neither loop runs,
    // since the end and the top are always visited.
    run.medianFrameMs = frames[frames.size() / 2];
    run.p95FrameMs = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
    return run;
}

void print(const char *label, int books, const Run &run)
{
    std::printf("%-10s %5d books: first frame %8.1f ms   frame median %6.1f ms   p95 %6.1f ms   (%d steps)   "
                "live cells at most %d\n",
                label, books, run.firstFrameMs, run.medianFrameMs, run.p95FrameMs, run.steps, run.maxLiveCells);
}

// Returns the fallback when the option is absent or has no value after it. Otherwise the value is
// at least 1, also for text that is not a number; a step of 0 would keep the scrolling loops from
// ending.
int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? std::max(1, args.at(at + 1).toInt()) : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the application object, which chooses its platform plugin when it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DesignRenderer::useSoftwareRendering();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int books = argument(args, u"--books"_s, 5000);
    const int anchorBooks = argument(args, u"--anchor"_s, 60);
    const double step = argument(args, u"--step"_s, 240);

    const Run anchor = measure(anchorBooks, step);
    print("anchor", anchorBooks, anchor);
    const Run shelf = measure(books, step);
    print("shelf", books, shelf);
    // Zero if the anchor page did not show, in which case there is no ratio to print.
    if (anchor.p95FrameMs > 0)
        std::printf("p95 frame time to anchor: %.2f\n", shelf.p95FrameMs / anchor.p95FrameMs);
    return 0;
}
