// The navigation rail screen's state in a client as it runs: tab taps against the real router and
// a real offscreen main web view on the fake web host, the offline and maintenance notices held
// open by a scripted presenter, the update notes of a new version, the last-read book with its
// tap, the refresh and the download panel's slide.

#include "rail_fixture.h"

#include "design/modal/modal_host.h"
#include "library/download/book_download_state_notifier.h"
#include "platform/app_paths.h"
#include "service/http/network_state_notifier.h"
#include "service/models/book/book_model.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/open_book_host.h"
#include "shell/links/deep_link_util.h"
#include "shell/router/routes.h"
#include "shell/window/key_util.h"
#include "support/fake_web_pages.h"
#include "ui/web_view/web_view_controller_state_notifier.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using Rail = tindral::ui::rail::MainRailScreenState;

Q_DECLARE_METATYPE(tindral::GnbTab)

namespace {

constexpr int kPageTimeoutMs = 10000;
const QString kOfflineTitle = u"오프라인 모드"_s;
const QString kMaintenanceTitle = u"서비스 점검 중입니다."_s;

// The last-read book's opener: records each call, holds it until released, or throws.
class ScriptedOpener final
    : public QObject
    , public OpenBookHost
{
    Q_OBJECT
public:
    QCoro::Task<EpisodeStatusModel> checkEpisode(bool, QString) override { co_return EpisodeStatusModel{}; }
    QCoro::Task<bool> openEpisode(QString episodeUuid, OpenEpisodeOptions) override
    {
        co_return co_await run(u"episode "_s + episodeUuid);
    }
    QCoro::Task<bool> openBookBySeq(QString bookSeq, OpenBookOptions) override
    {
        co_return co_await run(u"book "_s + bookSeq);
    }
    QCoro::Task<void> showReviewPopup() override { co_return; }
    void showPayModal() override { }
    QCoro::Task<void> showMessageDialog(QString) override { co_return; }

    void release() { Q_EMIT released(); }

    QStringList calls;
    bool hold = false;
    bool fail = false;

Q_SIGNALS:
    void released();

private:
    QCoro::Task<bool> run(QString call)
    {
        calls.append(call);
        if (hold) {
            auto waiting = qCoro(this, &ScriptedOpener::released);
            co_await std::move(waiting);
        }
        if (fail)
            throw std::runtime_error("the flow failed");
        co_return true;
    }
};

struct Fixture
{
    explicit Fixture(bool scriptedDialogs = true)
    {
        platform::setWebCacheDirOverride(webCache.path());
        hosts = std::make_unique<HostsFileOverride>(client.service);
        answerWebPages(client.service);
        client.wire(container, scriptedDialogs);
    }
    ~Fixture()
    {
        rail.reset();
        controller.reset();
        window.reset();
        hosts.reset();
        platform::setWebCacheDirOverride({});
    }

    Rail &makeRail(Rail::Options options = {})
    {
        if (!options.makeOpener) {
            options.makeOpener = [this](Container &, QObject *) {
                return std::shared_ptr<OpenBookHost>(opener, [](OpenBookHost *) {});
            };
        }
        rail = std::make_unique<Rail>(container, std::move(options));
        return *rail;
    }

    // The main web view, offscreen, on the web host's home page.
    [[nodiscard]] bool startWebView()
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 800; height: 600; visible: false }",
                          QUrl(u"qrc:/rail_webview_host.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ui::webview::WebViewControllerStateNotifier::Options options;
        options.hostWindow = [this] { return window.get(); };
        controller = std::make_unique<ui::webview::WebViewControllerStateNotifier>(container, options);
        container.registerRef<MainWebviewController>(*controller);
        awaitTask(controller->initialize());
        return QTest::qWaitFor([this] { return loads(u"/"_s) >= 1; }, kPageTimeoutMs);
    }

    // How many times the web host's page at `path` has reported its load.
    [[nodiscard]] int loads(const QString &path) const { return pageLoads(client.service, path); }

    [[nodiscard]] NetworkState network() { return container.read<NetworkStateNotifier>().state(); }

    // One step of a network story; each waits until the state holder has taken it.
    void apply(const QString &event)
    {
        auto &notifier = container.read<NetworkStateNotifier>();
        if (event == u"offline"_s) {
            client.goOffline();
            QTRY_COMPARE_WITH_TIMEOUT(network(), NetworkState::disconnected, 10000);
        } else if (event == u"online"_s) {
            client.goOnline();
            QTRY_COMPARE_WITH_TIMEOUT(network(), NetworkState::connected, 10000);
        } else if (event == u"unavailable"_s) {
            notifier.setServiceUnavailable();
        } else if (event == u"repeat disconnected"_s) {
            // The stream hands the same state over again.
            Q_EMIT notifier.stateChanged(NetworkState::disconnected);
        } else if (event == u"confirm"_s) {
            client.presenter.answerTop(design::ModalResult::confirmed);
        } else {
            QFAIL(qPrintable(u"unknown event "_s + event));
        }
        QVERIFY(QTest::qWaitFor([this] { return dialogCallersResumed(); }, 5000));
    }

    // The presenter resumes the caller of an ended dialog from the event loop, not at once.
    [[nodiscard]] bool dialogCallersResumed() const
    {
        return std::ranges::none_of(client.presenter.held,
                                    [](const auto &dialog) { return !dialog->open && dialog->waiter; });
    }

    ScriptedOpener *opener = new ScriptedOpener; // owned below
    std::unique_ptr<ScriptedOpener> ownedOpener{opener};
    RailClient client;
    QTemporaryDir webCache;
    std::unique_ptr<HostsFileOverride> hosts;
    Container container;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<ui::webview::WebViewControllerStateNotifier> controller;
    std::unique_ptr<Rail> rail;
};

QJsonObject bookJson(const QString &id, const QString &thumb = {})
{
    QJsonObject book{{u"book_id"_s, id}};
    if (!thumb.isEmpty())
        book.insert(u"content_thumb_url"_s, thumb);
    return book;
}

} // namespace

class TestRailScreen : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QtWebEngineQuick::initialize();
    }

private Q_SLOTS:
    // Connected, each tab closes the drawer, selects itself, goes to the web view's route and
    // asks the web host for its page.
    void tabTaps_data()
    {
        QTest::addColumn<GnbTab>("tab");
        QTest::addColumn<QString>("path");
        QTest::newRow("home") << GnbTab::home << u"/"_s;
        QTest::newRow("story") << GnbTab::story << u"/v4/story"_s;
        QTest::newRow("search") << GnbTab::search << u"/v3/search"_s;
        QTest::newRow("feed") << GnbTab::feed << u"/v3/feed"_s;
        QTest::newRow("shelf") << GnbTab::shelf << u"/v4/library"_s;
    }
    void tabTaps()
    {
        QFETCH(GnbTab, tab);
        QFETCH(QString, path);
        Fixture f;
        QVERIFY(f.startWebView());
        Rail &rail = f.makeRail();
        QVERIFY(f.client.router().go(shell::routes::design));
        QCOMPARE(f.client.router().location(), shell::routes::design);
        f.client.drawer().setVisible(true);
        const int before = f.loads(path);

        awaitTask(rail.onTapMainRailGnb(tab));

        QVERIFY(!f.client.drawer().visible());
        QCOMPARE(f.client.tab().tab(), tab);
        QCOMPARE(rail.selectedTab(), int(tab));
        QCOMPARE(f.client.router().location(), shell::routes::mainWebview);
        QTRY_VERIFY_WITH_TIMEOUT(f.loads(path) > before, kPageTimeoutMs);
        QCOMPARE(f.client.service.lastRequest(FakeHost::web, path).method, QByteArray("GET"));
        QVERIFY(f.client.presenter.textModals.isEmpty());
    }

    // The story tab hides the bubble for good: stored as "false", read so by the next start.
    void storyTapHidesBubble()
    {
        Fixture f;
        Rail &rail = f.makeRail();
        QVERIFY(rail.storyBubbleShown());
        QSignalSpy bubble(&rail, &Rail::storyBubbleShownChanged);

        awaitTask(rail.onTapMainRailGnb(GnbTab::search));
        QVERIFY(rail.storyBubbleShown());
        awaitTask(rail.onTapMainRailGnb(GnbTab::story));

        QVERIFY(!rail.storyBubbleShown());
        QVERIFY(!bubble.isEmpty());
        QCOMPARE(f.client.prefs->getString(u"show_story_bubble"_s), std::optional<QString>(u"false"_s));
        storage::PrefHelper restarted;
        restarted.init();
        QVERIFY(!restarted.getShowStoryBubble());
    }

    // Offline or while the service is down, a web tab is refused with the offline dialog and the
    // selection stays; the shelf tab is taken and the router shows the native shelf.
    void offlineTaps_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<GnbTab>("tab");
        QTest::addColumn<bool>("refused");
        for (const QString &network : {u"offline"_s, u"unavailable"_s}) {
            for (GnbTab tab : {GnbTab::home, GnbTab::story, GnbTab::search, GnbTab::feed})
                QTest::newRow(qPrintable(network + u' ' + enumName(tab))) << network << tab << true;
            QTest::newRow(qPrintable(network + u" shelf"_s)) << network << GnbTab::shelf << false;
        }
    }
    void offlineTaps()
    {
        QFETCH(QString, network);
        QFETCH(GnbTab, tab);
        QFETCH(bool, refused);
        Fixture f;
        Rail &rail = f.makeRail();
        f.apply(network);
        // The redirect has taken the member to the shelf and selected its tab.
        QTRY_COMPARE_WITH_TIMEOUT(f.client.router().location(), shell::routes::myShelfAll, 10000);
        QCOMPARE(f.client.tab().tab(), GnbTab::shelf);
        f.client.tab().setTab(GnbTab::feed); // whatever the member had selected
        const qsizetype dialogsBefore = f.client.presenter.textModals.size();
        f.client.drawer().setVisible(true);

        rail.tapTab(int(tab));
        // Either ending is the tap's last step: the dialog, held open, or the shelf's selection.
        if (refused)
            QTRY_COMPARE_WITH_TIMEOUT(f.client.presenter.textModals.size(), dialogsBefore + 1, 10000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(f.client.tab().tab(), GnbTab::shelf, 10000);

        QVERIFY(!f.client.drawer().visible());
        if (refused) {
            const design::TextModalSpec &dialog = f.client.presenter.textModals.last();
            QCOMPARE(dialog.title, kOfflineTitle);
            QCOMPARE(dialog.subtitle, u"오프라인 모드에서는 사용할 수 없습니다."_s);
            QCOMPARE(dialog.type, design::ModalType::primaryOneButton);
            QCOMPARE(dialog.confirmButtonTitle, std::optional<QString>(u"확인"_s));
            QCOMPARE(f.client.tab().tab(), GnbTab::feed);
        } else {
            QCOMPARE(f.client.presenter.textModals.size(), dialogsBefore);
            QCOMPARE(f.client.tab().tab(), GnbTab::shelf);
        }
        QCOMPARE(f.client.router().location(), shell::routes::myShelfAll);
    }

    // The notices of the network listener, with the dialogs staying open as on screen: the
    // titles still open at the end, oldest first, and how many offline notices were shown.
    void notices_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<int>("offlineNotices");
        QTest::newRow("disconnected twice")
            << QStringList{"offline", "repeat disconnected"} << QStringList{kOfflineTitle} << 1;
        QTest::newRow("maintenance on top, then connected")
            << QStringList{"offline", "unavailable", "online"} << QStringList{kMaintenanceTitle} << 1;
        QTest::newRow("unavailable twice") << QStringList{"unavailable", "online", "unavailable"}
                                           << QStringList{kMaintenanceTitle, kMaintenanceTitle} << 0;
        QTest::newRow("confirmed, then offline again")
            << QStringList{"offline", "confirm", "online", "offline"} << QStringList{kOfflineTitle} << 2;
        QTest::newRow("closed by the connection, then offline again")
            << QStringList{"offline", "online", "offline", "repeat disconnected"} << QStringList{kOfflineTitle} << 2;
        QTest::newRow("connected alone closes nothing")
            << QStringList{"unavailable", "online"} << QStringList{kMaintenanceTitle} << 0;
    }
    void notices()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, open);
        QFETCH(int, offlineNotices);
        Fixture f;
        Rail &rail = f.makeRail();
        for (const QString &event : events)
            f.apply(event);

        QTRY_COMPARE_WITH_TIMEOUT(f.client.presenter.openTitles(), open, 10000);
        int shown = 0;
        for (const design::TextModalSpec &dialog : std::as_const(f.client.presenter.textModals)) {
            if (dialog.title == kOfflineTitle) {
                ++shown;
                QCOMPARE(dialog.subtitle,
                         u"인터넷 연결이 없어 오프라인 모드로 전환됩니다.\n[다운로드]한 도서는 읽을 수 있습니다."_s);
                QVERIFY(!dialog.barrierDismissible);
                QCOMPARE(dialog.tag, QString::fromLatin1(Rail::kOfflineNoticeTag));
            } else {
                QCOMPARE(dialog.title, kMaintenanceTitle);
                QCOMPARE(dialog.subtitle,
                         u"안정적인 서비스를 위해\n서비스를 점검하는 중입니다.\n잠시 후 다시 이용해주세요."_s);
                QVERIFY(dialog.tag.isEmpty());
            }
        }
        QCOMPARE(shown, offlineNotices);
        QCOMPARE(rail.isOfflineNoticeShown(), open.contains(kOfflineTitle));
    }

    // The same story in the main window's own dialog stack: the returning connection closes the
    // offline notice by its tag and leaves the maintenance dialog above it open.
    void offlineNoticeInModalHost()
    {
        Fixture f(false);
        auto &host = f.container.read<design::ModalHost>();
        f.container.registerRef<design::DialogPresenter>(host);
        Rail &rail = f.makeRail();
        const auto titles = [&host] {
            QStringList open;
            for (const QVariant &entry : host.dialogs())
                open.append(entry.toMap().value(u"title"_s).toString());
            return open;
        };

        f.apply(u"offline"_s);
        f.apply(u"unavailable"_s);
        QCOMPARE(titles(), (QStringList{kOfflineTitle, kMaintenanceTitle}));
        QCOMPARE(host.dialogs().first().toMap().value(u"tag"_s).toString(),
                 QString::fromLatin1(Rail::kOfflineNoticeTag));
        QVERIFY(!host.dialogs().first().toMap().value(u"barrierDismissible"_s).toBool());

        f.apply(u"online"_s);
        QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{kMaintenanceTitle}, 10000);
        QVERIFY(!rail.isOfflineNoticeShown());
        // A tag nobody carries closes nothing.
        host.close(u"mainRail.other"_s);
        QCOMPARE(titles(), QStringList{kMaintenanceTitle});
    }

    // The notes of a newly installed version, once, only after a real update to a listed version.
    void updateNotes_data()
    {
        QTest::addColumn<QString>("lastVersion"); // empty: never stored
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first run") << QString() << u"2.9.0"_s << false;
        QTest::newRow("same version") << u"2.9.0"_s << u"2.9.0"_s << false;
        QTest::newRow("two parts compare equal") << u"2.8"_s << u"2.9.0"_s << false;
        QTest::newRow("updated to a listed version") << u"2.8.0"_s << u"2.9.0"_s << true;
        QTest::newRow("updated to an unlisted version") << u"2.9.0"_s << u"3.0.0"_s << false;
        QTest::newRow("older version installed") << u"3.0.0"_s << u"2.9.0"_s << false;
        QTest::newRow("not a number") << u"2.x.0"_s << u"2.9.0"_s << true;
    }
    void updateNotes()
    {
        QFETCH(QString, lastVersion);
        QFETCH(QString, current);
        QFETCH(bool, shown);
        Fixture f;
        f.client.presenter.holdOpen = false;
        QTemporaryDir dir;
        const QString listPath = dir.filePath(u"update_list.json"_s);
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(R"({"data": [{"version": "2.9.0", "contentList": ["첫째 줄", "둘째 줄"]},
                                {"version": "2.8.0", "contentList": ["예전 줄"]}]})");
        list.close();
        if (!lastVersion.isEmpty())
            f.client.prefs->setLastVersion(lastVersion);
        const Rail::Options options{.appVersion = current, .updateListPath = listPath};

        awaitTask(f.makeRail(options).showUpdateNotes());

        QCOMPARE(f.client.prefs->getLastVersion(), std::optional<QString>(current));
        QCOMPARE(f.client.presenter.textModals.size(), shown ? 1 : 0);
        if (shown) {
            const design::TextModalSpec &notes = f.client.presenter.textModals.first();
            QCOMPARE(notes.title, u"업데이트 (2.9.0)"_s);
            QCOMPARE(notes.subtitle, u"첫째 줄\n둘째 줄"_s);
            QCOMPARE(notes.subtitleAlign, Qt::AlignLeft);
            QCOMPARE(notes.type, design::ModalType::primaryOneButton);
            QCOMPARE(notes.confirmButtonTitle, std::optional<QString>(u"확인"_s));
        }
        // The next start of the same version shows nothing.
        awaitTask(f.makeRail(options).showUpdateNotes());
        QCOMPARE(f.client.presenter.textModals.size(), shown ? 1 : 0);
    }

    // First appearance: the hot keys, the launch link, the update notes; disposal takes the keys.
    void firstAppearance()
    {
        Fixture f;
        f.client.presenter.holdOpen = false;
        f.client.prefs->setLastVersion(u"0.9.0"_s);
        auto &keys = f.container.read<shell::KeyUtil>();
        QVERIFY(keys.registered().isEmpty());

        Rail &rail = f.makeRail({.appVersion = u"1.0.0"_s});
        rail.appear();
        rail.appear();

        QCOMPARE(keys.registered().size(), 7);
        QTRY_VERIFY_WITH_TIMEOUT(f.container.read<shell::links::DeepLinkUtil>().initialLinkHandled(), 10000);
        // The bundled history lists this build's version.
        QTRY_COMPARE_WITH_TIMEOUT(f.client.presenter.textModals.size(), 1, 10000);
        QCOMPARE(f.client.presenter.textModals.first().title, u"업데이트 (1.0.0)"_s);

        f.rail.reset();
        QVERIFY(keys.registered().isEmpty());
    }

    // The last-read book as the rail shows it: which one, its picture, whether it is downloaded.
    void lastReadBook_data()
    {
        QTest::addColumn<QJsonObject>("content");
        QTest::addColumn<QString>("storedBook"); // empty: none stored
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("thumbnail"); // "placeholder": the configured no-thumbnail address
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("downloaded book") << bookJson(u"B1"_s, u"http://covers/b1.jpg"_s) << u"B1"_s << true
                                         << u"http://covers/b1.jpg"_s << true;
        QTest::newRow("book not downloaded")
            << bookJson(u"B1"_s, u"http://covers/b1.jpg"_s) << u"B2"_s << true << u"http://covers/b1.jpg"_s << false;
        QTest::newRow("no cover address") << bookJson(u"B1"_s) << QString() << true << u"placeholder"_s << false;
        QJsonObject episode = bookJson(u"B1"_s, u"http://covers/b1.jpg"_s);
        episode.insert(u"episode"_s, QJsonObject{{u"episode_uuid"_s, u"E1"_s}, {u"book_id"_s, u"B1"_s}});
        QTest::newRow("episode not downloaded, its book is")
            << episode << u"B1"_s << true << u"http://covers/b1.jpg"_s << false;
        QTest::newRow("no book id") << QJsonObject{{u"content_thumb_url"_s, u"http://covers/x.jpg"_s}} << QString()
                                    << false << QString() << false;
    }
    void lastReadBook()
    {
        QFETCH(QJsonObject, content);
        QFETCH(QString, storedBook);
        QFETCH(bool, shown);
        QFETCH(QString, thumbnail);
        QFETCH(bool, downloaded);
        Fixture f;
        if (!storedBook.isEmpty()) {
            BookModel book(storedBook);
            book.bookSeq = storedBook;
            book.fileTypeCode = FileTypeCode::epub;
            f.client.database().saveBook(book);
        }
        Rail &rail = f.makeRail();
        QSignalSpy changed(&rail, &Rail::lastReadChanged);
        f.client.setLastRead(content);

        QVERIFY(!changed.isEmpty());
        QCOMPARE(rail.hasLastRead(), shown);
        const QString expected
            = thumbnail == u"placeholder"_s ? f.client.service.baseUrl(FakeHost::install) + u"/none.png"_s : thumbnail;
        QCOMPARE(rail.lastReadThumbnail(), expected);
        QCOMPARE(rail.lastReadDownloaded(), downloaded);
    }

    // The last-read tap: episode or book, once while a flow runs, and enabled again after every
    // ending, a throwing flow included.
    void lastReadTaps_data()
    {
        QTest::addColumn<QJsonObject>("content");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("fail");
        QJsonObject episode = bookJson(u"B1"_s);
        episode.insert(u"episode"_s, QJsonObject{{u"episode_uuid"_s, u"E1"_s}});
        QTest::newRow("book") << bookJson(u"B1"_s) << u"book B1"_s << false;
        QTest::newRow("episode") << episode << u"episode E1"_s << false;
        QTest::newRow("flow throws") << bookJson(u"B1"_s) << u"book B1"_s << true;
    }
    void lastReadTaps()
    {
        QFETCH(QJsonObject, content);
        QFETCH(QString, call);
        QFETCH(bool, fail);
        Fixture f;
        Rail &rail = f.makeRail();
        f.client.setLastRead(content);
        QVERIFY(rail.hasLastRead());
        f.opener->hold = true;
        f.opener->fail = fail;

        rail.tapLastRead();
        rail.tapLastRead();
        QCOMPARE(f.opener->calls, QStringList{call});
        QVERIFY(!rail.isLastReadTapEnabled());

        f.opener->release();
        QTRY_VERIFY_WITH_TIMEOUT(rail.isLastReadTapEnabled(), 10000);
        f.opener->hold = false;
        rail.tapLastRead();
        QTRY_COMPARE_WITH_TIMEOUT(f.opener->calls, (QStringList{call, call}), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rail.isLastReadTapEnabled(), 10000);
    }

    // The refresh reloads the web view's page and the last-read book, neither waited for.
    void refresh()
    {
        Fixture f;
        QVERIFY(f.startWebView());
        Rail &rail = f.makeRail();
        f.client.setLastRead(bookJson(u"B1"_s));
        const int pageLoads = f.loads(u"/"_s);
        const qsizetype lastReadLoads = f.client.service.requests(FakeHost::apis, kRailLastReadPath).size();

        rail.refresh();

        QTRY_VERIFY_WITH_TIMEOUT(f.loads(u"/"_s) > pageLoads, kPageTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.client.service.requests(FakeHost::apis, kRailLastReadPath).size(),
                                  lastReadLoads + 1, 10000);
    }

    // The download panel's slide follows whether the queue holds anything.
    void downloadQueue()
    {
        Fixture f;
        Rail &rail = f.makeRail();
        QVERIFY(rail.downloadQueueEmpty());
        QSignalSpy changed(&rail, &Rail::downloadQueueChanged);
        auto &queue = f.container.read<library::BookDownloadStateNotifier>();
        auto book = std::make_shared<BookModel>(u"B1"_s);

        queue.updateState(BookDownloadState::waiting, book, 0.0);
        QVERIFY(!rail.downloadQueueEmpty());
        QVERIFY(!changed.isEmpty());

        awaitTask(queue.clearAll());
        QVERIFY(rail.downloadQueueEmpty());
    }

    // The drawer toggle and the hovered tab, which belongs to the screen instance alone.
    void drawerAndHover()
    {
        Fixture f;
        Rail &rail = f.makeRail();
        rail.toggleDrawer();
        QVERIFY(f.client.drawer().visible());
        QVERIFY(rail.drawerOpen());
        rail.toggleDrawer();
        QVERIFY(!rail.drawerOpen());

        rail.hoverTab(int(GnbTab::feed));
        QCOMPARE(rail.hoveredTab(), int(GnbTab::feed));
        Rail other(f.container, {});
        QCOMPARE(other.hoveredTab(), -1);
        rail.leaveTab();
        QCOMPARE(rail.hoveredTab(), -1);
        QCOMPARE(f.client.tab().tab(), GnbTab::home);
    }

    // The rail's order is its own: home, story, search, feed, shelf.
    void railOrder()
    {
        Fixture f;
        Rail &rail = f.makeRail();
        QStringList labels;
        QList<int> tabs;
        for (const QVariant &entry : rail.tabs()) {
            labels.append(entry.toMap().value(u"label"_s).toString());
            tabs.append(entry.toMap().value(u"tab"_s).toInt());
        }
        QCOMPARE(labels, (QStringList{u"투데이"_s, u"웹툰"_s, u"검색"_s, u"피드"_s, u"내서재"_s}));
        QCOMPARE(tabs, (QList<int>{0, 1, 3, 2, 4}));
    }
};

QTEST_MAIN(TestRailScreen)
#include "tst_rail_screen.moc"
