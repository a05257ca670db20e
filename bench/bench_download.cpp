// Times a whole book download as the client runs it — the download information, the package
// streamed into its part file, the guarded unzip into the book folder and the stored row —
// against curl and unzip fetching and unpacking the same package from the same server.
// The fake service runs in a process of its own, so that its copy of the package counts
// neither in the client's time nor in its memory. Prints figures only; there is no pass or fail.
//
//   bench_download [--size-mb 200] [--rounds 3]
//
// The package is a generated book: every fourth entry an XHTML page (deflated), the others
// incompressible image bytes (stored), as a comic or an illustrated book is.

#include "library/download/book_download_state_notifier.h"
#include "service/container/container.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/models/book/book_model.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/open_book_host.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"

#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"
#include "support/test_env.h"
#include "support/zip_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

using namespace tindral;
using namespace std::chrono_literals;

namespace {

constexpr int kDefaultSizeMb = 200;
constexpr int kDefaultRounds = 3;
constexpr qint64 kBytesPerFile = qint64{4} * 1024 * 1024;
constexpr qint64 kMiB = qint64{1024} * 1024;
// The id ties the two sides together: the server builds its download route from it, and the client
// run looks for the unpacked book in a folder of that name.
const QString kBookId = QStringLiteral("B1");
const QString kPackagePath = QStringLiteral("/packages/B1.zip");

// The server process: writes the package, serves it with the two routes a book download asks
// before it, prints the install host's address and waits to be stopped.
int serve(const QString &folder, int sizeMb)
{
    // Blocked before the fake service exists, because threads started later inherit this mask. A
    // stop signal then stays pending until sigwait takes it; unblocked, its default action would
    // end the process without running destructors.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Three entries in four are stored image bytes; the pages shrink to almost nothing.
    const qint64 imageBytesPerFile = kBytesPerFile * 3 / 4;
    // Rounds up, so that the stored bytes reach the requested size: 200 MiB at 3 MiB of image data
    // per file on average gives 67 files. A size of zero or less still yields one file.
    const int files = std::max(1, static_cast<int>((sizeMb * kMiB + imageBytesPerFile - 1) / imageBytesPerFile));
    const QString packageFile = test::ZipFixtures(folder).generatedBook(files, kBytesPerFile);
    QFile package(packageFile);
    if (!package.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray body = package.readAll();

    test::FakeService service;
    service.on(test::FakeHost::apis, "POST", QStringLiteral("/v3/library/books/"),
               test::FakeReply::json(QJsonObject{{QStringLiteral("books"), QJsonArray{kBookId}}}));
    const QString install = service.baseUrl(test::FakeHost::install);
    service.on(test::FakeHost::apis, "GET", QStringLiteral("/v3/viewer/download/%1/").arg(kBookId),
               test::FakeReply::json(QJsonObject{{QStringLiteral("download_url"), install + kPackagePath + u'?'},
                                                 {QStringLiteral("signature"), QStringLiteral("sig=bench")}}));
    service.on(test::FakeHost::install, "GET", kPackagePath, test::FakeReply::stream(body, test::StreamOptions{}));
    // Main reads these three lines by position: API address, install address, package size in
    // bytes. They are printed only after the routes are registered, so a client that has the
    // addresses can use them at once.
    std::printf("%s\n%s\n%lld\n", qPrintable(service.baseUrl(test::FakeHost::apis)), qPrintable(install),
                static_cast<long long>(body.size()));
    // Standard output is a pipe here and so fully buffered. Without the flush the lines would sit
    // in the buffer while the process blocks below, and the parent would wait in vain.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}

// Each coroutine finishes at once without drawing anything, so a run needs no user interface and
// the measured time holds no overlay work.
class SilentOverlays final : public Overlays
{
public:
    QCoro::Task<void> showToast(QString) override { co_return; }
    QCoro::Task<void> showLoadingOverlay() override { co_return; }
    QCoro::Task<void> showTextOverlay(QString) override { co_return; }
    QCoro::Task<void> showDownloadingOverlay() override { co_return; }
    void hideLoadingOverlay() override { }
};

// Answers for the reader side without opening anything: episodes have no summary, and both open
// calls report false.
class SilentHost final : public OpenBookHost
{
public:
    QCoro::Task<EpisodeStatusModel> checkEpisode(bool, QString) override
    {
        co_return EpisodeStatusModel::of(EpisodeOpenStatus::noSummary);
    }
    QCoro::Task<bool> openEpisode(QString, OpenEpisodeOptions) override { co_return false; }
    QCoro::Task<bool> openBookBySeq(QString, OpenBookOptions) override { co_return false; }
    QCoro::Task<void> showReviewPopup() override { co_return; }
    void showPayModal() override { }
    QCoro::Task<void> showMessageDialog(QString) override { co_return; }
};

// One download-only run of the client's engine into a fresh application folder.
double clientRun(const QString &apis, const QString &install)
{
    // The folder, monitor and overlays are declared before the container, which is handed
    // references to the latter two. Locals are destroyed in reverse order, so they outlive it.
    test::TempAppDir appDir;
    test::FakeConnectivityMonitor monitor;
    SilentOverlays overlays;
    auto host = std::make_shared<SilentHost>();
    Container container;
    auto &prefs = container.put(std::make_unique<storage::PrefHelper>());
    prefs.init();
    prefs.setSessionId(QStringLiteral("S1"));
    container.registerRef<SessionPreferences>(prefs);
    container.registerRef<platform::ConnectivityMonitor>(monitor);
    container.put(
        std::make_unique<HttpClientSettings>(HttpClientSettings{.connectTimeout = 5s, .transferTimeout = 60s}));
    // The hosts are set before the notifiers are read, so that requests go to the fake service.
    // The package address isn't among them: it arrives in the reply to the download request.
    container.read<FlavorConfig>().configure(envnames::production,
                                             {{hostkeys::apiHost, apis},
                                              {hostkeys::apisHost, apis},
                                              {hostkeys::webHost, apis},
                                              {hostkeys::userActApiHost, apis},
                                              {library::kNoThumbnailUrlKey, install}});
    // The result is unused; the read happens here, ahead of the timer, so that its cost is not
    // counted as download time.
    container.read<NetworkStateNotifier>();
    container.registerRef<Overlays>(overlays);

    auto book = std::make_shared<BookModel>(kBookId);
    // The type has to agree with the check after the run, which expects the book under books/epub.
    book->fileTypeCode = FileTypeCode::epub;
    library::DownloadItem item = book;

    QElapsedTimer timer;
    timer.start();
    bool stored = false;
    try {
        stored = test::awaitTask(
            container.read<library::BookDownloadStateNotifier>().download(true, item, host, QString()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the client's download failed: %s\n", e.what());
        std::exit(1);
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // A true result alone is not enough: the book's folder must exist as well. The time is taken
    // before this check, which therefore costs the client nothing.
    if (!stored || !QFileInfo::exists(appDir.filePath(QStringLiteral("books/epub/%1").arg(kBookId)))) {
        std::fprintf(stderr, "the client's download failed\n");
        std::exit(1);
    }
    return ms;
}

// Fetches the package straight from its address, without the two requests that the client makes
// first, and unpacks it only once curl has ended. The start-up of both tools is part of the time.
double referenceRun(const QString &install)
{
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("book.zip"));
    QElapsedTimer timer;
    timer.start();
    // With -f an HTTP error becomes a non-zero exit code, instead of an error page saved as the
    // archive.
    const int curl = QProcess::execute(QStringLiteral("curl"),
                                       {QStringLiteral("-sf"), QStringLiteral("-o"), archive, install + kPackagePath});
    const int unzip = QProcess::execute(QStringLiteral("unzip"),
                                        {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"),
                                         work.filePath(QStringLiteral("book"))});
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (curl != 0 || unzip != 0) {
        std::fprintf(stderr, "curl (%d) or unzip (%d) failed\n", curl, unzip);
        std::exit(1);
    }
    return ms;
}

// Takes a copy, so the caller's list keeps its round order. The list must not be empty, which the
// minimum of one round ensures. An even count gives the upper middle value: of four, the third
// smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A high-water mark over the process's whole life, in KiB on Linux, so it cannot fall between
// rounds. RUSAGE_SELF leaves out child processes: the server, curl and unzip.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Falls back when the name is absent or is the last argument. A value that isn't a number
    // becomes 0, which later turns into one round or a one-file package.
    auto option = [&](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int sizeMb = option(QStringLiteral("--size-mb"), kDefaultSizeMb);
    const int rounds = std::max(1, option(QStringLiteral("--rounds"), kDefaultRounds));
    // Handled before the tool check, since the server process needs neither curl nor unzip, but
    // after the size is parsed, which it does need.
    if (args.size() >= 3 && args.at(1) == QLatin1String("--serve"))
        return serve(args.at(2), sizeMb);

    for (const char *tool : {"curl", "unzip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is missing (scripts/bench-download.sh installs it)\n", tool);
            return 1;
        }
    }

    // Declared before the server process object, so that the folder is removed after that object
    // is gone.
    QTemporaryDir packageFolder;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--serve"), packageFolder.path(), QStringLiteral("--size-mb"), QString::number(sizeMb)});
    QStringList lines;
    // The limit applies to each wait, not to the whole start, and the first wait includes
    // generating the package. One wake-up may bring several lines, hence the inner loop. If the
    // server exits early, the wait returns false and too few lines remain.
    while (lines.size() < 3 && server.waitForReadyRead(120'000)) {
        while (server.canReadLine())
            lines.append(QString::fromUtf8(server.readLine()).trimmed());
    }
    if (lines.size() < 3) {
        std::fprintf(stderr, "the fake service did not start\n");
        return 1;
    }
    const QString apis = lines.at(0);
    const QString install = lines.at(1);
    const double packageMb = lines.at(2).toDouble() / static_cast<double>(kMiB);
    // Read before the first client run, because later readings include the peak of the downloads.
    const long baselineRssKb = peakRssKb();

    std::vector<double> client;
    std::vector<double> reference;
    for (int round = 0; round < rounds; ++round) {
        // The two alternate within a round, so that a slow spell of the machine tends to affect
        // both.
        client.push_back(clientRun(apis, install));
        reference.push_back(referenceRun(install));
        std::printf("round %d: client %.0f ms, curl + unzip %.0f ms\n", round + 1, client.back(), reference.back());
    }
    // Sends SIGTERM, which releases the server from sigwait and lets it return normally.
    server.terminate();
    server.waitForFinished(10'000);

    const double clientMs = median(client);
    const double referenceMs = median(reference);
    std::printf("package %.1f MiB, %d rounds\n", packageMb, rounds);
    std::printf("download + unzip, median: client %.0f ms, curl + unzip %.0f ms, ratio %.2fx (goal <= 1.2x)\n",
                clientMs, referenceMs, clientMs / referenceMs);
    // The first figure is the peak of the whole bench process across the rounds, not the growth
    // over the baseline beside it.
    std::printf("client peak RSS %.1f MiB (%.1f MiB before the first download; goal < 100 MiB)\n",
                static_cast<double>(peakRssKb()) / 1024.0, static_cast<double>(baselineRssKb) / 1024.0);
    return 0;
}
