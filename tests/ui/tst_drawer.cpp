// The rail drawer's actions with real parts: the feedback page and the developer address field
// load in the real main web view from the fake service's web host; the logout answers the
// member's choice; the data resets run on a real application-support folder and database and end
// through the client's close path; the automatic update waits a second on a manual clock.

#include "design/modal/dialog_presenter.h"
#include "drawer_fakes.h"
#include "platform/app_paths.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "service/models/book/book_model.h"
#include "service/models/viewer/viewer_annotation_models.h"
#include "service/neighbours/downloaded_content.h"
#include "service/neighbours/viewer_windows.h"
#include "shell/router/route_notifier.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "shell/window/close_sequence.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/recording_users.h"
#include "support/scripted_dialog_presenter.h"
#include "ui/drawer/main_rail_drawer_controller.h"
#include "web_view_fixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <chrono>
#include <memory>

using namespace tindral;
using namespace tindral::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using tindral::ui::drawer::MainRailDrawerController;

Q_DECLARE_METATYPE(tindral::design::ModalResult)

namespace {

void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// The drawer over a container whose rail shows it, with the close path of a window of its own.
// Every effect lands in `events`, in order.
struct DrawerScene
{
    explicit DrawerScene(Container &c)
        : container(c)
    {
        c.registerRef<design::DialogPresenter>(dialogs);
        c.registerRef<SessionLogout>(session);
        c.put<platform::Updater>(std::make_unique<RecordingUpdater>(events));
        c.read<shell::InitializationState>().setValue(true);
        c.read<shell::LoginState>().setValue(true);
        shell::AppRouter &router = *c.read<shell::RouteNotifier>().router();
        router.go(u"/b2bEmail"_s);
        // The window is the context: the container outlives the scene.
        QObject::connect(&router, &shell::AppRouter::locationChanged, &window,
                         [this, &router] { events.append(u"route "_s + router.location()); });
        auto &visibility = c.read<shell::MainRailDrawerVisibilityState>();
        visibility.setVisible(true);
        QObject::connect(&visibility, &shell::MainRailDrawerVisibilityState::changed, &window,
                         [this, &visibility] { events.append(visibility.visible() ? u"shown"_s : u"hidden"_s); });
        window.create();
        auto &close = c.read<shell::CloseSequence>();
        close.watch(&window);
        QObject::connect(&close, &shell::CloseSequence::finished, &window, [this] { events.append(u"close"_s); });
        drawer = std::make_unique<MainRailDrawerController>(
            c, [this](std::chrono::milliseconds duration) { return clock.wait(duration); });
    }

    [[nodiscard]] bool visible() const { return container.read<shell::MainRailDrawerVisibilityState>().visible(); }

    Container &container;
    QStringList events;
    ScriptedDialogPresenter dialogs;
    RecordingSession session{events};
    ManualClock clock;
    QWindow window;
    std::unique_ptr<MainRailDrawerController> drawer;
};

// The main web view's fixture with the drawer over it.
struct WebScene
{
    WebScene() { f.container.registerRef<MainWebviewController>(*f.controller); }

    WebViewFixture f;
    DrawerScene d{f.container};
};

} // namespace

class TestDrawer : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The resets close the test's own windows; the test goes on.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    // Hidden and on the main web view's route first, then the service's page in the web view.
    void feedbackOpensTheQnaPageAfterTheRoute()
    {
        WebScene s;
        QVERIFY(s.f.start());
        const QString qna = u"/v3/customer/qna"_s;
        int requestsAtRoute = -1;
        QObject::connect(s.d.container.read<shell::RouteNotifier>().router(), &shell::AppRouter::locationChanged,
                         [&] { requestsAtRoute = int(s.f.service.requests(FakeHost::web, qna).size()); });

        awaitTask(s.d.drawer->onTapFeedback());

        QCOMPARE(s.d.events, (QStringList{u"hidden"_s, u"route /main_webview"_s}));
        QCOMPARE(requestsAtRoute, 0);
        QTRY_VERIFY_WITH_TIMEOUT(s.f.loads(qna) >= 1, WebViewFixture::kPageTimeoutMs);
        const QList<RecordedRequest> requests = s.f.service.requests(FakeHost::web, qna);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().rawQuery, u"seq=89&nav_hidden=y"_s);
    }

    // The typed address becomes the page's location, whatever quotes and backslashes it holds:
    // text pasted between quotes by hand would run the fetch of "/evil".
    void addressFieldNavigatesAndRunsNothingElse_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("plain address") << u"plain"_s;
        QTest::newRow("single quote") << u"1';fetch('/evil');'"_s;
        QTest::newRow("backslash before a quote") << u"x\\';fetch('/evil');//"_s;
        QTest::newRow("double quote and line break") << u"y\";fetch(\"/evil\");\n//"_s;
    }

    void addressFieldNavigatesAndRunsNothingElse()
    {
        QFETCH(QString, query);
        WebScene s;
        QVERIFY(s.f.start());
        const QString probe = u"/drawer_probe"_s;
        const QString address = s.f.web(probe) + u"?q="_s + query;

        awaitTask(s.d.drawer->openAddress(address));

        QTRY_VERIFY_WITH_TIMEOUT(s.f.loads(probe) >= 1, WebViewFixture::kPageTimeoutMs);
        QVERIFY(s.f.idle());
        const QList<RecordedRequest> requests = s.f.service.requests(FakeHost::web, probe);
        QCOMPARE(requests.size(), 1);
        // The browser itself drops the line break from an address.
        QCOMPARE(requests.first().queryValue(u"q"_s), std::optional(QString(query).remove(u'\n')));
        QVERIFY(s.f.service.requests(FakeHost::web, u"/evil"_s).isEmpty());
        QVERIFY(s.d.visible());
    }

    void logout_data()
    {
        QTest::addColumn<design::ModalResult>("answer");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("취소") << design::ModalResult::cancelled << QStringList();
        QTest::newRow("closed beside it") << design::ModalResult::dismissed << QStringList();
        // The session's own logout, not the expiry one; it hides the drawer itself.
        QTest::newRow("로그아웃") << design::ModalResult::confirmed << QStringList{u"logout"_s};
    }

    void logout()
    {
        QFETCH(design::ModalResult, answer);
        QFETCH(QStringList, events);
        Container container;
        DrawerScene d(container);
        d.dialogs.textAnswers = {answer};

        awaitTask(d.drawer->showLogoutModal());

        QCOMPARE(d.dialogs.textModals.size(), 1);
        const design::TextModalSpec &spec = d.dialogs.textModals.first();
        QCOMPARE(spec.title, u"이용 안내"_s);
        QCOMPARE(spec.subtitle, u"앱에서 로그아웃하시겠어요?\n로그아웃 시 다운로드한 도서가 모두 삭제됩니다."_s);
        QCOMPARE(spec.type, design::ModalType::primaryTwoButton);
        QCOMPARE(spec.cancelButtonTitle, std::optional(u"취소"_s));
        QCOMPARE(spec.confirmButtonTitle, std::optional(u"로그아웃"_s));
        QCOMPARE(d.events, events);
        QVERIFY(d.visible());
    }

    void reset_data()
    {
        QTest::addColumn<QVariant>("choice"); // the reset dialog's result
        QTest::newRow("dismissed") << QVariant();
        QTest::newRow("ordinary") << QVariant(false);
        QTest::newRow("full") << QVariant(true);
    }

    void reset()
    {
        QFETCH(QVariant, choice);
        TempAppDir dir;
        QTemporaryDir caches;
        const QString webCache = caches.filePath(u"WebEngine"_s);
        writeFile(webCache + u"/Cache/data_0"_s);
        platform::setWebCacheDirOverride(webCache);

        Container container;
        auto &prefs = container.put(std::make_unique<storage::PrefHelper>());
        prefs.init();
        prefs.setUUID(u"d-1"_s);
        prefs.setPdfViewerSetting(u"{}"_s);
        prefs.setEpubViewerSetting(u"{}"_s);
        prefs.disableAgreePopup();
        prefs.setThemeMode(u"dark"_s);
        auto &database = container.read<storage::DatabaseStateNotifier>();
        BookModel book(u"101"_s);
        book.fileTypeCode = FileTypeCode::epub;
        database.saveBook(book);
        History history;
        history.bookId = u"101"_s;
        history.location = u"epubcfi(/6/2)"_s;
        database.saveHistory(u"101"_s, history);
        QCOMPARE(database.getBooks().size(), 1);
        writeFile(dir.filePath(u"log/1700000000000"_s));
        writeFile(dir.filePath(u"books/epub/101/book.epub"_s));
        writeFile(dir.filePath(u"cover_images/101.png"_s));
        writeFile(dir.filePath(u"epub_reader/index.html"_s));
        const QStringList before = entries(dir.path());

        DrawerScene d(container);
        RecordingUsers users(d.events, dir.filePath(u"books"_s));
        container.registerRef<DownloadedContent>(users);
        container.registerRef<ViewerWindows>(users);
        d.dialogs.modalAnswers = {choice};
        d.dialogs.textAnswers = {design::ModalResult::confirmed};

        awaitTask(d.drawer->resetData());
        QCoreApplication::processEvents();
        platform::setWebCacheDirOverride({});

        QCOMPARE(d.dialogs.modals.size(), 1);
        QCOMPARE(d.dialogs.modals.first().component.fileName(), u"ResetModal.qml"_s);
        if (!choice.isValid()) {
            QVERIFY(d.events.isEmpty());
            QVERIFY(d.dialogs.textModals.isEmpty());
            QCOMPARE(entries(dir.path()), before);
            QVERIFY(QFileInfo::exists(webCache));
            QVERIFY(d.visible());
            return;
        }

        // Downloads stopped and the viewer closed while the books were still there; the exit
        // notice, then the close path.
        const bool full = choice.toBool();
        const QStringList stopped{u"downloads.clearAll before"_s, u"viewer.closeAll before"_s};
        QCOMPARE(d.events, stopped + (full ? QStringList{u"close"_s} : QStringList{u"hidden"_s, u"close"_s}));
        QCOMPARE(d.dialogs.textModals.size(), 1);
        const design::TextModalSpec &notice = d.dialogs.textModals.first();
        QCOMPARE(notice.title, u"앱 종료 안내"_s);
        QCOMPARE(notice.subtitle, u"데이터 초기화를 위해 앱이 종료됩니다.\n잠시 후 다시 시작해주세요."_s);
        QCOMPARE(notice.type, design::ModalType::primaryOneButton);
        QCOMPARE(notice.confirmButtonTitle, std::optional(u"종료"_s));
        QVERIFY(!QFileInfo::exists(webCache));
        QVERIFY(QFileInfo::exists(dir.filePath(u"log/1700000000000"_s)));

        QStringList left = entries(dir.path());
        if (full) {
            // Only the logs and the device id.
            QCOMPARE(left, (QStringList{u"log"_s, u"preferences.ini"_s}));
            return;
        }
        left.removeIf([](const QString &name) { return name.startsWith(u"db.sqlite"_s); });
        QCOMPARE(left, (QStringList{u"log"_s, u"preferences.ini"_s}));
        QVERIFY(QFileInfo::exists(dir.filePath(u"db.sqlite"_s)));
        QVERIFY(database.getBooks().isEmpty());
        QVERIFY(!database.getHistory(u"101"_s));
        // Read back from the file: the three preferences are gone, the others and the device id stay.
        Container next;
        auto &stored = next.put(std::make_unique<storage::PrefHelper>());
        stored.init();
        QVERIFY(!stored.getPdfViewerSetting());
        QVERIFY(!stored.getEpubViewerSetting());
        QVERIFY(!stored.getString(storage::prefkeys::showAgreePopup));
        QCOMPARE(stored.getThemeMode(), std::optional(u"dark"_s));
        QCOMPARE(stored.getUUID(), std::optional(u"d-1"_s));
    }

    // The install host's feed first; a second later, on the test's clock, a check in the foreground.
    void autoUpdateChecksInTheForegroundASecondLater()
    {
        Container container;
        DrawerScene d(container);
        const QString feed = u"feed "_s + ServiceHosts::installHost() + u"/tindral/appcast.xml"_s;

        d.drawer->tapAutoUpdate();

        QCOMPARE(d.events, QStringList{feed});
        d.clock.advance(999ms);
        QCOMPARE(d.events, QStringList{feed});
        d.clock.advance(1ms);
        QCOMPARE(d.events, (QStringList{feed, u"check foreground"_s}));
        QVERIFY(d.visible());
    }

    // The drawer may go during that second: the check goes with it, and nothing touches it.
    void autoUpdateWaitEndsWithTheDrawer()
    {
        Container container;
        DrawerScene d(container);
        d.drawer->tapAutoUpdate();
        QCOMPARE(d.clock.waiting(), 1);

        d.drawer.reset();
        d.clock.advance(1s);

        QCOMPARE(d.events.size(), 1);
        QCOMPARE(d.clock.waiting(), 0);
    }
};

QTEST_MAIN(TestDrawer)
#include "tst_drawer.moc"
