// Serves one generated book from the local content server and, on another loopback port, from
// nginx, then loads both the same way and prints the figures side by side.
//
//   bench_local_server [--duration-ms 2000] [--rounds 3] [--connections 6] [--nginx /usr/sbin/nginx]
//
// The two servers take turns, round after round, and each figure is the median of its rounds, so
// that a burst of load from elsewhere on the machine does not fall on one server only.
//
// Scenarios: small files (300 files of 10-40 KB) for requests per second and latency, a 2 MB
// chapter, a 50 MB audio file read whole over one connection, and 5 MB range reads of it.

#include "viewer/server/local_server_state_notifier.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <unistd.h>

using namespace tindral::viewer;
using Clock = std::chrono::steady_clock;

namespace {

// The id names the book's directory and is also sent in the bookOpen command, so the files written
// and the book opened stay the same.
constexpr auto kBookId = "BENCH";
constexpr qint64 kChapterSize = qint64{2} * 1024 * 1024;
constexpr int kSmallFileCount = 300;
constexpr int kSmallMin = 10 * 1024;
// Inclusive: generateBook adds 1 because the upper bound of bounded() is exclusive.
constexpr int kSmallMax = 40 * 1024;
constexpr qint64 kAudioSize = qint64{50} * 1024 * 1024;
// Must stay below kAudioSize, because the range scenario draws its start modulo the difference of
// the two.
constexpr qint64 kRangeSize = 5'000'000;
// The leading slash lets the same string serve as a request path and as a suffix to itemDir.
constexpr auto kAudioPath = "/audio/track.mp3";
constexpr auto kChapterPath = "/OEBPS/chapter.xhtml";
// Checked between attempts, so a slow last request can run past it.
constexpr auto kServerWait = std::chrono::seconds(5);

struct Book
{
    // Has no trailing slash. It is also nginx's root, so one request path reaches the same file on
    // both servers.
    QString itemDir;
    std::vector<std::string> smallFiles; // request paths
};

// Creates the parent directories, then fills the file by repeating one block of random lowercase
// letters. An unwritable path ends the program through qFatal.
void writeFile(const QString &path, qint64 size, QRandomGenerator &random)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (char &c : block)
        c = char('a' + random.bounded(26));
    // The last write is cut to what is left: 2.5 MiB goes out as 1, 1 and 0.5 MiB. A size of 0
    // leaves an empty file.
    for (qint64 left = size; left > 0; left -= block.size())
        file.write(block.constData(), std::min<qint64>(left, block.size()));
}

Book generateBook(const QString &supportDir)
{
    // The fixed seed gives the same sizes and contents on every run. All files draw from this one
    // generator, so adding or reordering a writeFile call changes every file after it.
    QRandomGenerator random(42);
    Book book;
    book.itemDir = supportDir + QStringLiteral("/books/epub/") + QLatin1String(kBookId);
    writeFile(book.itemDir + QLatin1String(kChapterPath), kChapterSize, random);
    for (int i = 0; i < kSmallFileCount; ++i) {
        const std::string path = "/OEBPS/text/f" + std::to_string(1000 + i) + ".xhtml";
        writeFile(book.itemDir + QString::fromStdString(path), random.bounded(kSmallMin, kSmallMax + 1), random);
        book.smallFiles.push_back(path);
    }
    writeFile(book.itemDir + QLatin1String(kAudioPath), kAudioSize, random);
    // These pages lie beside the books directory, not inside the book, and no scenario requests
    // them.
    for (const char *reader : {"epub_reader", "pspdf_reader", "spinoff_reader", "story_reader", "webtoon_reader"})
        writeFile(supportDir + QLatin1Char('/') + QLatin1String(reader) + QStringLiteral("/index.html"), 64, random);
    return book;
}

// Binding to port 0 makes the system choose a free port. The socket closes when the function
// returns, which leaves the number for nginx to bind.
int freeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Polls with a new client each time until an HTTP response arrives. The status is not looked at,
// so this shows that the port answers, not that the chapter was found.
bool waitUntilServing(int port)
{
    const auto deadline = Clock::now() + kServerWait;
    while (Clock::now() < deadline) {
        httplib::Client client("127.0.0.1", port);
        if (client.Get(kChapterPath))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The zeros stand when no request succeeded or no round was run; printRows shows a reference of
// zero as a dash.
struct Figures
{
    double requestsPerSecond = 0;
    double megabytesPerSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    qint64 failures = 0;
};

// `connections` keep-alive clients issue requests for the duration; `one` returns the bytes
// received, or -1 for a failed request.
using OneRequest = std::function<qint64(httplib::Client &, std::mt19937 &)>;

// Starts one thread per connection, each repeating `one` until the shared end time, then merges
// their samples. A request under way at the end time is finished and counted. A duration of 0
// sends nothing and gives zero figures.
Figures runLoad(int port, int connections, std::chrono::milliseconds duration, const OneRequest &one)
{
    // Makes `connections` empty lists, one per thread, so a thread can append without a lock. The
    // outer vector must not be resized while the threads run.
    std::vector<std::vector<double>> latencies{size_t(connections)};
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> failures{0};
    const auto start = Clock::now();
    const auto end = start + duration;
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        // `c` is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(30);
            // The seed depends on the connection alone, so both servers, in every round, get the
            // same sequence of random picks.
            std::mt19937 random(unsigned(1000 + c));
            while (Clock::now() < end) {
                const auto before = Clock::now();
                const qint64 got = one(client, random);
                const auto after = Clock::now();
                // A failed request adds neither bytes nor a latency, but the time it took still
                // counts in the elapsed seconds and so lowers the rates.
                if (got < 0) {
                    ++failures;
                    continue;
                }
                bytes += got;
                latencies[size_t(c)].push_back(std::chrono::duration<double, std::milli>(after - before).count());
            }
        });
    }
    // The calling thread blocks here for the whole load, so the local server, which lives in this
    // process, has to answer without that thread's event loop.
    for (std::thread &thread : threads)
        thread.join();
    // Measured after the join instead of taken from `duration`, because the last requests overrun
    // the end time and their bytes are included. With a 50 MB file that overrun can be a large
    // part of the run.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    for (const auto &list : latencies)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    Figures figures;
    figures.failures = failures;
    // Without samples the percentile indexes below would have nothing to point at; the failure
    // count is already set.
    if (all.empty())
        return figures;
    figures.requestsPerSecond = double(all.size()) / seconds;
    figures.megabytesPerSecond = double(bytes) / (1024.0 * 1024.0) / seconds;
    figures.p50Ms = all[all.size() / 2];
    // With 250 samples the index is 250 * 99 / 100 = 247, the 248th smallest; with a single sample
    // it is 0.
    figures.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return figures;
}

// Each figure's median over the rounds; failures are summed.
Figures median(std::vector<Figures> rounds)
{
    Figures result;
    // This is the case for nginx when it was not measured: the figures stay zero.
    if (rounds.empty())
        return result;
    // Takes a pointer to member so that each figure is sorted on its own. The result can therefore
    // join the rate of one round with the latency of another.
    const auto pick = [&rounds](double Figures::*field) {
        std::vector<double> values;
        for (const Figures &figures : rounds)
            values.push_back(figures.*field);
        std::sort(values.begin(), values.end());
        // Three rounds give index 1, the middle one. An even number gives the upper of the two
        // middle values: two rounds also give index 1, the larger.
        return values[values.size() / 2];
    };
    result.requestsPerSecond = pick(&Figures::requestsPerSecond);
    result.megabytesPerSecond = pick(&Figures::megabytesPerSecond);
    result.p50Ms = pick(&Figures::p50Ms);
    result.p99Ms = pick(&Figures::p99Ms);
    for (const Figures &figures : rounds)
        result.failures += figures.failures;
    return result;
}

// Counts the body as it streams in and drops it, so a 50 MB reply is never held in memory. Any
// status but the expected one is a failure; a range request answered with 200 and the whole file
// thus does not enter the figures.
qint64 fetch(httplib::Client &client, const std::string &path, const httplib::Headers &headers, int status)
{
    qint64 bytes = 0;
    const httplib::Result result = client.Get(path.c_str(), headers, [&bytes](const char *, size_t length) {
        bytes += qint64(length);
        // Returning false would cancel the transfer.
        return true;
    });
    return result && result->status == status ? bytes : -1;
}

struct Scenario
{
    const char *name;
    int connections;
    // Called from several threads at once, so it may keep no changing state of its own; the client
    // and the generator passed in belong to the calling thread.
    OneRequest one;
};

struct Row
{
    std::string label;
    double ours;
    double reference;
};

void printRows(const std::vector<Row> &rows, bool haveReference)
{
    std::printf("\n%-44s %14s %14s %8s\n", "scenario / figure", "local server", "nginx", "ratio");
    for (const Row &row : rows) {
        // The second test keeps a zero reference out of the division.
        if (haveReference && row.reference > 0)
            std::printf("%-44s %14.2f %14.2f %8.2f\n", row.label.c_str(), row.ours, row.reference,
                        row.ours / row.reference);
        else
            std::printf("%-44s %14.2f %14s %8s\n", row.label.c_str(), row.ours, "-", "-");
    }
    std::printf("\nratio = local server / nginx (above 1 is better for rates, worse for latencies)\n");
}

// Owns the nginx process for the length of its own lifetime: start() launches it and the
// destructor stops it, also when start() returned false with the process still running.
class Nginx
{
public:
    // Writes a configuration into `prefix`, which must already exist, and returns true only once
    // the port answers requests.
    bool start(const QString &program, const QString &prefix, const QString &root, int port)
    {
        QFile conf(prefix + QStringLiteral("/nginx.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // Started as root, nginx would hand its workers to an unprivileged user; this keeps them
        // as root. For other users the directive has no effect and is left out.
        const QString user = ::geteuid() == 0 ? QStringLiteral("user root;\n") : QString();
        // "daemon off" keeps nginx as the direct child of QProcess, so that terminate() reaches
        // it. The pid, log and temporary paths lie under the prefix, where the current user can
        // write. The high keepalive_requests keeps nginx from closing connections during the load.
        conf.write(
            QStringLiteral("%1daemon off;\nworker_processes auto;\npid %2/nginx.pid;\nerror_log %2/error.log warn;\n"
                           "events { worker_connections 1024; }\n"
                           "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  tcp_nodelay on;\n"
                           "  keepalive_timeout 65;\n  keepalive_requests 100000;\n"
                           "  client_body_temp_path %2/body;\n  proxy_temp_path %2/proxy;\n"
                           "  fastcgi_temp_path %2/fastcgi;\n  uwsgi_temp_path %2/uwsgi;\n  scgi_temp_path %2/scgi;\n"
                           "  types { application/xhtml+xml xhtml; audio/mpeg mp3; }\n"
                           "  server { listen 127.0.0.1:%3; root %4; }\n}\n")
                .arg(user, prefix, QString::number(port), root)
                .toUtf8());
        // Flushes the buffered text to disk before nginx reads it.
        conf.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QStringLiteral("-p"), prefix, QStringLiteral("-c"), conf.fileName()});
        // waitForStarted() only tells that the process was launched; nginx binds its port some
        // time later, hence the polling.
        return m_process.waitForStarted() && waitUntilServing(port);
    }
    ~Nginx()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // Asks nginx to end and gives it up to five seconds, so that it is normally gone
            // before its directory is removed.
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("duration-ms"), QStringLiteral("Load per scenario, server and round."),
                      QStringLiteral("ms"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds per scenario; figures are medians."),
                      QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("connections"), QStringLiteral("Parallel keep-alive connections."),
                      QStringLiteral("n"), QStringLiteral("6")});
    parser.addOption({QStringLiteral("nginx"), QStringLiteral("The reference server."), QStringLiteral("path"),
                      QStringLiteral("nginx")});
    parser.process(app);
    // Text that is not a number becomes 0, and with it each load runs without sending a request.
    const std::chrono::milliseconds duration(parser.value(QStringLiteral("duration-ms")).toInt());
    // At least 1, since the value sizes the vector of latency lists and a negative number would
    // turn into a huge size.
    const int connections = std::max(1, parser.value(QStringLiteral("connections")).toInt());
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    // Declared before the two servers, so it is destroyed after them and the files outlast their
    // use.
    QTemporaryDir dir;
    // Readable by nginx's worker processes.
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    std::printf("generating the book in %s ...\n", qPrintable(dir.path()));
    const Book book = generateBook(dir.path());

    LocalServerOptions options;
    options.supportDirectory = dir.path();
    options.fontRoots = QStringList{};
    // No fixed port is set, so the number to load is asked of the server once it has started.
    for (auto &rule : options.ports.rules)
        rule = {.start = 0, .fallbackBase = 0, .fallbackSpan = 1};
    LocalServerStateNotifier server(options);
    // The book is opened only if the start succeeded; a failure of either step ends the program
    // with 1.
    if (!QCoro::waitFor(server.startServer())
        || !QCoro::waitFor(server.sendCommand(
            ServerCommand::bookOpen,
            ServedBook{.bookId = QString::fromLatin1(kBookId), .fileTypeCode = tindral::FileTypeCode::epub}))) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    const int ourPort = server.port(PortKey::local);

    Nginx nginx;
    // Chosen while the local server already holds its own port, so the two cannot be the same.
    const int nginxPort = freeLoopbackPort();
    // Given a list of directories, findExecutable searches those instead of PATH; an absolute path
    // is checked as it stands.
    const QString nginxProgram = QStandardPaths::findExecutable(
        parser.value(QStringLiteral("nginx")), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    // The order matters: the directory must exist before start() writes the configuration into it.
    const bool haveReference = !nginxProgram.isEmpty() && QDir().mkpath(dir.path() + QStringLiteral("/nginx"))
        && nginx.start(nginxProgram, dir.path() + QStringLiteral("/nginx"), book.itemDir, nginxPort);
    if (!haveReference)
        std::printf("nginx is not available: only the local server is measured\n");

    const std::vector<std::string> &small = book.smallFiles;
    const std::vector<Scenario> scenarios{
        {"small files 10-40 KB", connections,
         [&small](httplib::Client &client, std::mt19937 &random) {
             return fetch(client, small[random() % small.size()], {}, 200);
         }},
        {"2 MB chapter", connections,
         [](httplib::Client &client, std::mt19937 &) { return fetch(client, kChapterPath, {}, 200); }},
        {"50 MB audio whole, 1 connection", 1,
         [](httplib::Client &client, std::mt19937 &) { return fetch(client, kAudioPath, {}, 200); }},
        {"5 MB range reads", connections,
         [](httplib::Client &client, std::mt19937 &random) {
             // The start lies between 0 and 47,428,799, so the last byte asked for is at most
             // 52,428,798, inside the 52,428,800-byte file.
             const qint64 start = qint64(random() % quint64(kAudioSize - kRangeSize));
             // Both ends of an HTTP range are inclusive, hence the -1: a start of 1000 gives
             // bytes=1000-5000999.
             const std::string range = "bytes=" + std::to_string(start) + "-" + std::to_string(start + kRangeSize - 1);
             return fetch(client, kAudioPath, {{"Range", range}}, 206);
         }},
    };

    std::vector<Row> rows;
    for (const Scenario &scenario : scenarios) {
        std::printf("running: %s, %d connection(s) ...\n", scenario.name, scenario.connections);
        // Shows the progress line before the long load even when the output goes to a pipe.
        std::fflush(stdout);
        std::vector<Figures> oursRounds;
        std::vector<Figures> referenceRounds;
        for (int round = 0; round < rounds; ++round) {
            oursRounds.push_back(runLoad(ourPort, scenario.connections, duration, scenario.one));
            if (haveReference)
                referenceRounds.push_back(runLoad(nginxPort, scenario.connections, duration, scenario.one));
        }
        const Figures ours = median(oursRounds);
        const Figures reference = median(referenceRounds);
        if (ours.failures || reference.failures)
            std::printf("  failed requests: local %lld, nginx %lld\n", ours.failures, reference.failures);
        const std::string name = scenario.name;
        rows.push_back({name + ": requests/s", ours.requestsPerSecond, reference.requestsPerSecond});
        rows.push_back({name + ": MB/s", ours.megabytesPerSecond, reference.megabytesPerSecond});
        rows.push_back({name + ": p50 latency ms", ours.p50Ms, reference.p50Ms});
        rows.push_back({name + ": p99 latency ms", ours.p99Ms, reference.p99Ms});
    }
    printRows(rows, haveReference);
    return 0;
}
