// The developer screen's database and local-server sections on real parts: the application
// database in a temporary folder, the local content server on free loopback ports and the fake
// service behind the shared HTTP client. What each button changes (and leaves), the toast after a
// clearing that worked and none after one that failed, the read-only browser's tables and pages,
// the server's start, kill and restart, the 503 that marks the service unavailable, and the
// open-link lines.

#include "devtools/dev_test_data.h"
#include "devtools/devtools_registration.h"
#include "devtools/server/local_server_test_actions.h"
#include "devtools/storage/database_browser_model.h"
#include "devtools/storage/database_test_actions.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/neighbours/overlays.h"
#include "storage/app_database.h"
#include "storage/pref_helper.h"
#include "storage/sqlite/sqlite_db.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/fake_devtools.h"
#include "support/fake_service.h"
#include "support/render_fixture.h"
#include "support/scripted_dialog_presenter.h"
#include "support/service_fakes.h"
#include "support/test_env.h"
#include "viewer/server/local_server_state_notifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using tindral::devtools::DatabaseBrowserModel;
using tindral::devtools::DatabaseTestActions;
using tindral::devtools::LocalServerTestActions;
using tindral::storage::AppDatabase;
using tindral::storage::TableSchema;

namespace {

constexpr std::chrono::milliseconds kTimeout{3'000};
const QString kTestBook = QLatin1String(devtools::kDevTestBookId);
const QString kOtherBook = u"dev-other-book"_s;

// The toasts asked for; the other overlays are not used here.
class RecordingOverlays final : public Overlays
{
public:
    QCoro::Task<void> showToast(QString message) override
    {
        toasts.append(message);
        if (probe)
            probed.append(probe());
        co_return;
    }
    QCoro::Task<void> showLoadingOverlay() override { co_return; }
    QCoro::Task<void> showTextOverlay(QString) override { co_return; }
    QCoro::Task<void> showDownloadingOverlay() override { co_return; }
    void hideLoadingOverlay() override { }

    QStringList toasts;
    // Read when a toast is asked for: what the database held at that moment.
    std::function<qint64()> probe;
    QList<qint64> probed;
};

BookBadgeModel badgeFor(const QString &bookId)
{
    BookBadgeModel badge;
    badge.bookId = bookId;
    badge.bookSeq = bookId;
    return badge;
}

BookModel bookWith(const QString &bookId)
{
    BookModel book(bookId);
    book.bookSeq = bookId;
    book.contentName = u"책 "_s + bookId;
    book.fileTypeCode = FileTypeCode::epub;
    book.badge = badgeFor(bookId);
    return book;
}

EpisodeModel episodeWith(const QString &uuid, const QString &bookId)
{
    EpisodeModel episode;
    episode.episodeUuid = uuid;
    episode.bookId = bookId;
    episode.sortNumber = 1;
    episode.title = u"1화"_s;
    episode.book = bookWith(bookId);
    return episode;
}

// The reader folders the server checks before it starts.
void installReaders(const QString &root)
{
    for (const char *name : {"epub_reader", "pspdf_reader", "spinoff_reader", "story_reader", "webtoon_reader"}) {
        const QString path = root + u'/' + QLatin1String(name) + u"/index.html"_s;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("<html>") + name + "</html>");
    }
}

// Every port left to the system.
viewer::PortPlan anyPorts()
{
    viewer::PortPlan plan;
    for (auto &rule : plan.rules)
        rule = {.start = 0, .fallbackBase = 0, .fallbackSpan = 1};
    return plan;
}

struct Fixture
{
    Fixture()
    {
        Container &container = r.container;
        auto owned = std::make_unique<storage::PrefHelper>();
        owned->init();
        prefs = &container.put(std::move(owned));
        database = &container.read<storage::DatabaseStateNotifier>();
        container.registerRef<Overlays>(overlays);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        container.registerRef<design::DialogPresenter>(presenter);
        HttpClientSettings settings{kTimeout, kTimeout};
        settings.retryDelay = recordingDelay(delays);
        container.put(std::make_unique<HttpClientSettings>(settings));
        viewer::LocalServerOptions options;
        options.ports = anyPorts();
        installReaders(serverDir.path());
        options.supportDirectory = serverDir.path();
        options.fontRoots = QStringList{serverDir.filePath(u"fonts"_s) + u'/'};
        server = &container.put(std::make_unique<viewer::LocalServerStateNotifier>(std::move(options)));
        devtools::registerDevtools(container);
    }

    [[nodiscard]] qint64 count(const TableSchema &table)
    {
        const auto statement = database->database().connection().prepare(u"SELECT count(*) FROM "_s
                                                                         + DatabaseBrowserModel::quoted(table.name));
        return statement->step() ? statement->int64(0) : -1;
    }

    TempAppDir appDir;
    QTemporaryDir serverDir;
    FakeConnectivityMonitor monitor;
    RecordingOverlays overlays;
    ScriptedDialogPresenter presenter;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    DesignRenderer r;
    storage::PrefHelper *prefs = nullptr;
    storage::DatabaseStateNotifier *database = nullptr;
    viewer::LocalServerStateNotifier *server = nullptr;
    DatabaseTestActions dbActions{r.container};
    LocalServerTestActions serverActions{r.container};
};

} // namespace

class TestStorageServerViews : public QObject
{
    Q_OBJECT

public:
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    // Only the test book's row goes: its badge and the book's files stay, another book too. An
    // id with no row changes nothing.
    void deleteBook_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored") << true;
        QTest::newRow("not stored") << false;
    }
    void deleteBook()
    {
        QFETCH(bool, stored);
        Fixture f;
        if (stored)
            f.database->saveBook(bookWith(kTestBook));
        f.database->saveBook(bookWith(kOtherBook));
        const QString bookFile = f.appDir.path() + u"/book/"_s + kTestBook + u"/content.epub"_s;
        QDir().mkpath(QFileInfo(bookFile).path());
        QFile file(bookFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("epub");
        file.close();
        const qint64 badges = f.count(AppDatabase::bookBadge());

        QCOMPARE(awaitTask(f.dbActions.run(u"Delete Book"_s)), QStringList());
        QVERIFY(!f.database->getBook(kTestBook));
        QVERIFY(f.database->getBook(kOtherBook));
        QCOMPARE(f.count(AppDatabase::book()), 1);
        QCOMPARE(f.count(AppDatabase::bookBadge()), badges);
        QVERIFY(QFile::exists(bookFile));
        QVERIFY(f.overlays.toasts.isEmpty());
    }

    // The listed tables are emptied; preferences, badges and episodes stay; the toast comes
    // after the deletion.
    void clearAllDb()
    {
        Fixture f;
        f.database->saveBook(bookWith(kTestBook));
        f.database->saveEpisode(episodeWith(u"ep-1"_s, kTestBook));
        f.prefs->setMemberSeq(u"1001"_s);
        const qint64 preferences = f.count(AppDatabase::preferencesDrift());
        QVERIFY(preferences > 0);
        QCOMPARE(f.count(AppDatabase::book()), 1);
        QCOMPARE(f.count(AppDatabase::episode()), 1);
        f.overlays.probe = [&f] { return f.count(AppDatabase::book()); };

        QCOMPARE(awaitTask(f.dbActions.run(u"Clear All DB"_s)), QStringList());
        QCOMPARE(f.overlays.toasts, QStringList{u"All data deleted."_s});
        QCOMPARE(f.overlays.probed, QList<qint64>{0});
        for (const TableSchema *table :
             {&AppDatabase::memberInfo(), &AppDatabase::book(), &AppDatabase::shelfBookFilters(),
              &AppDatabase::viewerSetting(), &AppDatabase::tTSPlayer(), &AppDatabase::bookmarkDrift()})
            QVERIFY2(f.count(*table) == 0, qPrintable(table->name));
        QCOMPARE(f.count(AppDatabase::preferencesDrift()), preferences);
        QCOMPARE(f.count(AppDatabase::bookBadge()), 1);
        QCOMPARE(f.count(AppDatabase::episode()), 1);
        QCOMPARE(f.prefs->getMemberSeq(), std::optional<QString>(u"1001"_s));
    }

    // A clearing that fails is logged at error level and reported by no toast; the process goes
    // on. The other database buttons are caught the same way.
    void closedDatabaseIsCaught_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("Clear All DB") << u"Clear All DB"_s;
        QTest::newRow("Delete Book") << u"Delete Book"_s;
        QTest::newRow("call Join") << u"call Join"_s;
    }
    void closedDatabaseIsCaught()
    {
        QFETCH(QString, label);
        Fixture f;
        f.database->close();
        const QStringList lines = awaitTask(f.dbActions.run(label));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(u" failed: "_s), qPrintable(lines.first()));
        QVERIFY(f.overlays.toasts.isEmpty());
    }

    // "call Join" reads and changes nothing, shows nothing.
    void callJoinChangesNothing()
    {
        Fixture f;
        f.database->saveBook(bookWith(kTestBook));
        f.database->saveBook(bookWith(kOtherBook));
        QCOMPARE(awaitTask(f.dbActions.run(u"call Join"_s)), QStringList());
        QCOMPARE(f.count(AppDatabase::book()), 2);
        QCOMPARE(f.count(AppDatabase::bookBadge()), 2);
        QVERIFY(f.overlays.toasts.isEmpty());
        QVERIFY(f.presenter.modals.isEmpty());
    }

    // "DB Viewer" opens the browser as a page that a click beside it does not close.
    void dbViewerOpensBrowser()
    {
        Fixture f;
        QCOMPARE(awaitTask(f.dbActions.run(u"DB Viewer"_s)), QStringList());
        QCOMPARE(f.presenter.modals.size(), 1);
        QCOMPARE(f.presenter.modals.first().component.fileName(), u"DatabaseBrowser.qml"_s);
        QVERIFY(!f.presenter.modals.first().barrierDismissible);
    }

    // Every table of the database, then 1,000 rows in pages of 200; a name the database did not
    // list reads nothing, and a quoted name cannot close its quotes.
    void browserTablesAndPages()
    {
        Fixture f;
        sqlite::Connection &connection = f.database->database().connection();
        connection.exec(u"CREATE TABLE \"odd \"\"name\" (n INTEGER)"_s);
        sqlite::Transaction transaction(connection);
        const auto insert = connection.prepare(u"INSERT INTO \"odd \"\"name\" (n) VALUES (?1)"_s);
        for (int n = 0; n < 1000; ++n) {
            insert->bind(1, n);
            insert->run();
            insert->reset();
        }
        transaction.commit();

        DatabaseBrowserModel model(f.r.container);
        QStringList expected;
        const auto listing = connection.prepare(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s);
        while (listing->step())
            expected.append(listing->text(0));
        expected.sort();
        QStringList tables = model.tables();
        tables.sort();
        QCOMPARE(tables, expected);
        QVERIFY(tables.contains(AppDatabase::book().name));
        QVERIFY(tables.contains(AppDatabase::preferencesDrift().name));

        model.selectTable(u"odd \"name"_s);
        QCOMPARE(model.error(), QString());
        QCOMPARE(model.rowCount(), 1000);
        QCOMPARE(model.pageCount(), 5);
        QCOMPARE(model.columns(), QStringList{u"n"_s});
        QCOMPARE(model.rows().size(), DatabaseBrowserModel::kPageSize);
        QCOMPARE(model.rows().first().toStringList(), QStringList{u"0"_s});
        model.showPage(4);
        QCOMPARE(model.page(), 4);
        QCOMPARE(model.rows().size(), DatabaseBrowserModel::kPageSize);
        QCOMPARE(model.rows().last().toStringList(), QStringList{u"999"_s});
        model.showPage(9);
        QCOMPARE(model.page(), 4);
        model.showPage(-1);
        QCOMPARE(model.page(), 0);

        const qint64 books = f.count(AppDatabase::book());
        model.selectTable(u"book; DROP TABLE book"_s);
        QCOMPARE(model.table(), QString());
        QVERIFY(model.rows().isEmpty());
        QCOMPARE(f.count(AppDatabase::book()), books);
        QCOMPARE(DatabaseBrowserModel::quoted(u"a\"b"_s), u"\"a\"\"b\""_s);
    }

    // "Run" twice keeps one worker; kill, then run, starts it again; the kill's line comes a
    // second later with the state then.
    void runAndKill()
    {
        Fixture f;
        const QStringList first = awaitTask(f.serverActions.run(u"Run local server"_s));
        QCOMPARE(f.server->serverState(), viewer::ServerState::running);
        const int port = f.server->port(viewer::PortKey::local);
        QVERIFY(port > 0);
        QCOMPARE(first, QStringList{u"result : port %1 , serverState running"_s.arg(port)});
        QVERIFY(f.server->hasWorker());

        const QStringList second = awaitTask(f.serverActions.run(u"Run local server"_s));
        QCOMPARE(second, first);
        QCOMPARE(f.server->port(viewer::PortKey::local), port);

        const QStringList killed = awaitTask(f.serverActions.run(u"Kill local server"_s));
        QCOMPARE(f.server->serverState(), viewer::ServerState::killed);
        QCOMPARE(killed.size(), 1);
        QVERIFY2(killed.first().endsWith(u" , serverState killed"_s), qPrintable(killed.first()));

        const QStringList again = awaitTask(f.serverActions.run(u"Run local server"_s));
        QCOMPARE(f.server->serverState(), viewer::ServerState::running);
        QVERIFY2(again.first().endsWith(u" , serverState running"_s), qPrintable(again.first()));
    }

    // The kill's delayed line belongs to the server, not the view: the view may go meanwhile.
    void killOutlivesItsView()
    {
        Fixture f;
        awaitTask(f.serverActions.run(u"Run local server"_s));
        auto view = std::make_unique<LocalServerTestActions>(f.r.container);
        QCoro::Task<QStringList> killing = view->onTapKillLocalServer();
        view.reset();
        const QStringList lines = awaitTask(std::move(killing));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(u" , serverState killed"_s));
    }

    // "503" sends one GET to the status-test address through the shared client, and the client's
    // interceptor marks the service unavailable; the handler itself waits for nothing.
    void server503MarksServiceUnavailable()
    {
        Fixture f;
        FakeService service;
        // The hosts file as the local run's fake service writes it.
        QJsonObject hostsObject;
        answerDevtools(service, hostsObject);
        HostsFileOverride hosts(QJsonDocument(hostsObject).toJson());
        const QString statusUrl = service.baseUrl(FakeHost::web) + QLatin1String(kStatusTestPath);
        QCOMPARE(LocalServerTestActions::statusTestUrl().toString(), statusUrl);
        NetworkStateNotifier &network = f.r.container.read<NetworkStateNotifier>();
        QVERIFY(network.state() != NetworkState::serviceUnavailable);

        QCOMPARE(awaitTask(f.serverActions.run(u"503"_s)), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(network.state(), NetworkState::serviceUnavailable, 10000);
        QVERIFY(!service.requests(FakeHost::web, QLatin1String(kStatusTestPath)).isEmpty());
    }

    // Without a usable hosts-file entry the build's address stands.
    void statusTestUrlDefault_data()
    {
        QTest::addColumn<QByteArray>("hostsFile");
        QTest::newRow("no key") << QByteArray("{}");
        QTest::newRow("not a web address") << QByteArray("{\"statusTestUrl\": \"file:///etc/passwd\"}");
        QTest::newRow("not json") << QByteArray("statusTestUrl");
    }
    void statusTestUrlDefault()
    {
        QFETCH(QByteArray, hostsFile);
        HostsFileOverride hosts(hostsFile);
        QCOMPARE(LocalServerTestActions::statusTestUrl(), QUrl(QString::fromLatin1(devtools::kStatusTestUrl)));
    }

    // The open link's id and its decoded payload.
    void openLinkLines()
    {
        Fixture f;
        QCOMPARE(awaitTask(f.serverActions.run(u"test"_s)),
                 (QStringList{u"testUri targetUri 00000000deadbeef"_s, u"test decoded 개발 테스트"_s}));
    }

    // Both views drawn, in the table's order, and a tap runs its handler.
    void viewsOnScreen()
    {
        Fixture f;
        f.database->saveBook(bookWith(kTestBook));
        QQuickItem *root = f.r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Devtools\n"
                                    "Rectangle {\n"
                                    "  color: Theme.colors.uiBackground\n"
                                    "  Column { width: parent.width; spacing: 8\n"
                                    "    DatabaseView { width: parent.width }\n"
                                    "    LocalServerView { width: parent.width }\n"
                                    "  }\n"
                                    "}\n",
                                    QSize(640, 160));
        QVERIFY(root);
        QCOMPARE(DatabaseTestActions::buttons(),
                 (QStringList{u"DB Viewer"_s, u"Delete Book"_s, u"Clear All DB"_s, u"call Join"_s}));
        QCOMPARE(LocalServerTestActions::buttons(),
                 (QStringList{u"Run local server"_s, u"Kill local server"_s, u"test"_s, u"503"_s}));
        QQuickItem *first = f.r.find(u"devButton_DB Viewer"_s);
        QQuickItem *second = f.r.find(u"devButton_Delete Book"_s);
        QVERIFY(first && second);
        QCOMPARE(second->x() - (first->x() + first->width()), 4.0);
        f.r.click(u"devButton_Delete Book"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!f.database->getBook(kTestBook), 10000);
        f.r.click(u"devButton_Run local server"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.server->serverState(), viewer::ServerState::running, 10000);
        // The press still waits for the start signal, whose resumption is queued behind the state
        // change: deliver it before the server goes with the fixture, or its coroutine never ends.
        QCoreApplication::sendPostedEvents();
    }

    // The browser page drawn over a filled database, light and dark.
    void browserScreenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void browserScreenshots()
    {
        QFETCH(bool, dark);
        Fixture f;
        f.database->saveBook(bookWith(kTestBook));
        f.database->saveBook(bookWith(kOtherBook));
        f.r.setDark(dark);
        QVERIFY(f.r.show("import QtQuick\nimport Tindral.Devtools\nDatabaseBrowser {}\n", QSize(960, 480)));
        auto *model = f.r.find(u"databaseBrowser"_s)->property("model").value<DatabaseBrowserModel *>();
        QVERIFY(model);
        model->selectTable(AppDatabase::book().name);
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(f.r.find(u"browserTable_"_s + AppDatabase::book().name));
        f.r.grab(dark ? u"db-browser-dark"_s : u"db-browser-light"_s);
    }
};

QTEST_MAIN(TestStorageServerViews)
#include "tst_storage_server_views.moc"
