// The shelf page drawn offscreen (software scene graph) inside the shell's shelf frame, over the
// client's real states against the fake service: the header online and offline, the grid, the
// refresh, the pages the header opens, its menus and the share link. Pictures go to the build
// folder's screenshots.

#include "design/overlay/overlay_slot.h"
#include "design/theme/theme.h"
#include "library/state/library_state.h"
#include "library/state/shelf_cells.h"
#include "service/http/log_redaction.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/overlays.h"
#include "shell/shell_context.h"
#include "shell/startup/env_file.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/client_wiring.h"
#include "support/fake_covers.h"
#include "support/fake_member.h"
#include "support/fake_service.h"
#include "support/fake_shelf.h"
#include "support/manual_clock.h"
#include "support/render_fixture.h"
#include "support/scripted_dialog_presenter.h"
#include "support/service_fakes.h"
#include "support/session_fakes.h"
#include "support/test_env.h"
#include "ui/dialogs/list_dialogs.h"
#include "ui/shelf/my_shelf_state.h"
#include "ui/shelf/shelf_share_link.h"
#include "ui/ui_registration.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using ui::MyShelfState;

namespace {

// The layout size for each call of Scene::show(). The bounds in manyBooksScrolled(), more than 100
// rows and fewer than 300 cells, are meant for a page of this size.
constexpr QSize kWindow{900, 700};
// Scene::wire() writes this value into the env text, and the share tests look for the same value
// in the posted query and in the redacted address.
const QString kKey = u"shelf-key-5d1e"_s;

// The platform's connectivity as the tests need it: the fake's stream, and a reading that can
// fail or be held until released.
class GatedMonitor final : public platform::ConnectivityMonitor
{
public:
    // The order matters: a reading is counted first, then held, and `fail` is looked at only after
    // it resumes. A change to `fail` while a reading is held therefore decides how that reading
    // ends.
    QCoro::Task<platform::ConnectivityResult> checkConnectivity() override
    {
        // Counted before the suspension, so tapWhileRefreshingRunsOnce() can see a reading that
        // has begun but not finished.
        ++checks;
        if (holding)
            co_await Held{*this};
        if (fail)
            throw std::runtime_error("connectivity reading failed");
        QCoro::Task<platform::ConnectivityResult> reading = inner.checkConnectivity();
        co_return co_await std::move(reading);
    }
    // Passes straight through to the fake, so connectivity changes reach subscribers even while
    // readings are held or set to fail.
    std::unique_ptr<platform::ConnectivitySubscription> subscribe(DataHandler onData, ErrorHandler onError) override
    {
        return inner.subscribe(std::move(onData), std::move(onError));
    }
    // Held readings resume from the event loop, as a real reading would, not inside this call.
    void release()
    {
        // Cleared at once, so a reading that starts between this call and the timer goes straight
        // through instead of joining the list.
        holding = false;
        // The list is emptied into the closure before anything resumes. A resumed coroutine that
        // suspends here again then adds to a fresh vector, not to the one being walked.
        QTimer::singleShot(0, &context, [waiters = std::exchange(waiters, {})] {
            for (std::coroutine_handle<> waiter : waiters)
                waiter.resume();
        });
    }

    // Holds the readings and the stream. goOffline() goes through change(), while refresh()
    // assigns `current` directly, so there the new kind is met by the next reading.
    FakeConnectivityMonitor inner;
    // Receiver of the timer in release(): if the monitor is destroyed first, Qt drops the pending
    // call and no coroutine is resumed.
    QObject context;
    // Borrowed handles in order of arrival. Nothing here destroys them, so a held reading finishes
    // only through release().
    std::vector<std::coroutine_handle<>> waiters;
    bool holding = false;
    bool fail = false;
    int checks = 0;

private:
    // Awaiter that suspends every time, since await_ready() is false, and leaves its handle with
    // the monitor. It does not look at `holding` again on resumption, so one release() is enough
    // for each waiter.
    struct Held
    {
        GatedMonitor &monitor;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller) { monitor.waiters.push_back(caller); }
        void await_resume() const noexcept { }
    };
};

// The id serves as both the book's id and its bookSeq. createdAt is stored as given, and a null
// string makes a book without a date, as book 13 in offlineGridListsStoredBooks() has.
BookModel storedBook(const QString &id, const QString &title, const QString &createdAt)
{
    BookModel book(id);
    book.bookSeq = id;
    book.contentCode = 1;
    book.contentName = title;
    book.author = u"지은이"_s;
    book.createdAt = createdAt;
    book.fileTypeCode = FileTypeCode::epub;
    return book;
}

// One client with its own service, database and page, made afresh by each test. The usual order is
// to construct it, load the header or go offline, call show(), then look items up by object name.
// The field order is part of the design: building `r` runs wire(), which uses the fields declared
// above it.
struct Scene
{
    // The container is filled by wire() while `r` is being built, so the registry read in the body
    // is already there.
    explicit Scene(bool withKey = true)
        : r([this, withKey](Container &c) { wire(c, withKey); })
    {
        shell::ShellContext::attach(r.engine, r.container);
        auto &screens = r.container.read<shell::ScreenRegistry>();
        // show() asks the shell frame for MyShelfAllScreen by name, so the names have to be
        // registered before the first page is made.
        screens.registerScreen(u"MyShelfScreen"_s, QUrl(QLatin1String(ui::kMyShelfScreen)));
        screens.registerScreen(u"MyShelfAllScreen"_s, QUrl(QLatin1String(ui::kMyShelfAllScreen)));
    }

    // put() gives the container ownership through a unique_ptr, while registerRef() only lends an
    // object that lives elsewhere. The lent Scene fields must therefore outlive `r`.
    void wire(Container &c, bool withKey)
    {
        prefs = &wireClient(c, service, monitor, delays, u"S1"_s, noThumbnailUrl(service));
        // This number comes back in the expected addresses of the favourite, follow and share
        // tests.
        prefs->setLibrarySeq(u"90321"_s);
        c.registerRef<design::DialogPresenter>(presenter);
        // Overlays are timed by the manual clock instead of real time. No test here moves that
        // clock, so the toast can still be examined after the share has ended.
        c.put(std::make_unique<design::OverlaySlot>(
            [this](std::chrono::milliseconds duration) { return clock.wait(duration); }));
        c.registerRef<Overlays>(c.read<design::OverlaySlot>());
        c.registerRef<MainWebviewController>(webview);
        // Without the key the text still holds another setting, so the "no key" case is an env
        // file that parses but lacks this one entry.
        c.put(std::make_unique<shell::EnvFile>(
            shell::EnvFile::parse(withKey ? "FIREBASE_KEY=" + kKey.toUtf8() + "\n" : QByteArray("SENTRY_DSN=\n"))));
        ui::ShelfShareSettings settings = ui::ShelfShareSettings::defaults();
        // Only the short link host is pointed at the fake service. The other settings keep their
        // defaults, which shareLink() reads back to build the long link it expects.
        settings.shortLinkHost = service.baseUrl(kShortLinkHost);
        c.put(std::make_unique<ui::ShelfShareSettings>(settings));
        answerMember(service);
        answerCovers(service);
    }

    // True only when the QML loaded and the shelf screen was found inside it. It can be called
    // again on the same container to make the page anew; items found earlier belong to the
    // previous page, so look them up again.
    [[nodiscard]] bool show()
    {
        // Inside the overlay layers, as the main window draws its screens.
        root = r.show(
            "import QtQuick\nimport Tindral.Design\nimport Tindral.Shell\nLoading {\n"
            "  Rectangle { anchors.fill: parent; color: Theme.colors.uiBackground }\n"
            "  MyShelfShell { anchors.fill: parent; screen: \"MyShelfAllScreen\"; location: \"/my_shelf/all\" }\n"
            "}\n",
            kWindow);
        return root != nullptr && find(u"myShelfScreen"_s) != nullptr;
    }

    // The member's header as the login sequence loads it.
    void loadHeader(const LibraryHeader &header = {})
    {
        FakeShelf shelf;
        shelf.libraryInfo = libraryHeader(service, header);
        // The reply has to be in place before the request in the next step is sent. A failed check
        // in this helper returns from the helper only, not from the test that called it.
        answerShelf(service, shelf);
        awaitTask(r.container.read<library::LibraryInfoStateNotifier>().getLibraryInfo());
        QVERIFY(r.container.read<library::LibraryInfoStateNotifier>().state().has_value());
    }
    void goOffline()
    {
        // The change travels through the monitor's stream, so the notifier may follow a little
        // later. Waiting here lets callers rely on the disconnected state as soon as this returns.
        monitor.inner.change({platform::ConnectionKind::none});
        QTRY_COMPARE_WITH_TIMEOUT(network().state(), NetworkState::disconnected, 10000);
    }

    [[nodiscard]] NetworkStateNotifier &network() { return r.container.read<NetworkStateNotifier>(); }
    [[nodiscard]] storage::DatabaseStateNotifier &database()
    {
        return r.container.read<storage::DatabaseStateNotifier>();
    }
    [[nodiscard]] design::OverlaySlot &overlay() { return r.container.read<design::OverlaySlot>(); }
    [[nodiscard]] QQuickItem *find(const QString &name) const { return r.find(name); }
    // False for an item that is missing as well as for one that is hidden. isVisible() also takes
    // the parents into account, so a child of a hidden item counts as not shown, but opacity plays
    // no part.
    [[nodiscard]] bool shows(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Null when the page is not there or its shelfState is of another type. The tests use the
    // result without a check, so call show() first.
    [[nodiscard]] MyShelfState *state() const
    {
        QQuickItem *shelf = find(u"myShelfScreen"_s);
        return shelf ? qobject_cast<MyShelfState *>(shelf->property("shelfState").value<QObject *>()) : nullptr;
    }
    [[nodiscard]] QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        // The placeholder keeps a missing item apart from one with empty text, which the "other"
        // row of goalChip() expects.
        return item ? item->property("text").toString() : u"<missing>"_s;
    }
    // Counts rows, not books: three stored books make one row. It gives -1 when there is no grid,
    // so a 0 proves that the grid exists and is empty.
    [[nodiscard]] int gridRows() const
    {
        QQuickItem *grid = find(u"shelfGrid"_s);
        return grid ? grid->property("count").toInt() : -1;
    }
    [[nodiscard]] QStringList openedPages() const
    {
        QStringList pages;
        for (const QString &call : calls) {
            // The prefix with its trailing space is 17 characters long, so mid(17) leaves just the
            // address. Addresses stay in the order in which they were opened.
            if (call.startsWith(u"webview.openPage "_s))
                pages << call.mid(17);
        }
        return pages;
    }
    // Sends a real mouse click to the item's centre, so the item must exist and an item lying over
    // it would get the click instead. Events are processed once, which need not finish
    // asynchronous work; callers wait for the outcome themselves.
    void click(const QString &name)
    {
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, DesignRenderer::centreOf(find(name)));
        QCoreApplication::processEvents();
    }
    // Asks for a repaint and waits up to 500 ms for a frame to be swapped. Running out of time is
    // not a failure, so this gives the page a chance to settle but proves nothing by itself.
    void waitForFrame()
    {
        bool swapped = false;
        const QMetaObject::Connection connection
            = QObject::connect(r.view.get(), &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
        r.view->update();
        [[maybe_unused]] const bool drawn = QTest::qWaitFor([&swapped] { return swapped; }, 500);
        // The lambda refers to a local variable, so the connection must not outlive this call.
        QObject::disconnect(connection);
    }
    // The theme ends the picture's name: "shelf-few" drawn dark becomes "shelf-few-dark".
    QImage grab(const QString &name, bool dark) { return r.grab(u"%1-%2"_s.arg(name, dark ? "dark" : "light")); }
    // Leaves out requests to the web and install hosts. Requests to any other host count, the
    // short link host among them.
    [[nodiscard]] QList<RecordedRequest> apiRequests() const
    {
        QList<RecordedRequest> list;
        for (const RecordedRequest &request : service.requests()) {
            if (request.host != FakeHost::web && request.host != FakeHost::install)
                list << request;
        }
        return list;
    }

    // Declared first, so it is set up before the other fields and destroyed after them.
    TempAppDir appDir;
    FakeService service;
    GatedMonitor monitor;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    ScriptedDialogPresenter presenter;
    ManualClock clock;
    QStringList calls;
    // Needs `calls` and `service` already built, so it must stay below both.
    RecordingWebview webview{calls, service.baseUrl(FakeHost::web)};
    // Borrowed, and set by wire() while `r` is being built. It must stay above `r`: further down,
    // its nullptr initializer would run after wire() and wipe the pointer out.
    storage::PrefHelper *prefs = nullptr;
    DesignRenderer r; // after what its container refers to
    QQuickItem *root = nullptr;
};

// Asks for the production environment by name, so the expected addresses do not depend on the
// flavor that a test configures.
QString production(const QString &path) { return ServiceHosts::forEnvironment(envnames::production).webHost + path; }

} // namespace

// Slots ending in _data supply the rows for the test of the same name. Each run builds its own
// Scene, so the clipboard is the main thing shared between tests, and the share tests set it
// before they check it.
class ShelfPageTest : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls this before it creates the application object, early enough for the scene
    // graph backend to be chosen.
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    // The _data ending keeps Qt Test from running this as a test, and the other data functions
    // call it to get the same two rows.
    void theme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Offline: the stored nickname over the default picture fading to white, no avatar, buttons,
    // cards or follow line, the notice with its refresh; no request reaches the service.
    void offlineHeader()
    {
        Scene s;
        s.loadHeader();
        // Differs from the name that onlineHeader() finds after loadHeader(), so seeing it on the
        // page shows that the stored name was used and not the loaded one.
        s.prefs->setMemberNickname(u"오프라인 독자"_s);
        s.goOffline();
        // loadHeader() has itself sent requests. Clearing them here limits the later check to what
        // the page does once offline.
        s.service.clearRequests();
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.shows(u"shelfEmpty"_s), 10000);

        QVERIFY(s.state()->pageVisible());
        QCOMPARE(s.text(u"shelfNickname"_s), u"오프라인 독자"_s);
        QVERIFY(!s.shows(u"avatar"_s));
        QVERIFY(!s.shows(u"headerButtons"_s));
        QVERIFY(!s.shows(u"shelfCards"_s));
        QVERIFY(!s.shows(u"followLine"_s));
        QVERIFY(s.shows(u"defaultPicture"_s));
        QVERIFY(s.find(u"defaultPicture"_s)->property("source").toString().contains(u"img_shelf_appbar_background"_s));
        QVERIFY(s.shows(u"whiteFade"_s));
        QVERIFY(!s.shows(u"libraryPicture"_s));
        QVERIFY(s.shows(u"offlineNotice"_s));
        QVERIFY(s.shows(u"refreshButton"_s));
        QCOMPARE(s.find(u"shelfHeader"_s)->height(), 330.0);
        // Gives the page time to draw, and so to send a request if it were going to, before the
        // list is checked for being empty.
        s.waitForFrame();
        QVERIFY(s.apiRequests().isEmpty());
        s.grab(u"shelf-empty"_s, false);
    }

    void offlineGridListsStoredBooks_data() { theme_data(); }
    void offlineGridListsStoredBooks()
    {
        QFETCH(bool, dark);
        Scene s;
        s.r.setDark(dark);
        s.prefs->setMemberNickname(u"책벌레"_s);
        s.database().saveBook(storedBook(u"11"_s, u"오래된 책"_s, u"2026-01-01T00:00:00"_s));
        s.database().saveBook(storedBook(u"12"_s, u"새 책"_s, u"2026-02-01T00:00:00"_s));
        // A book without a date has to be listed too: the count of 3 below includes it.
        s.database().saveBook(storedBook(u"13"_s, u"날짜 없는 책"_s, QString()));
        s.goOffline();
        QVERIFY(s.show());
        // The three books fit in one row at this window size, so rows and books are checked
        // separately.
        QTRY_COMPARE_WITH_TIMEOUT(s.gridRows(), 1, 10000);
        QVERIFY(!s.shows(u"shelfEmpty"_s));
        QCOMPARE(s.r.container.read<library::OfflineBookCountState>().value(), 3);
        s.waitForFrame();
        s.grab(u"shelf-few"_s, dark);

        // A download stored while the grid shows appears without another visit.
        s.database().saveBook(storedBook(u"14"_s, u"방금 받은 책"_s, u"2026-03-01T00:00:00"_s));
        QTRY_COMPARE_WITH_TIMEOUT(s.r.container.read<library::OfflineBookCountState>().value(), 4, 10000);
    }

    // Thousands of books: only the rows on screen have cells, and the page keeps its place when
    // it is made again.
    void manyBooksScrolled_data() { theme_data(); }
    void manyBooksScrolled()
    {
        QFETCH(bool, dark);
        Scene s;
        s.r.setDark(dark);
        s.prefs->setMemberNickname(u"책벌레"_s);
        // One SQL statement fills the table instead of 5000 saveBook() calls. i runs from 0 to
        // 4999, giving ids 200000 to 204999. The time repeats every 3600 books: i = 3725 gives
        // minute 62 % 60 = 2 and second 5, the same as i = 125, so the data also holds equal
        // dates.
        s.database().database().connection().exec(
            u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
            "INSERT INTO book (book_id, book_seq, content_code, content_name, author, created_at, file_type_code) "
            "SELECT 200000 + i, 200000 + i, 1, '책 ' || i, '지은이', printf('2025-01-01T00:%02d:%02d', i / 60 % 60, i "
            "% 60), 1 "
            "FROM n;"_s);
        s.goOffline();
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.gridRows() > 100, 10000);
        QCOMPARE(s.r.container.read<library::OfflineBookCountState>().value(), 5000);
        s.waitForFrame(); // the page has placed itself
        QQuickItem *grid = s.find(u"shelfGrid"_s);
        // A Qt Quick view's content need not begin at 0, so the target is measured from originY:
        // 6000 pixels below the first row.
        const qreal scrolled = grid->property("originY").toDouble() + 6000;
        grid->setProperty("contentY", scrolled);
        s.waitForFrame();
        // Cells shown or kept for reuse, found through the visual tree.
        int cells = 0;
        // Walks the tree breadth first from the grid. An item counts as a cell when its bookState
        // holds an object; an item without that property yields a null pointer and is passed over,
        // but its children are still visited.
        QList<QQuickItem *> pending{grid};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->property("bookState").value<QObject *>())
                ++cells;
            pending += item->childItems();
        }
        // Keeps the upper bound honest: a walk that recognised no cells at all would pass the
        // check for fewer than 300.
        QVERIFY(cells > 0);
        QVERIFY2(cells < 300, qPrintable(QString::number(cells)));
        s.grab(u"shelf-many"_s, dark);

        // The page made again opens where it was left.
        QCOMPARE(s.state()->scroll()->contentY(), 6000.0);
        QVERIFY(s.show());
        // The pointer from before belongs to the replaced page, so the grid is looked up anew. The
        // wait allows for the rows loading before the position can be restored.
        QQuickItem *again = s.find(u"shelfGrid"_s);
        QTRY_COMPARE_WITH_TIMEOUT(again->property("contentY").toDouble() - again->property("originY").toDouble(),
                                  6000.0, 10000);
    }

    // Connected: no rows whatever the database holds; without library info the page is blank.
    void connectedShowsNoRows()
    {
        Scene s;
        s.database().saveBook(storedBook(u"11"_s, u"책"_s, u"2026-01-01T00:00:00"_s));
        QVERIFY(s.show());
        QVERIFY(!s.state()->pageVisible());
        QVERIFY(!s.shows(u"myShelfChild"_s));
        // Loaded while the page is already up, so the blank page has to react to the library info
        // arriving and not only read it when made.
        s.loadHeader();
        QTRY_VERIFY_WITH_TIMEOUT(s.shows(u"myShelfChild"_s), 10000);
        // The database still holds book 11, and 0 instead of -1 shows that the grid is there but
        // lists nothing.
        QCOMPARE(s.gridRows(), 0);
        QVERIFY(!s.shows(u"shelfEmpty"_s));
        QVERIFY(!s.shows(u"offlineNotice"_s));
    }

    // Online: the avatar, follow line, buttons and cards; the header's height by the paid flag.
    void onlineHeader_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<qreal>("height");
        QTest::newRow("paid") << true << 286.0;
        QTest::newRow("not paid") << false << 330.0;
    }
    void onlineHeader()
    {
        QFETCH(bool, paid);
        QFETCH(qreal, height);
        Scene s;
        s.loadHeader({.paid = paid, .preReader = true});
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.shows(u"shelfHeader"_s), 10000);
        QCOMPARE(s.find(u"shelfHeader"_s)->height(), height);
        QCOMPARE(s.text(u"shelfNickname"_s), u"책벌레"_s);
        QVERIFY(s.shows(u"avatar"_s));
        QVERIFY(s.shows(u"avatarPicture"_s));
        QVERIFY(s.shows(u"followLine"_s));
        QVERIFY(s.shows(u"headerButtons"_s));
        QVERIFY(s.shows(u"favoriteCard"_s));
        // The goal card follows the paid flag, while the favourite card is expected in both rows.
        QCOMPARE(s.shows(u"goalCard"_s), paid);
        QVERIFY(s.shows(u"libraryPicture"_s));
        QVERIFY(!s.shows(u"offlineNotice"_s));
        QCOMPARE(s.find(u"libraryPicture"_s)->property("source").toUrl().toString(),
                 coverUrl(s.service, QLatin1String(kBackgroundPath)));
        QTRY_COMPARE_WITH_TIMEOUT(s.find(u"libraryPicture"_s)->property("status").toInt(), 1, 10000); // Image.Ready
        s.waitForFrame();
        // Both rows would save under the same name, so only the paid one takes the picture.
        if (paid)
            s.grab(u"shelf-online-header"_s, false);
    }

    // Pictures load only from http(s); others fall back to the person icon and the default picture.
    void onlyWebPicturesLoad()
    {
        Scene s;
        // Built by hand instead of through loadHeader(), because the picture fields must be
        // changed before the reply is handed to the service.
        QJsonObject info = libraryHeader(s.service);
        info.insert(u"member_thumb_url"_s, u"file:///etc/passwd"_s);
        info.insert(u"library_thumbnail"_s, u""_s);
        FakeShelf shelf;
        shelf.libraryInfo = info;
        answerShelf(s.service, shelf);
        awaitTask(s.r.container.read<library::LibraryInfoStateNotifier>().getLibraryInfo());
        QVERIFY(s.show());
        // The unusable address is already dropped in the state, so the QML only has to choose what
        // to draw for an empty one.
        QVERIFY(s.state()->avatarUrl().isEmpty());
        QVERIFY(s.state()->backgroundUrl().isEmpty());
        QVERIFY(s.shows(u"avatarPersonIcon"_s));
        QVERIFY(!s.shows(u"avatarPicture"_s));
        // Online, the library picture item itself takes the bundled image. The offline header uses
        // the separate defaultPicture item for that.
        QVERIFY(s.find(u"libraryPicture"_s)->property("source").toString().contains(u"img_shelf_appbar_background"_s));
    }

    void followCounts_data()
    {
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::addColumn<QString>("shown");
        // An absent count and a count of zero look the same to the member: both show a plus sign
        // in place of a number.
        QTest::newRow("absent") << std::optional<qint64>() << u"+"_s;
        QTest::newRow("zero") << std::optional<qint64>(0) << u"+"_s;
        QTest::newRow("some") << std::optional<qint64>(27) << u"27"_s;
    }
    void followCounts()
    {
        QFETCH(std::optional<qint64>, count);
        QFETCH(QString, shown);
        Scene s;
        s.loadHeader({.followers = count, .followings = count});
        QVERIFY(s.show());
        QCOMPARE(s.text(u"followerCount"_s), shown);
        QCOMPARE(s.text(u"followingCount"_s), shown);
    }

    void goalChip_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token");
        QTest::newRow("PROG") << u"PROG"_s << u"진행중"_s << u"audio"_s;
        QTest::newRow("SUCC") << u"SUCC"_s << u"성공"_s << u"success"_s;
        QTest::newRow("FAIL") << u"FAIL"_s << u"종료"_s << u"ui07"_s;
        // A status outside the three known ones leaves the chip without text and gives it the
        // primary colour.
        QTest::newRow("other") << u"WAIT"_s << QString() << u"primary"_s;
    }
    void goalChip()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QString, token);
        Scene s;
        s.loadHeader({.paid = true, .goalStatus = status});
        QVERIFY(s.show());
        QCOMPARE(s.text(u"goalChipText"_s), text);
        const QColor expected
            = s.r.container.read<design::Theme>().colors()->property(token.toLatin1()).value<QColor>();
        // A token that is no property of the theme gives an invalid colour. Without this check, a
        // mistyped token could match a chip that has no valid colour either.
        QVERIFY(expected.isValid());
        QCOMPARE(s.find(u"goalChip"_s)->property("tone").value<QColor>(), expected);
        QCOMPARE(s.find(u"goalChipText"_s)->property("color").value<QColor>(), expected);
    }

    // Every page opens on the production web host, whatever environment is selected; query
    // values are encoded.
    void headerTapsOpenProductionPages()
    {
        Scene s;
        s.loadHeader({.paid = true});
        // Selects another environment with its own web host, so an address built from the
        // configured host would differ from the expected ones.
        s.r.container.read<FlavorConfig>().configure(envnames::stage,
                                                     {{hostkeys::webHost, u"https://stage.example"_s}});
        // The value holds characters that mean something in a query. Encoded, it becomes
        // 90321%26x%3D1; left as it is, x=1 would turn into a parameter of its own.
        s.prefs->setLibrarySeq(u"90321&x=1"_s);
        QVERIFY(s.show());
        s.click(u"followingEntry"_s);
        s.click(u"followerEntry"_s);
        s.click(u"goalCard"_s);
        s.click(u"favoriteCard"_s);
        QTRY_COMPARE_WITH_TIMEOUT(s.openedPages().size(), 4, 10000);
        // The order follows the clicks. The favourite page keeps the plain 90321 although the
        // stored number was changed above, so its address is not expected to follow that
        // preference.
        QCOMPARE(s.openedPages(),
                 (QStringList{production(u"/v3/myshelf/follow?library_seq=90321%26x%3D1&to=following"_s),
                              production(u"/v3/myshelf/follow?library_seq=90321%26x%3D1&to=follower"_s),
                              production(u"/v3/happy/board"_s), production(u"/v3/favorite/90321"_s)}));
        // Guards the expected values themselves: if production() picked up the stage host, the
        // comparison above could pass for the wrong reason.
        QVERIFY(!production(QString()).contains(u"stage.example"_s));
    }

    void cardsWithoutGoalOrFavourite()
    {
        Scene s;
        // Without a goal the card leads to the plan page instead of the board. The favourite card
        // opens the same page whether or not there is a favourite.
        s.loadHeader({.paid = true, .goalCount = std::nullopt, .favoriteName = std::nullopt});
        QVERIFY(s.show());
        QVERIFY(s.shows(u"goalEmpty"_s));
        QVERIFY(!s.shows(u"goalWithCount"_s));
        QVERIFY(s.shows(u"favoriteEmpty"_s));
        s.click(u"goalCard"_s);
        s.click(u"favoriteCard"_s);
        QTRY_COMPARE_WITH_TIMEOUT(s.openedPages(),
                                  (QStringList{production(u"/v3/myshelf/plan"_s), production(u"/v3/favorite/90321"_s)}),
                                  10000);
    }

    // The row picked in the menu decides the page; the menu has closed before it opens.
    void menuRowsOpenTheirPages_data()
    {
        QTest::addColumn<bool>("write");
        // The index of the chosen row, which is also the answer given to the presenter. Rows 3 and
        // 4 of the second menu open no page and are covered by tutorialRowShowsTheTour() and
        // shareLink().
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("path");
        QTest::newRow("post") << true << 0 << u"/v3/post/write"_s;
        QTest::newRow("diary") << true << 1 << u"/v3/post/write?type=diary"_s;
        QTest::newRow("review") << true << 2 << u"/v3/today/reviewBookSearch"_s;
        QTest::newRow("profile") << false << 0 << u"/v3/myshelf/profile"_s;
        QTest::newRow("private") << false << 1 << u"/v3/myshelf/private"_s;
        QTest::newRow("like") << false << 2 << u"/v3/myshelf/like"_s;
    }
    void menuRowsOpenTheirPages()
    {
        QFETCH(bool, write);
        QFETCH(int, row);
        QFETCH(QString, path);
        Scene s;
        s.loadHeader();
        QVERIFY(s.show());
        // Queued before the click, since the menu needs its answer as soon as it opens.
        s.presenter.modalAnswers.emplace_back(row);
        s.click(write ? u"writeButton"_s : u"menuButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(s.openedPages(), QStringList{production(path)}, 10000);
        QCOMPARE(s.presenter.modals.size(), 1);
        const QVariantList items = s.presenter.modals.front().properties.value(u"items"_s).toList();
        QCOMPARE(items.size(), write ? 3 : 5);
    }

    void closedMenuOpensNothing()
    {
        Scene s;
        s.loadHeader();
        QVERIFY(s.show());
        awaitTask(s.state()->showMenu()); // no answer: the barrier closed it
        awaitTask(s.state()->showWriteMenu());
        QVERIFY(s.openedPages().isEmpty());
        QVERIFY(!s.overlay().isShowing());
    }

    void tutorialRowShowsTheTour()
    {
        Scene s;
        s.loadHeader();
        QVERIFY(s.show());
        s.presenter.modalAnswers.emplace_back(3);
        awaitTask(s.state()->showMenu());
        // The first modal is the menu, which takes the only queued answer; the second is the tour,
        // which closes without one.
        QCOMPARE(s.presenter.modals.size(), 2);
        const design::ModalSpec &tour = s.presenter.modals.back();
        QCOMPARE(tour.component, QUrl(QLatin1String(ui::kTutorialModalComponent)));
        QVERIFY(!tour.barrierDismissible);
        QCOMPARE(tour.barrierColor.rgba(), ui::kTutorialBarrierColor);
        QVERIFY(s.openedPages().isEmpty());
    }

    // The share row: the long link posted with the key, the short link on the clipboard, a toast.
    void shareLink_data()
    {
        QTest::addColumn<std::optional<QString>>("shortLink");
        QTest::newRow("short link") << std::optional<QString>(u"https://share.example/s/AbCd"_s);
    }
    void shareLink()
    {
        QFETCH(std::optional<QString>, shortLink);
        Scene s;
        s.loadHeader();
        FakeShelf shelf;
        shelf.shortLink = shortLink;
        // Replaces the replies after the header has been loaded. The library info stays in its
        // notifier, so the page remains visible.
        answerShelf(s.service, shelf);
        QVERIFY(s.show());
        // The clipboard outlives each Scene, so a known text is set first to rule out a link left
        // there by an earlier run.
        QGuiApplication::clipboard()->setText(u"before"_s);
        s.presenter.modalAnswers.emplace_back(4);
        awaitTask(s.state()->showMenu());

        const RecordedRequest request = s.service.lastRequest(kShortLinkHost, QLatin1String(kShortLinksPath));
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.queryValue(u"key"_s), std::optional<QString>(kKey));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value(u"suffix"_s).toObject(), (QJsonObject{{u"option"_s, u"SHORT"_s}}));
        const QString shelfAddress = production(u"/v3/myshelf?library_seq=90321"_s);
        const ui::ShelfShareSettings &settings = s.r.container.read<ui::ShelfShareSettings>();
        // The shelf address appears twice: percent-encoded in link, where "?library_seq=" becomes
        // "%3Flibrary_seq%3D", and unchanged in ofl. The menu_id part is written already encoded,
        // so it stays inside the value of afl instead of starting a new parameter.
        QCOMPARE(body.value(u"longDynamicLink"_s).toString(),
                 settings.dynamicLinkHost + u"/?link="_s + QString::fromLatin1(QUrl::toPercentEncoding(shelfAddress))
                     + u"&apn="_s + settings.androidAppId + u"&afl="_s + settings.androidStoreUrl
                     + u"%26menu_id%3Dviewer&ius="_s + settings.iosScheme + u"&ifl="_s + settings.iosStoreUrl
                     + u"&ibi="_s + settings.iosBundleId + u"&ofl="_s + shelfAddress + u"&efr=1"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), *shortLink);
        QCOMPARE(s.overlay().kind(), design::OverlaySlot::Kind::toast);
        QCOMPARE(s.overlay().message(), u"URL 이 복사되었습니다"_s);
    }

    // A failed request, no key to send, or a reply without a link ends the share: nothing copied
    // (the member's clipboard keeps what it had), no toast, a line in the log, and the key never
    // reaches the logged address.
    void shareLinkFailure_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QString>>("shortLink");
        const std::optional<QString> link(u"https://share.example/s/AbCd"_s);
        // The failing statuses still carry a usable link in the reply, so the status alone has to
        // end the share.
        QTest::newRow("server error") << true << 500 << link;
        QTest::newRow("refused") << true << 403 << link;
        QTest::newRow("no key") << false << 200 << link;
        QTest::newRow("reply without a link") << true << 200 << std::optional<QString>();
        QTest::newRow("reply with an empty link") << true << 200 << std::optional<QString>(u""_s);
    }
    void shareLinkFailure()
    {
        QFETCH(bool, withKey);
        QFETCH(int, status);
        QFETCH(std::optional<QString>, shortLink);
        Scene s(withKey);
        s.loadHeader();
        FakeShelf shelf;
        shelf.shortLinkStatus = status;
        shelf.shortLink = shortLink;
        answerShelf(s.service, shelf);
        QVERIFY(s.show());
        QGuiApplication::clipboard()->setText(u"before"_s);
        // Must exist before the share starts in order to catch the line it logs.
        ConsoleCapture console;
        awaitTask(s.state()->shareShelf());
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
        QVERIFY(!s.overlay().isShowing());
        QVERIFY(console.contains(u"Shelf share link failed"_s));
        // Without a key nothing is sent at all. In the other rows the request does go out, and it
        // is the reply that ends the share.
        QCOMPARE(s.service.requests(kShortLinkHost, QLatin1String(kShortLinksPath)).isEmpty(), !withKey);
        QVERIFY(!redactedUrl(QUrl(s.service.baseUrl(kShortLinkHost) + u"/v1/shortLinks?key="_s + kKey)).contains(kKey));
    }

    // The refresh reads the platform's connectivity once: back online leaves the offline state and
    // reloads the member's header; a failed reading shows the maintenance dialog.
    void refresh_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("connectivity");
        QTest::addColumn<NetworkState>("after");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("back online") << false << true << NetworkState::connected << false;
        QTest::newRow("still no connectivity") << false << false << NetworkState::disconnected << false;
        // Connectivity is set to wifi here, so a reading that succeeded would bring the client
        // online. Staying disconnected is therefore due to the failure alone.
        QTest::newRow("reading fails") << true << true << NetworkState::disconnected << true;
    }
    void refresh()
    {
        QFETCH(bool, fails);
        QFETCH(bool, connectivity);
        QFETCH(NetworkState, after);
        QFETCH(bool, dialog);
        Scene s;
        // No header has been loaded, which is why the page is expected to go blank once the client
        // is back online.
        s.goOffline();
        QVERIFY(s.show());
        s.service.clearRequests();
        // Only the value for the next reading changes and no event is sent, so the network state
        // can recover only through the refresh.
        if (connectivity)
            s.monitor.inner.current = {platform::ConnectionKind::wifi};
        s.monitor.fail = fails;
        s.click(u"refreshButton"_s);
        // The network state and the dialog are compared only after the refresh has ended; earlier
        // they could still hold the old values.
        QTRY_VERIFY_WITH_TIMEOUT(!s.state()->refreshing(), 10000);
        QCOMPARE(s.network().state(), after);
        QCOMPARE(s.presenter.textModals.size(), dialog ? 1 : 0);
        if (dialog) {
            QCOMPARE(s.presenter.textModals.front().title, u"서비스 점검 중입니다."_s);
            QCOMPARE(s.presenter.textModals.front().subtitle,
                     u"보다 안전한 서비스 제공을 위한\n시스템 점검으로\n서비스 이용이 일시 중단됩니다.\n오프라인 "
                     "모드로 이용이 가능합니다."_s);
            QCOMPARE(s.presenter.textModals.front().type, design::ModalType::primaryOneButton);
        }
        // Back online without library info yet, the page is blank until the router moves on.
        if (after == NetworkState::connected)
            QTRY_VERIFY_WITH_TIMEOUT(!s.shows(u"myShelfChild"_s), 10000);
    }

    // Service unavailable with connectivity: the refresh brings the client back.
    void refreshLeavesServiceUnavailable()
    {
        Scene s;
        // Set directly on the notifier while the monitor keeps its starting value, so this state
        // does not come from a lost connection.
        s.network().setServiceUnavailable();
        QVERIFY(s.show());
        awaitTask(s.state()->refresh());
        QCOMPARE(s.network().state(), NetworkState::connected);
    }

    void tapWhileRefreshingRunsOnce()
    {
        Scene s;
        s.goOffline();
        QVERIFY(s.show());
        // Earlier steps may already have taken readings, so the test compares the difference and
        // not the total.
        const int before = s.monitor.checks;
        // Holding starts only after going offline and showing the page, so the reading that gets
        // held is the one from the refresh.
        s.monitor.holding = true;
        s.click(u"refreshButton"_s);
        QVERIFY(s.state()->refreshing());
        s.click(u"refreshButton"_s);
        // Calls the handler directly as well, so the guard is tested in the state and not only
        // through what the button lets past.
        s.state()->onTapRefresh();
        QCOMPARE(s.monitor.checks, before + 1);
        s.monitor.release();
        QTRY_VERIFY_WITH_TIMEOUT(!s.state()->refreshing(), 10000);
        // Checked again after the release: the extra taps must be dropped, not saved up and run
        // once the first refresh ends.
        QCOMPARE(s.monitor.checks, before + 1);
    }
};

// Supplies main() and calls initMain() first. The .moc include that follows is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ShelfPageTest)
#include "tst_shelf_page.moc"
