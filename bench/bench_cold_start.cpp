// How long an ordinary start of the client takes to show the service's home page, beside a bare
// process that shows the same page in one web view (bench_cold_start_anchor).
//
//   bench_cold_start [--rounds N]
//
// Both run as processes of their own against the fake service, offscreen, and are timed from
// their start until the home page's own script reports that it has loaded (the fake's
// /__loaded). The client's folders are prepared first: the fake member's session stored, and one
// start not timed, which installs the readers; every timed start is then an ordinary one. Runs
// alternate between the two, so that the machine's state weighs on both alike. Goal: the client's
// median within 1.5× the anchor's.

#include "storage/pref_helper.h"
#include "support/fake_covers.h"
#include "support/fake_install_host.h"
#include "support/fake_member.h"
#include "support/fake_service.h"
#include "support/fake_viewer_reports.h"
#include "support/fake_web_pages.h"
#include "support/startup_replies.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace tindral;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kLoadTimeoutMs = 120000;

int homeLoads(const test::FakeService &service)
{
    int count = 0;
    for (const test::RecordedRequest &request : service.requests(test::FakeHost::web, u"/__loaded"_s))
        count += request.queryValue(u"path"_s) == u"/" ? 1 : 0;
    return count;
}

// Milliseconds from the start of the process until the home page has loaded; none when it never
// does. The process is ended either way.
std::optional<double> timeStart(const test::FakeService &service, const QString &program, const QStringList &arguments)
{
    const int before = homeLoads(service);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    std::optional<double> elapsed;
    while (timer.elapsed() < kLoadTimeoutMs && process.state() != QProcess::NotRunning) {
        if (homeLoads(service) > before) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(500);
    }
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    }

    // The client's folders, private to this run; set before anything reads them, so that the
    // session stored below is the one the client finds.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.filePath(u"runtime"_s).toLocal8Bit());
    QDir(home.path()).mkpath(u"runtime"_s);
    QFile::setPermissions(home.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QCoreApplication app(argc, argv);
    // The client's names, so that the preferences land where it reads them.
    QCoreApplication::setOrganizationName(u"pagora"_s);
    QCoreApplication::setApplicationName(u"tindral"_s);

    test::FakeService service;
    test::answerStartup(service, test::localRunReplies());
    test::answerInstallHost(service);
    const test::FakeMember member;
    test::answerMember(service, member);
    test::answerWebPages(service);
    test::answerCovers(service);
    test::answerViewerReports(service);
    const test::HostsFileOverride hosts(service);
    {
        storage::PrefHelper prefs;
        prefs.init();
        prefs.setSessionId(member.sessionBefore);
    }

    const QString client = QStringLiteral(TINDRAL_CLIENT_BINARY);
    const QString anchor = QStringLiteral(TINDRAL_ANCHOR_BINARY);
    const QString homeUrl = service.baseUrl(test::FakeHost::web) + u"/"_s;

    std::printf("preparing: one start of the client, not timed (installs the readers)\n");
    if (!timeStart(service, client, {})) {
        std::fprintf(stderr, "the client never showed the home page\n");
        return 1;
    }
    std::vector<double> clientTimes;
    std::vector<double> anchorTimes;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<double> clientTime = timeStart(service, client, {});
        const std::optional<double> anchorTime = timeStart(service, anchor, {homeUrl});
        if (!clientTime || !anchorTime) {
            std::fprintf(stderr, "round %d: the %s never showed the home page\n", round + 1,
                         clientTime ? "anchor" : "client");
            return 1;
        }
        clientTimes.push_back(*clientTime);
        anchorTimes.push_back(*anchorTime);
        std::printf("round %d: client %.0f ms, anchor %.0f ms\n", round + 1, *clientTime, *anchorTime);
        std::fflush(stdout);
    }
    const double clientMedian = median(clientTimes);
    const double anchorMedian = median(anchorTimes);
    std::printf("cold start to the home page, median of %d: client %.0f ms, bare web view %.0f ms, ratio %.2fx "
                "(goal <= 1.5x)\n",
                rounds, clientMedian, anchorMedian, clientMedian / anchorMedian);
    return 0;
}
