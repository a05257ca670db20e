// The logout the member asks for (the page's "logout", the drawer's button) first sends what the
// service has not received yet, item by item as a viewer's close sends it: the rows not pushed and
// the reading positions, before the session's logout empties the tables. Offline, signed out,
// refused or past the close path's time limit, the logout still comes, and the log counts what
// stays behind. A real page posts over the channel; real database and HTTP against the stateful
// sync fake.

#include "web_message_fixture.h"

#include "design/modal/dialog_presenter.h"
#include "service/http/network_state_notifier.h"
#include "shell/state/app_flags.h"
#include "shell/window/close_sequence.h"
#include "support/fake_viewer_sync.h"
#include "ui/drawer/main_rail_drawer_controller.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = MessageFixture::kTimeoutMs;
constexpr qint64 kEdited = 1000;
constexpr int kShortLimitMs = 300;

const QString kLeftLine = u"8 rows not pushed (5 annotations, 3 positions)"_s;

// An EPUB book with a highlight, a bookmark and a position; a PDF book with a bookmark and a
// position; an episode with a highlight, a bookmark and a position; a book whose only row went
// already. Eight rows wait for the service.
void storeReading(MessageFixture &f)
{
    storage::DatabaseStateNotifier &db = f.database();
    f.storeBook(u"301"_s);
    Highlight highlight;
    highlight.bookId = u"301"_s;
    highlight.location = u"epubcfi(/6/2!/4/2)"_s;
    highlight.cfi = highlight.location;
    highlight.color = u"yellow"_s;
    highlight.deleteYn = false;
    highlight.updatedAt = kEdited;
    highlight.isPushed = false;
    db.saveHighlight(highlight, false);
    Bookmark bookmark;
    bookmark.bookId = u"301"_s;
    bookmark.location = u"epubcfi(/6/2!/4/8)"_s;
    bookmark.deleteYn = false;
    bookmark.updatedAt = kEdited;
    bookmark.isPushed = false;
    db.saveBookmark(bookmark, false);
    History position;
    position.bookId = u"301"_s;
    position.location = u"epubcfi(/6/4!/4/2)"_s;
    position.locationPercent = 37.5;
    position.updatedAt = kEdited;
    db.saveHistory(u"301"_s, position);

    f.storeBook(u"302"_s, [](BookModel &book) { book.fileTypeCode = FileTypeCode::pdf; });
    PdfBookmark pdfBookmark;
    pdfBookmark.bookSeq = u"302"_s;
    pdfBookmark.positionbook = u"4"_s;
    pdfBookmark.deleteYn = false;
    pdfBookmark.updated = kEdited;
    pdfBookmark.isPushed = false;
    db.savePdfBookmark(pdfBookmark, false);
    History page;
    page.bookId = u"302"_s;
    page.location = u"12"_s;
    page.locationPercent = 40;
    page.lastDateMs = 1700000000123;
    db.saveHistory(u"302"_s, page);

    f.storeEpisode(u"303"_s, u"e-303-1"_s, 1);
    EpisodeHighlightModel episodeHighlight;
    episodeHighlight.episodeUuid = u"e-303-1"_s;
    episodeHighlight.location = u"panel-3"_s;
    episodeHighlight.color = u"red"_s;
    episodeHighlight.deleteYn = false;
    episodeHighlight.updatedAt = kEdited;
    episodeHighlight.isPushed = false;
    db.saveEpisodeHighlight(episodeHighlight);
    EpisodeBookmarkModel episodeBookmark;
    episodeBookmark.episodeUuid = u"e-303-1"_s;
    episodeBookmark.location = u"panel-5"_s;
    episodeBookmark.deleteYn = false;
    episodeBookmark.updatedAt = kEdited;
    episodeBookmark.isPushed = false;
    db.saveEpisodeBookmark(episodeBookmark);
    EpisodeHistoryModel episodePosition;
    episodePosition.episodeUuid = u"e-303-1"_s;
    episodePosition.location = u"panel-6"_s;
    episodePosition.locationPercent = 55;
    db.saveEpisodeHistory(u"e-303-1"_s, episodePosition);

    f.storeBook(u"304"_s);
    Bookmark sent = bookmark;
    sent.bookId = u"304"_s;
    sent.isPushed = true;
    db.saveBookmark(sent, true);
}

// Rows of the five annotation tables still marked not pushed.
qsizetype unpushedRows(MessageFixture &f)
{
    storage::DatabaseStateNotifier &db = f.database();
    return db.getUnpushedHighlights(u"301"_s).size() + db.getUnpushedBookmarks(u"301"_s).size()
        + db.getUnpushedPdfBookmarks(u"302"_s).size() + db.getUnpushedEpisodeHighlights(u"e-303-1"_s).size()
        + db.getUnpushedEpisodeBookmarks(u"e-303-1"_s).size();
}

// Requests of the viewer sync (book and episode pushes and pulls).
QList<RecordedRequest> syncRequests(const FakeService &service)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : service.requests()) {
        if (request.path.startsWith(u"/v3/viewer/"_s) || request.path.startsWith(u"/contents/viewer/"_s))
            found.append(request);
    }
    return found;
}

} // namespace

class tst_member_logout : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void memberLogoutPushesFirst_data()
    {
        QTest::addColumn<QString>("from"); // "page" or "drawer"
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("pushed"); // every row reached the service before the logout

        QTest::newRow("page, connected") << u"page"_s << u"connected"_s << true;
        QTest::newRow("drawer, connected") << u"drawer"_s << u"connected"_s << true;
        QTest::newRow("service fails") << u"page"_s << u"fails"_s << false;
        QTest::newRow("past the time limit") << u"page"_s << u"held"_s << false;
        QTest::newRow("offline") << u"page"_s << u"offline"_s << false;
        QTest::newRow("signed out") << u"drawer"_s << u"signed out"_s << false;
    }

    void memberLogoutPushesFirst()
    {
        QFETCH(QString, from);
        QFETCH(QString, how);
        QFETCH(bool, pushed);
        MessageFixture f;
        FakeViewerSync sync(f.service);
        storeReading(f);
        QCOMPARE(unpushedRows(f), 5);
        QVERIFY(f.start());
        f.container.read<shell::LoginState>().setValue(how != u"signed out"_s);
        if (how == u"fails") {
            sync.failWhen([](const RecordedRequest &request) { return request.method == "POST"; }, 500);
        } else if (how == u"held") {
            sync.holdWhen([](const RecordedRequest &request) { return request.method == "POST"; });
            f.container.read<shell::CloseSequence>().setTimeout(kShortLimitMs);
        } else if (how == u"offline") {
            f.monitor.change({platform::ConnectionKind::none});
            QTRY_COMPARE_WITH_TIMEOUT(f.container.read<NetworkStateNotifier>().state(), NetworkState::disconnected,
                                      kTimeoutMs);
        }
        f.service.clearRequests();

        std::unique_ptr<ui::drawer::MainRailDrawerController> drawer;
        if (from == u"drawer") {
            f.presenter.textAnswers = {design::ModalResult::confirmed};
            drawer = std::make_unique<ui::drawer::MainRailDrawerController>(f.container);
            awaitTask(drawer->showLogoutModal());
        } else {
            f.post(u"logout"_s, "{}");
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.calls.contains(u"logout"_s), kTimeoutMs);

        // As the logout starts.
        if (pushed) {
            QCOMPARE(unpushedRows(f), 0);
            QCOMPARE(sync.highlights(u"301"_s).size(), 1);
            QCOMPARE(sync.bookmarks(u"301"_s).size(), 1);
            QVERIFY(sync.history(u"301"_s));
            QCOMPARE(sync.pdfBookmarks(u"302"_s).size(), 1);
            QVERIFY(sync.pdfLastPage(u"302"_s));
            QCOMPARE(sync.episodeHighlights(u"e-303-1"_s).size(), 1);
            QCOMPARE(sync.episodeBookmarks(u"e-303-1"_s).size(), 1);
            QVERIFY(sync.episodeHistory(u"e-303-1"_s));
            QVERIFY(f.console.lines().filter(u"rows not pushed"_s).isEmpty());
        } else {
            QCOMPARE(unpushedRows(f), 5);
            QCOMPARE(f.console.lines().filter(kLeftLine).size(), 1);
        }
        // The session's own logout, once, not the expiry one.
        QCOMPARE(f.calls.filter(u"logout"_s), QStringList{u"logout"_s});
        // Nothing goes for a book with nothing to send.
        for (const RecordedRequest &request : syncRequests(f.service))
            QVERIFY2(!request.path.contains(u"304"_s) && !request.body.contains("304"), qPrintable(request.path));
        if (how == u"offline" || how == u"signed out")
            QCOMPARE(syncRequests(f.service).size(), 0);
        if (how == u"held") {
            QCOMPARE(sync.held(), 1);
            // The push under way when the time ran out still ends; no later one starts.
            sync.release();
            QTRY_COMPARE_WITH_TIMEOUT(unpushedRows(f), 3, kTimeoutMs);
            QVERIFY(sync.pdfBookmarks(u"302"_s).isEmpty());
        }
    }
};

QTEST_MAIN(tst_member_logout)
#include "tst_member_logout.moc"
