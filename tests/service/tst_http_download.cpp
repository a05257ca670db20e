#include "service/http/dio_provider.h"
#include "service/http/http_client.h"
#include "service/http/http_download.h"
#include "support/await_task.h"
#include "support/http_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace tindral;
using namespace tindral::test;
using std::chrono::milliseconds;
using std::chrono::seconds;

Q_DECLARE_METATYPE(tindral::test::FakeReply)

namespace {
using Waits = QList<milliseconds>;
using Replies = QList<FakeReply>;

const QString kPath = QStringLiteral("/books/b1.zip");
constexpr qint64 kKiB = 1024;
constexpr int kChunk = 16 * 1024;
constexpr qint64 kBodyBytes = 256 * kKiB;
constexpr qint64 kCut = 100 * kKiB + 123; // mid-chunk
const QByteArray kOldFile = "the book stored before";

// A body of distinct bytes, so a shifted or doubled part never equals it by chance.
QByteArray bodyOf(qint64 size) { return GeneratedBody{size, 42}.slice(0, size); }

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every part file of a destination, whichever transfer made it.
QStringList partFilesOf(const QString &destination)
{
    const QFileInfo info(destination);
    QStringList parts;
    for (const QString &name : info.dir().entryList({info.fileName() + QStringLiteral(".*part")}, QDir::Files))
        parts.append(info.dir().filePath(name));
    return parts;
}

FakeReply withContentType(FakeReply reply, const QByteArray &type)
{
    reply.contentType = type;
    return reply;
}

struct Report
{
    qint64 received = 0;
    qint64 total = 0;
};

// One download from the install host into a folder of its own, as the library makes it.
class Download
{
public:
    explicit Download(HttpClientSettings settings = {HttpHarness::kConnectTimeout, HttpHarness::kTransferTimeout})
        : h(std::move(settings))
    {
        QDir(dir.path()).mkpath(QStringLiteral("books/zip"));
        destination = dir.filePath(QStringLiteral("books/zip/b1.zip"));
        h.prefs.sessionId = QStringLiteral("S-1");
    }

    // This download's part file (the one beside the destination), or an empty path when none is there.
    [[nodiscard]] QString part() const
    {
        const QStringList all = parts();
        return all.isEmpty() ? QString() : all.first();
    }
    [[nodiscard]] QStringList parts() const { return partFilesOf(destination); }
    [[nodiscard]] QUrl url() const { return QUrl(h.service.baseUrl(FakeHost::install) + kPath); }
    [[nodiscard]] int sent() const { return int(h.service.requests(FakeHost::install, kPath).size()); }
    [[nodiscard]] bool leftNothing() const { return !QFile::exists(destination) && parts().isEmpty(); }

    void serve(const Replies &replies) { h.service.on(FakeHost::install, "GET", kPath, replies); }

    // Runs the download; `onProgress` sees each report after it is recorded.
    std::optional<HttpRequestError> run(const std::optional<QUrl> &address = std::nullopt,
                                        std::function<void(const Report &)> onProgress = {})
    {
        HttpRequest request;
        request.url = address.value_or(url());
        request.headers.set("Session", "true");
        request.cancelToken = token;
        DownloadProgress progress = [this, onProgress](qint64 received, qint64 total) {
            reports.append({received, total});
            if (onProgress)
                onProgress(reports.last());
        };
        try {
            response = awaitTask(dioProvider(h.container)->download(request, destination, progress));
        } catch (const HttpRequestError &error) {
            return error;
        }
        return std::nullopt;
    }

    // Reports never go backwards within an attempt, never below zero, never past a known total.
    void checkReports(qint64 expectedTotal) const
    {
        qint64 previous = 0;
        for (const Report &report : reports) {
            QVERIFY2(report.received >= 0, qPrintable(QString::number(report.received)));
            QCOMPARE(report.total, expectedTotal);
            if (report.total >= 0)
                QVERIFY(report.received <= report.total);
            QVERIFY(report.received >= previous);
            previous = report.received;
        }
    }

    HttpHarness h;
    QTemporaryDir dir;
    QString destination;
    std::shared_ptr<CancelToken> token = CancelToken::create();
    QList<Report> reports;
    HttpResponse response;
};

} // namespace

class TestHttpDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storesTheWholeBody_data()
    {
        const QByteArray body = bodyOf(kBodyBytes);
        // A zlib stream, what HTTP calls deflate (qCompress puts the length in front).
        const QByteArray deflated = qCompress(QByteArray(64 * kKiB, 'z')).mid(4);
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("existing");

        QTest::newRow("known length") << FakeReply::stream(body, {true, kChunk}) << body << qint64(body.size())
                                      << false;
        QTest::newRow("no length: total unknown")
            << FakeReply::stream(body, {false, kChunk}) << body << qint64(-1) << false;
        QTest::newRow("replaces an existing file")
            << FakeReply::stream(body, {true, kChunk}) << body << qint64(body.size()) << true;
        // Stored as it came: a download is not a REST reply to decode.
        QTest::newRow("a JSON-typed body is not parsed")
            << FakeReply::rawJson("{\"not\": json") << QByteArray("{\"not\": json") << qint64(12) << false;
        QTest::newRow("an empty body makes an empty file") << FakeReply::empty() << QByteArray() << qint64(0) << true;
        // As served, like any plain download tool: a file is not re-encoded on the way, and the
        // declared length stays the length of what is stored.
        FakeReply compressed = FakeReply::stream(deflated, {true, kChunk});
        compressed.headers = {{"Content-Encoding", "deflate"}};
        QTest::newRow("a compressed reply is stored as served")
            << compressed << deflated << qint64(deflated.size()) << false;
    }
    void storesTheWholeBody()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QByteArray, expected);
        QFETCH(qint64, total);
        QFETCH(bool, existing);
        Download d;
        d.serve({reply});
        if (existing)
            writeFile(d.destination, kOldFile);

        const auto failure = d.run();
        QVERIFY2(!failure, failure ? failure->what() : "");
        QCOMPARE(d.response.statusCode, 200);
        QVERIFY(d.response.rawBody.isEmpty());
        QCOMPARE(readFile(d.destination), expected);
        QVERIFY(!QFile::exists(d.part()));
        d.checkReports(total);
        QCOMPARE(d.reports.isEmpty() ? 0 : d.reports.last().received, qint64(expected.size()));
        // Through the client's chain: the marked request went out with the session.
        QCOMPARE(d.h.service.lastRequest(FakeHost::install, kPath).header("session-id"), QByteArray("S-1"));
    }

    void anErrorReplyReachesTheCallerAndNotTheFile_data()
    {
        const QByteArray json = R"({"RESP_CD":"4055","RESP_MSG":"x"})";
        const QByteArray page = QByteArray(HttpClient::kMaxDownloadErrorBodyBytes * 4, 'e');
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("decoded");

        QTest::newRow("4xx JSON") << FakeReply::rawJson(json, 403) << 403 << json << true;
        QTest::newRow("4xx JSON in small chunks")
            << withContentType(FakeReply::stream(json, {false, 4}, 400), "application/json") << 400 << json << true;
        QTest::newRow("a large error page is cut to the limit")
            << withContentType(FakeReply::stream(page, {true, kChunk}, 404), "text/html") << 404
            << page.left(HttpClient::kMaxDownloadErrorBodyBytes) << false;
    }
    void anErrorReplyReachesTheCallerAndNotTheFile()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, status);
        QFETCH(QByteArray, raw);
        QFETCH(bool, decoded);
        Download d;
        d.serve({reply});

        const auto failure = d.run();
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badResponse);
        QCOMPARE(failure->statusCode(), std::optional<int>(status));
        QCOMPARE(failure->response()->rawBody, raw);
        if (decoded) {
            QCOMPARE(failure->body().toObject().value(QStringLiteral("RESP_CD")).toString(), QStringLiteral("4055"));
            QCOMPARE(failure->body().toObject().value(QStringLiteral("RESP_MSG")).toString(), QStringLiteral("x"));
        }
        QVERIFY(d.leftNothing());
        QVERIFY(d.reports.isEmpty());
        QCOMPARE(d.sent(), 1);
    }

    void aBrokenTransferStartsAgainFromByteZero_data()
    {
        const QByteArray body = bodyOf(kBodyBytes);
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("tries");
        QTest::addColumn<Waits>("waits");

        const StreamOptions cut{true, kChunk, milliseconds(0), kCut};
        const StreamOptions early{true, kChunk, milliseconds(0), 1000};
        const StreamOptions stallUnsized{false, kChunk, milliseconds(0), kCut, true};
        QTest::newRow("dropped once") << Replies{FakeReply::stream(body, cut), FakeReply::stream(body)} << true << 2
                                      << Waits{seconds(1)};
        // Qt finishes this reply as if it were complete: only its declared length shows the loss.
        QTest::newRow("dropped within the first bytes")
            << Replies{FakeReply::stream(body, early), FakeReply::stream(body)} << true << 2 << Waits{seconds(1)};
        QTest::newRow("silent mid-body once, no length: timed out")
            << Replies{FakeReply::stream(body, stallUnsized), FakeReply::stream(body, {false, kChunk})} << true << 2
            << Waits{seconds(1)};
        QTest::newRow("dropped on every try")
            << Replies{FakeReply::stream(body, cut)} << false << 4 << Waits{seconds(1), seconds(2), seconds(3)};
    }
    void aBrokenTransferStartsAgainFromByteZero()
    {
        QFETCH(Replies, replies);
        QFETCH(bool, succeeds);
        QFETCH(int, tries);
        const QByteArray body = bodyOf(kBodyBytes);
        // A short silence limit for the stalled row; the others never go silent.
        Download d({seconds(3), milliseconds(300)});
        d.serve(replies);
        bool partialSeen = false;

        const auto failure = d.run(std::nullopt, [&](const Report &report) {
            if (report.received < body.size() && QFileInfo(d.part()).size() == report.received)
                partialSeen = true;
        });
        // After a connection closed early, Qt may send a stray copy of the request on its own:
        // the service can see more requests than there were tries.
        QVERIFY2(d.sent() >= tries, qPrintable(QString::number(d.sent())));
        QTEST(d.h.delays->waits, "waits");
        QVERIFY(partialSeen);
        // No report counts the bytes of a dropped try on top of the next one.
        for (const Report &report : std::as_const(d.reports))
            QVERIFY(report.received <= body.size());
        if (succeeds) {
            QVERIFY2(!failure, failure ? failure->what() : "");
            QCOMPARE(readFile(d.destination), body);
            QVERIFY(!QFile::exists(d.part()));
        } else {
            QVERIFY(failure);
            QCOMPARE(failure->kind(), HttpErrorKind::connectionError);
            QVERIFY(d.leftNothing());
        }
    }

    void aCancelLeavesNothing_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<Waits>("waits");

        // Throttled so that the cancel lands while the body is still arriving.
        const FakeReply slow = FakeReply::stream(bodyOf(kBodyBytes), {true, kChunk, milliseconds(5)});
        QTest::newRow("before sending") << "before" << Replies{slow} << false << Waits{};
        QTest::newRow("mid-transfer") << "midTransfer" << Replies{slow} << true << Waits{};
        // The retry is dropped; the failure that caused it must not stand in for the cancel.
        QTest::newRow("while waiting to retry")
            << "backOff" << Replies{FakeReply::stream(bodyOf(kBodyBytes), {true, kChunk, milliseconds(0), kCut}), slow}
            << true << Waits{seconds(1)};
    }
    void aCancelLeavesNothing()
    {
        QFETCH(QString, when);
        QFETCH(Replies, replies);
        Download d;
        d.serve(replies);
        if (when == QLatin1String("before"))
            d.token->cancel();
        if (when == QLatin1String("backOff"))
            d.h.delays->during = [token = d.token] { token->cancel(); };
        bool partExisted = false;

        const auto failure = d.run(std::nullopt, [&](const Report &) {
            partExisted = QFile::exists(d.part());
            if (when == QLatin1String("midTransfer"))
                d.token->cancel();
        });
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::cancel);
        QVERIFY(d.leftNothing());
        QCOMPARE(partExisted, when != QLatin1String("before"));
        QTEST(d.sent() > 0, "sends");
        QTEST(d.h.delays->waits, "waits");
    }

    // Part files left by an earlier run (one under the name older versions used), longer than the
    // new body, are there in every row: never mistaken for this transfer's, and gone once it ends.
    void anExistingFileIsReplacedOnlyOnSuccess_data()
    {
        const QByteArray body = bodyOf(64 * kKiB);
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<bool>("succeeds");

        QTest::newRow("complete") << Replies{FakeReply::stream(body, {true, kChunk})} << true;
        QTest::newRow("complete, no length") << Replies{FakeReply::stream(body, {false, kChunk})} << true;
        QTest::newRow("error reply") << Replies{FakeReply::rawJson(R"({"RESP_CD":"4055","RESP_MSG":"x"})", 404)}
                                     << false;
        QTest::newRow("dropped on every try")
            << Replies{FakeReply::stream(body, {true, kChunk, milliseconds(0), 1000})} << false;
    }
    void anExistingFileIsReplacedOnlyOnSuccess()
    {
        QFETCH(Replies, replies);
        QFETCH(bool, succeeds);
        const QByteArray body = bodyOf(64 * kKiB);
        Download d;
        d.serve(replies);
        writeFile(d.destination, kOldFile);
        writeFile(d.destination + QStringLiteral(".0123456789abcdef0123456789abcdef.part"),
                  QByteArray(body.size() * 2, 'j'));
        writeFile(d.destination + QStringLiteral(".part"), QByteArray(body.size() * 2, 'j'));
        const QString unrelated = d.destination + QStringLiteral(".notes.part");
        writeFile(unrelated, "not a download's");

        const auto failure = d.run();
        QCOMPARE(!failure, succeeds);
        QCOMPARE(readFile(d.destination), succeeds ? body : kOldFile);
        QCOMPARE(d.parts(), QStringList{unrelated});
    }

    // Two transfers to one destination, steps interleaved as two fetches of one book's cover
    // can be: each writes, moves and removes only its own part file, so the destination only
    // ever holds one transfer's whole body. Steps: "<transfer> start", "<transfer> write <text>",
    // "<transfer> commit <what the destination then holds>", "<transfer> discard", "<transfer> end".
    void transfersToOneDestinationKeepApart_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("a second starts while the first writes") << QStringList{
            "A start", "A write first", "B start", "A commit first", "B write second", "B commit second"};
        QTest::newRow("both write, then commit in turn") << QStringList{
            "A start", "B start", "A write aaaa", "B write bb", "A commit aaaa", "B write cc", "B commit bbcc"};
        QTest::newRow("a second gives up while the first writes")
            << QStringList{"A start", "A write first", "B start", "B discard", "B end", "A write !", "A commit first!"};
        QTest::newRow("the first gives up after the second committed")
            << QStringList{"A start", "B start", "B write second", "B commit second", "A write x", "A discard"};
        QTest::newRow("a retry restarts only its own file")
            << QStringList{"A start", "B start",       "B write second",  "A write x",
                           "A start", "A write first", "B commit second", "A commit first"};
    }
    void transfersToOneDestinationKeepApart()
    {
        QFETCH(QStringList, steps);
        QTemporaryDir dir;
        const QString destination = dir.filePath(QStringLiteral("B1.jpg"));
        QByteArray expected = "<missing>";
        {
            std::map<QString, std::unique_ptr<DownloadTarget>> transfers;
            for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")})
                transfers[name] = std::make_unique<DownloadTarget>(destination, DownloadProgress());
            for (const QString &step : std::as_const(steps)) {
                const QStringList words = step.split(QLatin1Char(' '));
                DownloadTarget &target = *transfers[words.at(0)];
                const QString &action = words.at(1);
                if (action == QLatin1String("start")) {
                    QVERIFY2(target.restart(-1), qPrintable(target.errorString()));
                } else if (action == QLatin1String("write")) {
                    QVERIFY2(target.append(words.at(2).toUtf8()), qPrintable(target.errorString()));
                } else if (action == QLatin1String("commit")) {
                    QVERIFY2(target.commit(), qPrintable(step + QStringLiteral(": ") + target.errorString()));
                    expected = words.at(2).toUtf8();
                } else if (action == QLatin1String("discard")) {
                    target.discard();
                } else {
                    transfers.erase(words.at(0));
                }
                QCOMPARE(readFile(destination), expected);
            }
        }
        QCOMPARE(readFile(destination), expected);
        QCOMPARE(partFilesOf(destination), QStringList());
    }

    // Addresses come from the service; Qt would read local files and resources for them.
    void onlyHttpAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("folder");

        QTest::newRow("file") << "file://%source"
                              << "books/zip";
        QTest::newRow("qrc") << "qrc:/qt-project.org/qmime/freedesktop.org.xml"
                             << "books/zip";
        QTest::newRow("data") << "data:application/zip;base64,UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA=="
                              << "books/zip";
        QTest::newRow("ftp") << "ftp://127.0.0.1:%port/books/b1.zip"
                             << "books/zip";
        QTest::newRow("no scheme") << "/books/b1.zip"
                                   << "books/zip";
        QTest::newRow("http without a host") << "http:/books/b1.zip"
                                             << "books/zip";
        // The caller makes the folder; a download does not make one where it was not expected.
        QTest::newRow("missing folder") << "http://127.0.0.1:%port/books/b1.zip"
                                        << "books/absent";
    }
    void onlyHttpAddressesAreFetched()
    {
        QFETCH(QString, address);
        QFETCH(QString, folder);
        Download d;
        d.serve({FakeReply::stream(bodyOf(1024))});
        const QString source = d.dir.filePath(QStringLiteral("source.zip"));
        writeFile(source, "local bytes");
        d.destination = d.dir.filePath(folder + QStringLiteral("/b1.zip"));
        address.replace(QStringLiteral("%source"), source)
            .replace(QStringLiteral("%port"), QString::number(d.h.service.port(FakeHost::install)));

        const auto failure = d.run(QUrl(address));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::unknown);
        // Refused by the client, not failed in one of Qt's other backends.
        QVERIFY2(failure->message().contains(folder == QLatin1String("books/zip")
                                                 ? QStringLiteral("only http and https")
                                                 : QStringLiteral("does not exist")),
                 qPrintable(failure->message()));
        QVERIFY(d.leftNothing());
        QVERIFY(d.reports.isEmpty());
        QVERIFY(d.h.service.requests().isEmpty());
        QVERIFY(!QFileInfo::exists(d.dir.filePath(QStringLiteral("books/absent"))));
    }

    // Chunks reach the part file while the service is still sending, and every reported chunk is
    // already in it: the body is never gathered in memory first. The large body is made and
    // checked slice by slice.
    void aLargeBodyGoesToDiskAsItArrives()
    {
        constexpr qint64 kSize = 50 * kKiB * kKiB;
        constexpr quint64 kSeed = 7;
        Download d;
        d.serve({FakeReply::generated(kSize, kSeed, {true, 256 * 1024})});
        std::optional<QPair<qint64, qint64>> behind; // (received, bytes in the file)
        std::optional<qint64> sentAtFirstReport;

        const auto failure = d.run(std::nullopt, [&](const Report &report) {
            if (!sentAtFirstReport)
                sentAtFirstReport = d.h.service.bytesStreamed();
            const qint64 written = QFileInfo(d.part()).size();
            if (!behind && written != report.received)
                behind = {report.received, written};
        });
        QVERIFY2(!failure, failure ? failure->what() : "");
        QVERIFY2(!behind,
                 behind
                     ? qPrintable(QStringLiteral("%1 reported, %2 in the file").arg(behind->first).arg(behind->second))
                     : "");
        QVERIFY(sentAtFirstReport);
        QVERIFY2(*sentAtFirstReport < kSize, qPrintable(QString::number(*sentAtFirstReport)));
        d.checkReports(kSize);
        QCOMPARE(d.reports.last().received, kSize);

        QFile file(d.destination);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), kSize);
        const GeneratedBody expected{kSize, kSeed};
        constexpr qint64 kSlice = 4 * kKiB * kKiB;
        for (qint64 offset = 0; offset < kSize; offset += kSlice)
            QVERIFY2(file.read(kSlice) == expected.slice(offset, kSlice), qPrintable(QString::number(offset)));
    }
};

QTEST_GUILESS_MAIN(TestHttpDownload)
#include "tst_http_download.moc"
