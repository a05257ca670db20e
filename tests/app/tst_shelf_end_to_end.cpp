// The client as main() assembles it, on the fake service while it is down (every API route
// answers 503, or nothing listens at all): the router shows the offline shelf with the books
// stored before the start, a downloaded book opens; once the service is back, the shelf's refresh
// brings the member to the main web view.

#include "in_process_client.h"
#include "library/files/book_storage.h"
#include "library/state/shelf_cells.h"
#include "platform/connectivity_monitor.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/neighbours/viewer_windows.h"
#include "shell/state/app_flags.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/fake_books.h"
#include "support/fake_covers.h"
#include "support/fake_member.h"
#include "support/fake_shelf.h"
#include "support/quick_items.h"
#include "support/service_fakes.h"
#include "ui/shelf/my_shelf_state.h"
#include "ui/shelf/shelf_books_model.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>
#include <memory>

using namespace tindral;
using namespace tindral::shell;
using tindral::test::findQuickObject;
using namespace Qt::StringLiterals;

namespace {

// Stored as a finished download leaves them: the rows and the cover files.
void seedShelf(const test::FakeMember &member)
{
    storage::PrefHelper prefs;
    prefs.init();
    prefs.setSessionId(member.sessionBefore);
    prefs.setLibrarySeq(QString::number(member.librarySeq));
    prefs.setMemberNickname(u"책벌레"_s);
    storage::DatabaseStateNotifier database(prefs.database());
    QDir().mkpath(library::BookStorage::getCoverImagePath());
    const QStringList created{u"2026-01-01T00:00:00"_s, u"2026-02-01T00:00:00"_s, u"2026-03-01T00:00:00"_s};
    for (int i = 0; i < created.size(); ++i) {
        BookModel book(u"77%1"_s.arg(i));
        book.bookSeq = book.bookId;
        book.contentCode = 1;
        book.contentName = u"저장된 책 %1"_s.arg(i);
        book.createdAt = created[i];
        book.fileTypeCode = FileTypeCode::epub;
        book.contentThumbUrl = u"https://img.example/77%1.png"_s.arg(i);
        database.saveBook(book);
        QFile cover(library::BookStorage::getCoverImagePath() + u"/77%1.png"_s.arg(i));
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.write(test::FakeCovers::defaultNoThumbnail());
    }
}

// A member who signed in before, with one book downloaded: its row, its file and its cover.
void seedDownloadedBook(const test::FakeMember &member, const test::FakeBook &fake)
{
    storage::PrefHelper prefs;
    prefs.init();
    prefs.setSessionId(member.sessionBefore);
    prefs.setMemberSeq(QString::number(member.memberSeq));
    prefs.setLibrarySeq(QString::number(member.librarySeq));
    prefs.disableAgreePopup();
    storage::DatabaseStateNotifier database(prefs.database());
    BookModel book(fake.id);
    book.bookSeq = book.bookId;
    book.contentCode = 1;
    book.contentName = fake.title;
    book.createdAt = u"2026-03-01T00:00:00"_s;
    book.fileTypeCode = FileTypeCode::pdf;
    book.contentThumbUrl = u"https://img.example/%1.png"_s.arg(fake.id);
    database.saveBook(book);
    QDir().mkpath(library::BookStorage::getCoverImagePath());
    QFile cover(library::BookStorage::getCoverImagePath() + u"/%1.png"_s.arg(fake.id));
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(test::FakeCovers::defaultNoThumbnail());
    QTemporaryDir packages;
    const test::FakeBooks books(packages.path());
    const QString file = library::BookStorage::getBooksPath() + u"/pdf/%1.pdf"_s.arg(fake.id);
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(QFile::copy(books.packagePath(fake), file));
}

} // namespace

class tst_shelf_end_to_end : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void offlineShelfListsStoredBooksUntilTheServiceIsBack()
    {
        test::InProcessClient client;
        test::answerShelf(client.local.service);
        test::ApiOutage outage(client.local.service);
        outage.set(true);
        seedShelf(client.member);
        if (QTest::currentTestFailed())
            return;

        client.make().container().put<platform::ConnectivityMonitor>(std::make_unique<test::FakeConnectivityMonitor>());
        QVERIFY(client.start());
        Container &container = client.container();
        AppRouter &router = client.router();

        QTRY_COMPARE_WITH_TIMEOUT(container.read<NetworkStateNotifier>().state(), NetworkState::serviceUnavailable,
                                  30000);
        // The splash sequence does not finish while the service is down; the router's flag
        // stands in for it.
        container.read<InitializationState>().setValue(true);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/my_shelf/all"_s, 10000);

        QQuickWindow *window = client.startup->mainWindow();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(findQuickObject<ui::ShelfBooksModel>(window->contentItem(), u"shelfBooks"_s), 10000);
        ui::ShelfBooksModel *books = findQuickObject<ui::ShelfBooksModel>(window->contentItem(), u"shelfBooks"_s);
        QTRY_COMPARE_WITH_TIMEOUT(books->count(), 3, 10000);
        QStringList ids;
        for (const ui::ShelfBookItem &item : books->books())
            ids << item.bookId();
        QCOMPARE(ids, (QStringList{u"772"_s, u"771"_s, u"770"_s}));
        QCOMPARE(container.read<library::OfflineBookCountState>().value(), 3);
        QQuickItem *shelf = findQuickObject<QQuickItem>(window->contentItem(), u"myShelfScreen"_s);
        QVERIFY(shelf);
        auto *state = qobject_cast<ui::MyShelfState *>(shelf->property("shelfState").value<QObject *>());
        QVERIFY(state);
        QCOMPARE(state->nickname(), u"책벌레"_s);

        // The service is back: the refresh leaves the offline shelf.
        outage.set(false);
        container.read<LoginState>().setValue(true);
        test::awaitTask(state->refresh());
        QCOMPARE(container.read<NetworkStateNotifier>().state(), NetworkState::connected);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/main_webview"_s, 10000);
    }

    // Online, but nothing answers at the service's address (an outage, a firewall, a name that
    // does not resolve): the login's refresh gets no reply, which counts as the service being
    // unavailable, so the downloaded book stays in reach.
    void unreachableServiceLeavesDownloadedBooksReadable()
    {
        test::InProcessClient client;
        test::LocalService &local = client.local;
        const test::FakeMember &member = client.member;
        test::answerShelf(local.service);
        const test::FakeBook &fake = *std::ranges::find_if(test::FakeBooks::all(), [](const test::FakeBook &book) {
            return book.fileTypeCode == serviceCode(FileTypeCode::pdf);
        });
        seedDownloadedBook(member, fake);
        if (QTest::currentTestFailed())
            return;
        local.service.setReachable(false);

        AppStartup &startup = client.make();
        startup.container().put<platform::ConnectivityMonitor>(std::make_unique<test::FakeConnectivityMonitor>());
        // Every refused request is still retried, only without the waits between the tries.
        HttpClientSettings settings;
        settings.retryDelay = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        startup.container().put(std::make_unique<HttpClientSettings>(settings));
        QVERIFY(client.start());
        Container &container = client.container();
        AppRouter &router = client.router();

        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/my_shelf/all"_s, 60000);
        QCOMPARE(container.read<NetworkStateNotifier>().state(), NetworkState::serviceUnavailable);
        QVERIFY(!container.read<LoginState>().value());
        storage::PrefHelper &prefs = *container.find<storage::PrefHelper>();
        QCOMPARE(prefs.getSessionId(), std::optional<QString>(member.sessionBefore));

        QQuickWindow *window = startup.mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(test::findQuickItem(window->contentItem(), u"bookCover"_s), 10000);
        QQuickItem *cover = test::findQuickItem(window->contentItem(), u"bookCover"_s);
        QTRY_VERIFY_WITH_TIMEOUT(cover->height() > 0, 10000);
        const QPoint centre = cover->mapToScene(QPointF(cover->width() / 2, cover->height() / 2)).toPoint();
        QTest::mouseMove(window, QPoint(1, 1));
        QTest::mouseMove(window, centre);
        QQuickItem *readNow = test::findQuickItem(window->contentItem(), u"readNowButton"_s);
        QVERIFY(readNow);
        QTRY_VERIFY_WITH_TIMEOUT(readNow->isVisible(), 10000);
        test::clickCentre(window, readNow);
        auto *viewers = container.find<ViewerWindows>();
        QVERIFY(viewers);
        QTRY_VERIFY_WITH_TIMEOUT(viewers->isAnyOpen(), 30000);
        QVERIFY(!container.read<LoginState>().value());

        // Back up, and the member taps the shelf's refresh: the login runs again with the stored
        // session. The router passes the sign-in route for the moment that login takes.
        local.service.setReachable(true);
        QQuickItem *refresh = test::findQuickItem(window->contentItem(), u"refreshButton"_s);
        QVERIFY(refresh);
        test::clickCentre(window, refresh);
        QTRY_VERIFY_WITH_TIMEOUT(container.read<LoginState>().value(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/main_webview"_s, 10000);
        QCOMPARE(container.read<NetworkStateNotifier>().state(), NetworkState::connected);
        QCOMPARE(prefs.getSessionId(), member.sessionAfter);
    }
};

QTEST_MAIN(tst_shelf_end_to_end)

#include "tst_shelf_end_to_end.moc"
