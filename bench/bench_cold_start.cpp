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
// median within 1.2× the anchor's, or the floor that the order of the start-up leaves (see the split).
//
// The split: the client's own console log gives the times of its start-up steps (the splash
// sequence's info lines, in the order the sequence awaits them); each is printed as its median
// time after the process start, and the time since the step before.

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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

// The client's steps as its log names them, in the order the start-up awaits them: each ends at
// its line.
struct Step
{
    const char *label;
    const char *line; // the start of the log message, leading line breaks and spaces aside
};
constexpr Step kSteps[] = {
    {"process, toolkit, preferences, window, splash", "splash[1] initialize start"},
    {"network state, system proxy", "[setProxyserver]"},
    {"version read (install host)", "checkUpdate[3] desktop version end"},
    {"main web view set-up (first load starts)", "splash[4] initialize mainwebview end"},
    {"reader install checks, viewer packages", "splash initialize downloadViewerZip end"},
    {"voices, reader scripts", "splash initialize checkJsFiles end"},
    {"login: session, member, library, premium, device, reading sync", "15. postPcDevice"},
    {"login end (cookie, last read, the page load it awaits)", "splash initialize autoLogin end"},
};
constexpr auto kHomeLoaded = "home page loaded (the bench's own time)";

qint64 epochMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Milliseconds after `startMicros` of each step's log line, read from the client's console.
// An entry is "[<local time>] [<level>] <message>"; a message may begin on the next line.
std::map<QString, double> stepTimes(const QString &consoleFile, qint64 startMicros)
{
    static const QRegularExpression entry(uR"(^\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})(\d{3})?\] \[\w+\] ?(.*)$)"_s);
    QFile file(consoleFile);
    std::map<QString, double> times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    std::optional<double> entryMs;
    QString message;
    const auto close = [&] {
        if (!entryMs)
            return;
        const QString text = message.trimmed();
        for (const Step &step : kSteps) {
            const QString label = QLatin1String(step.label);
            if (text.startsWith(QLatin1String(step.line)) && !times.count(label))
                times[label] = *entryMs;
        }
    };
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch()) {
            message += u' ' + line;
            continue;
        }
        close();
        const QDateTime at = QDateTime::fromString(match.captured(1), u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
        const qint64 micros = at.toMSecsSinceEpoch() * 1000 + match.captured(2).toLongLong();
        entryMs = double(micros - startMicros) / 1000.0;
        message = match.captured(3);
    }
    close();
    return times;
}

// Milliseconds from the start of the process until the home page has loaded; none when it never
// does. The process is ended either way. With `split`, the times of the client's steps go there.
std::optional<double> timeStart(const test::FakeService &service, const QString &program, const QStringList &arguments,
                                std::map<QString, double> *split = nullptr)
{
    const int before = homeLoads(service);
    QTemporaryDir console;
    const QString consoleFile = console.filePath(u"console.txt"_s);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(split ? consoleFile : QProcess::nullDevice());
    QElapsedTimer timer;
    const qint64 startMicros = epochMicros();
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
    // The steps after the home page are awaited too: the split waits for the last of them.
    const QString last = QLatin1String(std::end(kSteps)[-1].label);
    while (split && elapsed && timer.elapsed() < kLoadTimeoutMs && process.state() != QProcess::NotRunning
           && !stepTimes(consoleFile, startMicros).count(last)) {
        QThread::msleep(5);
    }
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (split && elapsed) {
        *split = stepTimes(consoleFile, startMicros);
        (*split)[QLatin1String(kHomeLoaded)] = *elapsed;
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
    std::map<QString, std::vector<double>> stepTimesByLabel;
    for (int round = 0; round < rounds; ++round) {
        std::map<QString, double> split;
        const std::optional<double> clientTime = timeStart(service, client, {}, &split);
        const std::optional<double> anchorTime = timeStart(service, anchor, {homeUrl});
        if (!clientTime || !anchorTime) {
            std::fprintf(stderr, "round %d: the %s never showed the home page\n", round + 1,
                         clientTime ? "anchor" : "client");
            return 1;
        }
        for (const auto &[label, ms] : split)
            stepTimesByLabel[label].push_back(ms);
        clientTimes.push_back(*clientTime);
        anchorTimes.push_back(*anchorTime);
        std::printf("round %d: client %.0f ms, anchor %.0f ms\n", round + 1, *clientTime, *anchorTime);
        std::fflush(stdout);
    }
    std::printf("the client's steps, median ms after the process start (since the step before):\n");
    std::vector<std::pair<double, QString>> ordered;
    for (const auto &[label, times] : stepTimesByLabel)
        ordered.emplace_back(median(times), label);
    std::sort(ordered.begin(), ordered.end());
    double previous = 0;
    for (const auto &[at, label] : ordered) {
        std::printf("  %6.0f  (+%4.0f)  %s%s\n", at, at - previous, qPrintable(label),
                    stepTimesByLabel[label].size() < clientTimes.size() ? " (not in every round)" : "");
        previous = at;
    }
    const double clientMedian = median(clientTimes);
    const double anchorMedian = median(anchorTimes);
    std::printf("cold start to the home page, median of %d: client %.0f ms, bare web view %.0f ms, ratio %.2fx "
                "(goal <= 1.2x)\n",
                rounds, clientMedian, anchorMedian, clientMedian / anchorMedian);
    return 0;
}
