// Viewer windows opened and closed 50 times through the holder, against a real local content
// server and the fake service:
//  - memory: the resident size of this process and its web engine helpers after the 50th close,
//    against after the 1st (target: at most 1.10 times);
//  - speed: from asking to open until the page says "ready" over the bridge, against a bare web
//    view window created for the same address in the same run (target: at most 1.5 times).
// What would fail the targets: a profile per window, the bridge script added again per window,
// windows or channels kept after their close.
//
//   bench_viewer_window [rounds]

#include "platform/app_paths.h"
#include "service/container/container.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/session_preferences.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/fake_viewer_reports.h"
#include "support/fake_viewer_window.h"
#include "support/service_fakes.h"
#include "viewer/server/local_server_state_notifier.h"
#include "viewer/window/viewer_web_view_state_notifier.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace tindral;

namespace {

constexpr int kDefaultRounds = 50;
// Limit for each single wait, not for the run: one round waits twice, once for the viewer and once
// for the bare window.
constexpr int kReadyTimeoutMillis = 15000;
constexpr int kSettleMillis = 2000;
constexpr double kMemoryTarget = 1.10;
constexpr double kSpeedTarget = 1.5;

// One page serves both sides of the comparison. The title change is what the bare window is timed
// by, and the posted message is what the viewer is timed by; the guard lets the page run where no
// message handlers exist.
constexpr auto kReaderPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
document.addEventListener('DOMContentLoaded', function () {
  document.title = 'ready';
  if (window.webkit && window.webkit.messageHandlers) window.webkit.messageHandlers.ready.postMessage({});
});
</script></head><body>reader</body></html>)";

// The alias makes the inner web view readable from C++ as the root's "view" property, which main
// uses to set the address and poll the title.
constexpr auto kBareWindow = R"(import QtQuick
import QtQuick.Window
import QtWebEngine
Window {
    property alias view: view
    visible: true
    width: 1080
    height: 730
    WebEngineView { id: view; anchors.fill: parent }
})";

// Resident kilobytes of a process, from /proc.
qint64 residentKb(const QString &pid)
{
    // A process that ended after the listing has no status file any more and counts as 0.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   2048 kB" loses its first 6 characters, is trimmed to "2048 kB",
        // and the part before the blank gives 2048.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Returns an empty string when the process is gone, which matches no pid in the tree. For "42 (a
// b) S 7 1" the text after the last bracket and blank is "S 7 1", so field 1 is the parent, "7".
QString parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // "pid (name) state ppid …": the name may hold blanks, so read after its closing bracket.
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ').value(1));
}

// This process and every process below it (the web engine's helpers).
qint64 treeResidentKb()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    QStringList tree{self};
    bool grew = true;
    // The list is read once and comes sorted as text, so a child can stand before its parent. With
    // this process as 998, its child 999 and grandchild 1000, the first pass skips 1000 and adds
    // 999, the second adds 1000, and the third adds nothing and ends the loop.
    const QStringList all = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    while (grew) {
        grew = false;
        for (const QString &pid : all) {
            if (!tree.contains(pid) && tree.contains(parentOf(pid))) {
                tree.append(pid);
                grew = true;
            }
        }
    }
    // Resident size includes shared pages, so a page mapped by several processes is counted once
    // for each. The sum is meant for comparing two readings, not as the memory really taken.
    qint64 total = 0;
    for (const QString &pid : tree)
        total += residentKb(pid);
    return total;
}

// Keeps the event loop turning while it polls, because the page's answers arrive as events on this
// thread. The condition is tested before the clock, so one that already holds succeeds at once.
template<class Done>
bool waitUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kReadyTimeoutMillis)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Takes a copy, so sorting leaves the caller's list in round order. An even count yields the upper
// of the two middle values: 50 rounds give index 25. An empty list gives 0, which main checks
// before dividing.
double median(QList<qint64> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2));
}

} // namespace

int main(int argc, char *argv[])
{
    // Must run before the application object is constructed, as Qt WebEngine requires.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 2, the least that gives a last
    // round distinct from the first.
    const int rounds = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : kDefaultRounds;

    QTemporaryDir dir;
    platform::setAppSupportDirOverride(dir.path());
    for (const char *name : {"epub_reader", "pspdf_reader", "spinoff_reader", "story_reader", "webtoon_reader"}) {
        QDir().mkpath(dir.filePath(QLatin1String(name)));
        QFile page(dir.filePath(QLatin1String(name) + QStringLiteral("/index.html")));
        if (!page.open(QIODevice::WriteOnly))
            return 1;
        page.write(kReaderPage);
    }
    QDir().mkpath(dir.filePath(QStringLiteral("epub_reader/lib")));
    QFile script(dir.filePath(QStringLiteral("epub_reader/lib/ePub.js")));
    if (!script.open(QIODevice::WriteOnly))
        return 1;
    script.write("EPUBJS");
    // The file object lives until the end of main, so without this the bytes could stay in its
    // buffer while the server reads the file. The pages above are closed by their scope.
    script.close();

    test::FakeService service;
    test::FakeConnectivityMonitor monitor;
    // The id B1 has to match in the fake answers, the saved book and the open call below.
    test::answerViewerReports(service, test::FakeViewerReports{.books = {QStringLiteral("B1")}, .episodes = {}});
    test::answerViewerWindow(service, {QStringLiteral("B1")});

    // Declared after the fakes and the folder, so it is destroyed before them and what it holds
    // can still reach them while shutting down.
    Container container;
    storage::PrefHelper &prefs = container.put(std::make_unique<storage::PrefHelper>());
    prefs.init();
    prefs.setSessionId(QStringLiteral("S-1"));
    prefs.setMemberSeq(QStringLiteral("99"));
    container.registerRef<SessionPreferences>(prefs);
    container.registerRef<platform::ConnectivityMonitor>(monitor);
    container.read<FlavorConfig>().configure(envnames::production,
                                             {{hostkeys::apiHost, service.baseUrl(test::FakeHost::api)},
                                              {hostkeys::apisHost, service.baseUrl(test::FakeHost::apis)},
                                              {hostkeys::webHost, service.baseUrl(test::FakeHost::web)},
                                              {hostkeys::userActApiHost, service.baseUrl(test::FakeHost::userAct)}});
    container.read<NetworkStateNotifier>();
    viewer::LocalServerOptions serverOptions;
    serverOptions.supportDirectory = dir.path();
    // Ports the system picks: a client running on this machine keeps its own.
    for (viewer::PortRule &rule : serverOptions.ports.rules)
        rule = {.start = 0, .fallbackBase = 0, .fallbackSpan = 1};
    viewer::LocalServerStateNotifier &server
        = container.put(std::make_unique<viewer::LocalServerStateNotifier>(serverOptions));
    BookModel book{QStringLiteral("B1")};
    book.contentCode = 1;
    book.fileTypeCode = FileTypeCode::epub;
    book.contentName = QStringLiteral("bench");
    container.read<storage::DatabaseStateNotifier>().saveBook(book);

    viewer::ViewerWebViewStateNotifier::Options options;
    // Finishes at once, so a pause taken through this option adds nothing to the measured time.
    options.delay = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    viewer::ViewerWebViewStateNotifier &viewers
        = container.put(std::make_unique<viewer::ViewerWebViewStateNotifier>(container, options));
    int readies = 0;
    // Captures the counter by reference; it is declared in main's scope and outlives the rounds.
    viewers.bridge().setHandler(
        QStringLiteral("ready"),
        [&readies](viewer::ViewerWindow &, viewer::ViewerWindowContext &, const QJsonValue &) { ++readies; });

    QList<qint64> viewerMillis;
    QList<qint64> bareMillis;
    qint64 firstKb = 0;
    // Shared by all rounds, so the cost of creating an engine is not charged to every bare window.
    QQmlEngine bareEngine;
    for (int round = 1; round <= rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Read before opening, since the page may report while the open task is still being
        // awaited. Comparing with a growing count also needs no reset between rounds.
        const int before = readies;
        test::awaitTask(viewers.openBookViewer(QStringLiteral("B1"), QString(), {}));
        if (!waitUntil([&] { return readies > before; })) {
            std::fprintf(stderr, "round %d: the reader never said ready\n", round);
            return 1;
        }
        viewerMillis.append(timer.elapsed());
        // Taken while the window is still open, so that the bare view loads exactly the address
        // the viewer used.
        const QUrl address = viewers.window()->currentUrl();
        test::awaitTask(viewers.closeViewer());
        QCoreApplication::processEvents();

        // The same address in a bare web view window, made and dropped the same way.
        timer.restart();
        // Compiling the QML and creating the window both fall inside the timed span, as opening
        // does for the viewer.
        QQmlComponent component(&bareEngine);
        component.setData(kBareWindow, QUrl());
        std::unique_ptr<QObject> bare(component.create());
        // Creation yields null when the QML fails to load, for instance without the web engine
        // module; the run then stops.
        QObject *view = bare ? bare->property("view").value<QObject *>() : nullptr;
        if (!view)
            return 1;
        view->setProperty("url", address);
        if (!waitUntil([view] { return view->property("title").toString() == QLatin1String("ready"); })) {
            std::fprintf(stderr, "round %d: the bare window never loaded\n", round);
            return 1;
        }
        bareMillis.append(timer.elapsed());
        bare.reset();
        QCoreApplication::processEvents();

        // The baseline comes after both windows of the round have closed, so it already includes
        // the web engine's helpers. Bare windows are part of both readings, so growth they cause
        // shows in the ratio too.
        if (round == 1)
            firstKb = treeResidentKb();
    }
    // Let late deletions and the helpers settle before the last reading.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < kSettleMillis)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 lastKb = treeResidentKb();
    const double memoryRatio = firstKb ? double(lastKb) / double(firstKb) : 0;
    // Medians keep a slow first start from deciding the result. With 300 ms against 200 ms the
    // ratio is 1.50, which still meets the target.
    const double speedRatio = median(bareMillis) > 0 ? median(viewerMillis) / median(bareMillis) : 0;
    std::printf("rounds: %d\n", rounds);
    std::printf("resident (client and web engine helpers): after round 1 %lld KB, after round %d %lld KB, "
                "ratio %.3f (target <= %.2f) %s\n",
                static_cast<long long>(firstKb), rounds, static_cast<long long>(lastKb), memoryRatio, kMemoryTarget,
                memoryRatio <= kMemoryTarget ? "ok" : "OVER");
    std::printf("open -> ready, median: viewer %.0f ms, bare web view %.0f ms, ratio %.2f (target <= %.2f) %s\n",
                median(viewerMillis), median(bareMillis), speedRatio, kSpeedTarget,
                speedRatio <= kSpeedTarget ? "ok" : "OVER");
    std::printf("server port map: %s\n", qPrintable(server.ports().toString()));
    // A missed target only prints OVER; exit code 1 is kept for a setup or round that could not be
    // completed.
    return 0;
}
