// The viewer's opening sync when the service holds many highlights: an EPUB opening whose pull
// brings 5,000 highlights (push, pull over loopback, merge into the database, settings record),
// beside two anchors for the same rows in the same run: the holder's list save of them, and the
// floor of prepared inserts in one transaction into a table of the same shape.
//
// The fake service answers uncompressed, so that the opening times the client rather than the
// fake's compressor. A second opening of another book with the same rows is then taken apart
// phase by phase through the same public steps: push, pull (the reply's bytes through a bare
// network manager), JSON reading (the opening's pull through the client's chain into its models,
// less the bare pull), merge of the pulled rows, and the settings record. The client's share is
// every phase but the pull.
//
//   bench_viewer_sync [rows]

#include "platform/app_paths.h"
#include "service/container/container.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/session_preferences.h"
#include "service/rest/viewer_repository.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/fake_viewer_sync.h"
#include "support/service_fakes.h"
#include "viewer/server/local_server_state_notifier.h"
#include "viewer/settings/viewer_prompt_handler_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

using namespace tindral;
using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultRows = 5000;
constexpr qint64 kUpdatedAt = 1700000000;
constexpr int kPulls = 3; // each pull is timed as the best of this many

QJsonObject highlightRow(int i)
{
    const QString cfi = u"epubcfi(/6/4!/4/%1/1,:0,:9)"_s.arg(i);
    return QJsonObject{{u"location"_s, cfi},     {u"preview"_s, u"미리 보기 %1"_s.arg(i)},
                       {u"memo"_s, u""_s},       {u"color"_s, u"yellow"_s},
                       {u"delete_yn"_s, u"N"_s}, {u"updated_at"_s, kUpdatedAt}};
}

// The same rows written the cheapest way: one prepared statement, one transaction.
qint64 preparedInsertMillis(storage::DatabaseStateNotifier &db, int rows)
{
    sqlite::Connection &connection = db.database().connection();
    connection.exec(u"CREATE TEMP TABLE floor_highlight AS SELECT * FROM highlight_drift WHERE 0"_s);
    QElapsedTimer timer;
    timer.start();
    connection.exec(u"BEGIN"_s);
    auto insert = connection.prepare(
        u"INSERT INTO floor_highlight (book_id, location, cfi, preview, memo, color, delete_yn, updated_at, "
        "sync_time, is_pushed, mem_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (int i = 0; i < rows; ++i) {
        const QJsonObject row = highlightRow(i);
        insert->bind(1, u"B1"_s)
            .bind(2, row.value(u"location"_s).toString())
            .bind(3, row.value(u"location"_s).toString())
            .bind(4, row.value(u"preview"_s).toString())
            .bind(5, QString())
            .bind(6, u"yellow"_s)
            .bind(7, qint64(0))
            .bind(8, kUpdatedAt)
            .bind(9, kUpdatedAt)
            .bind(10, qint64(1))
            .bind(11, qint64(99));
        insert->run();
        insert->reset();
    }
    connection.exec(u"COMMIT"_s);
    return timer.elapsed();
}

double millisSince(QElapsedTimer &timer)
{
    const double millis = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return millis;
}

QByteArray barePull(QNetworkAccessManager &manager, const QUrl &url)
{
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply->readAll();
}

// The opening of `bookId` step by step, as syncEpub and buildEpubSetting run it, each step timed.
struct Phases
{
    double push = 0;
    double pull = 0;
    double json = 0;
    double merge = 0;
    double record = 0;
    qsizetype merged = 0;

    [[nodiscard]] double client() const { return push + json + merge + record; }
};

Phases openInPhases(Container &container, const QString &bookId, const BookModel &book, const QString &host)
{
    Phases phases;
    viewer::ViewerWebViewPromptHandlerUtil util(bookId, container);
    QElapsedTimer timer;
    timer.start();
    test::awaitTask(util.syncEpub());
    phases.push = millisSince(timer);

    // The pull alone: the same request's bytes through a bare network manager. The opening's own
    // pull goes through the client's chain and reads the reply into its models; what it takes
    // beyond the bare pull is the JSON reading.
    const qint64 syncTime = util.localSyncTime(bookId);
    QUrl url(host + u"/v3/viewer/"_s + bookId);
    url.setQuery(u"sync_time="_s + QString::number(syncTime));
    QNetworkAccessManager manager;
    phases.pull = std::numeric_limits<double>::max();
    double pullAndRead = std::numeric_limits<double>::max();
    ViewerModel data;
    for (int round = 0; round < kPulls; ++round) {
        timer.restart();
        (void)barePull(manager, url);
        phases.pull = std::min(phases.pull, millisSince(timer));
        const BaseResponseModel<ViewerModel> reply
            = test::awaitTask(viewerRepositoryProvider(container).getViewer(host, bookId, syncTime));
        pullAndRead = std::min(pullAndRead, millisSince(timer));
        data = reply.respData.value_or(ViewerModel{});
    }
    phases.json = std::max(0.0, pullAndRead - phases.pull);

    const std::optional<qint64> memberSeq = 99;
    util.saveServerHighlights(data.highlight.value_or(QList<Highlight>()), memberSeq);
    util.saveServerBookmarks(data.bookmark.value_or(QList<Bookmark>()), memberSeq);
    phases.merge = millisSince(timer);

    (void)util.mergeHistory(data);
    const ViewerSettingModel setting = util.buildLocalBookSetting(book);
    util.saveSyncTime(bookId);
    phases.record = millisSince(timer);
    phases.merged = setting.highlight ? setting.highlight->size() : 0;
    return phases;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : kDefaultRows;

    QTemporaryDir dir;
    platform::setAppSupportDirOverride(dir.path());
    test::FakeService service;
    service.setCompression(false);
    test::FakeViewerSync sync(service);
    for (int i = 0; i < rows; ++i) {
        sync.putHighlight(u"B1"_s, highlightRow(i));
        sync.putHighlight(u"B3"_s, highlightRow(i));
    }
    test::FakeConnectivityMonitor monitor;

    Container container;
    storage::PrefHelper &prefs = container.put(std::make_unique<storage::PrefHelper>());
    prefs.init();
    prefs.setSessionId(u"S-1"_s);
    prefs.setMemberSeq(u"99"_s);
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
    container.put(std::make_unique<viewer::LocalServerStateNotifier>(serverOptions));
    storage::DatabaseStateNotifier &db = container.read<storage::DatabaseStateNotifier>();
    BookModel book{u"B1"_s};
    book.contentCode = 1;
    book.fileTypeCode = FileTypeCode::epub;
    book.contentName = u"bench"_s;
    db.saveBook(book);

    QElapsedTimer timer;
    timer.start();
    viewer::ViewerWebViewPromptHandlerUtil util(u"B1"_s, container);
    test::awaitTask(util.syncEpub());
    const ViewerSettingModel setting = test::awaitTask(util.buildEpubSetting(book));
    const qint64 openingMillis = timer.elapsed();
    const qsizetype merged = setting.highlight ? setting.highlight->size() : 0;

    // The database's share of the opening: the same rows merged through the holder's list save.
    QList<Highlight> copies;
    for (int i = 0; i < rows; ++i) {
        Highlight highlight = Highlight::fromJson(highlightRow(i));
        highlight.bookId = u"B2"_s;
        highlight.cfi = highlight.location;
        highlight.isPushed = true;
        copies.append(highlight);
    }
    timer.restart();
    db.saveHighlights(copies);
    const qint64 mergeMillis = timer.elapsed();

    const qint64 floorMillis = preparedInsertMillis(db, rows);

    BookModel other{u"B3"_s};
    other.contentCode = 1;
    other.fileTypeCode = FileTypeCode::epub;
    other.contentName = u"bench"_s;
    db.saveBook(other);
    const Phases phases = openInPhases(container, u"B3"_s, other, service.baseUrl(test::FakeHost::api));

    std::printf("opening sync with %d pulled highlights: %lld ms (%lld in the record)\n", rows,
                static_cast<long long>(openingMillis), static_cast<long long>(merged));
    std::printf("of which alike: the rows merged through saveHighlights: %lld ms\n",
                static_cast<long long>(mergeMillis));
    std::printf("prepared inserts of the same rows, one transaction: %lld ms\n", static_cast<long long>(floorMillis));
    std::printf("ratio: %.1f\n", double(openingMillis) / double(std::max<qint64>(1, floorMillis)));
    std::printf("the same opening of another book, by phase (%lld in the record):\n",
                static_cast<long long>(phases.merged));
    std::printf("  push %.1f ms, pull %.1f ms, JSON reading %.1f ms, merge %.1f ms, settings record %.1f ms\n",
                phases.push, phases.pull, phases.json, phases.merge, phases.record);
    std::printf("  client's share (all but the pull): %.1f ms, %.1f x saveHighlights\n", phases.client(),
                phases.client() / double(std::max<qint64>(1, mergeMillis)));
    return merged == rows && phases.merged == rows ? 0 : 1;
}
