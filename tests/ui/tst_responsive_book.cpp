// The shelf cell as the member meets it: what a book the viewer cannot show looks like and says,
// the lock and the detail page, the hover panel online and offline, one open at a time (also
// when an open fails, and in a cell the grid reuses for another book), the episode picker fed
// live from the database, the expiry rule, and the texts of the block below the cover.

#include "book_cell_fixture.h"
#include "service/rest/rest_client.h"
#include "support/running_client.h"

#include <QBuffer>
#include <QCoroSignal>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace tindral;
using namespace tindral::test;
using namespace tindral::ui;

namespace {

using Edit = std::function<void(BookModel &)>;

// The id goes in as both the book id and bookSeq, so lookups by either one find the same value.
// Without an edit the result is a plain epub that may be rented, with no days left, no read
// percent and no series set here.
BookModel bookWith(const QString &id, const Edit &edit = {})
{
    // The badge is filled in so that edits can write through b.badge-> without a check; the audio
    // rows and the free book row rely on it. The edit runs last, so it can override anything set
    // here. The test on edit is needed because calling an empty std::function throws.
    BookModel book(id);
    book.bookSeq = id;
    book.contentName = QStringLiteral("유리새 정거장");
    book.author = QStringLiteral("한여름");
    book.fileTypeCode = FileTypeCode::epub;
    book.canRent = true;
    book.badge = BookBadgeModel{};
    if (edit)
        edit(book);
    // Returned by value, so each test owns its book and an edit in one row cannot reach another
    // row.
    return book;
}

// count ends up in the episode count text below the cover (5 gives "5개 회차 다운로드"), and stored
// decides the downloaded icon. The defaults describe a stored book without downloaded episodes.
ShelfBookItem itemOf(const BookModel &book, int count = 0, bool stored = true)
{
    return ShelfBookItem::from(book, count, stored);
}

} // namespace

// Lets a recorded open wait until the test says so.
class OpenGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // Wakes every open waiting at that moment. An emit with nobody waiting is lost, so
    // OpenRecorder::release() also clears hold for the opens that come later.
    void released();
};

namespace {

// Stands in for the cell's open flow: records what was opened, may fail or hold an open.
struct OpenRecorder
{
    // Both callbacks keep a pointer to this recorder, so it has to stay at its address for as long
    // as an opener made here may be called.
    ShelfBookOpener opener()
    {
        // The lambdas are plain functions that hand back the task of a member coroutine. Were they
        // coroutines themselves, their captured this would live in the lambda object and not in
        // the coroutine frame, and would be gone if the lambda went away during a wait.
        return {
            .openBook = [this](std::shared_ptr<BookModel> book) { return open(std::move(book)); },
            .downloadEpisode = [this](std::shared_ptr<EpisodeModel> episode) { return download(std::move(episode)); },
        };
    }
    // The book is taken by value so that the coroutine frame shares ownership of it while the open
    // is held; a reference could dangle once the caller has returned.
    QCoro::Task<bool> open(std::shared_ptr<BookModel> book)
    {
        // Recorded before the failure and the wait, so failed and held opens are counted too. A
        // missing id is recorded as an empty string, which keeps one entry for each call.
        opened << book->bookId.value_or(QString());
        // Counts down, so with failures = 1 the first open throws and the second goes through. The
        // exception is kept in the task and comes out where the caller awaits it.
        if (failures > 0) {
            --failures;
            throw std::runtime_error("the open failed");
        }
        // hold is read once, as the open arrives: clearing it later does not free an open that
        // already waits, the gate's signal does that.
        if (hold) {
            ++held;
            // held goes up before the wait and down after it, so held reaches 0 only when each
            // waiting open has really resumed, not merely when the signal was sent.
            co_await qCoro(&gate, &OpenGate::released);
            --held;
        }
        // Success is reported for a held open as well, after its release.
        co_return true;
    }
    // Never waits or fails. The co_return is what makes it a coroutine, so it has the task type
    // the opener asks for.
    QCoro::Task<bool> download(std::shared_ptr<EpisodeModel> episode)
    {
        episodes << episode->episodeUuid.value_or(QString());
        co_return true;
    }
    // May be called more than once: with nothing waiting it only leaves hold false. The Cell
    // destructor relies on this, since some tests have released the gate already.
    void release()
    {
        // Cleared before the signal, so an open that begins as a result of the release is not held
        // in its turn.
        hold = false;
        Q_EMIT gate.released();
    }

    // Book ids in the order of the calls, with repeats kept, so a list of two equal ids means two
    // opens of one book.
    QStringList opened;
    // Episode uuids handed to the download callback, kept apart from opened so a test can show
    // that a row click did not open the book.
    QStringList episodes;
    // How many of the coming opens are to throw.
    int failures = 0;
    // While true, new opens wait at the gate.
    bool hold = false;
    // Opens that are waiting at the gate now.
    int held = 0;
    OpenGate gate;
};

// A cell shown with a book and the recorder in place of its open flow.
struct Cell
{
    // premium: none leaves the subscription unknown, as a start without the service does.
    explicit Cell(const BookModel &book, int count = 0, std::optional<bool> premium = true)
    {
        // With no value setPremium is not called at all, which is a different case from false:
        // false locks a book that is not free, unknown does not.
        if (premium)
            f.setPremium(*premium);
        QVERIFY(f.showCell());
        // The recorder is put in before the book, so there is no moment when the cell has a book
        // and a click could reach the real open flow.
        f.state()->setOpener(recorder.opener());
        f.setItem(itemOf(book, count));
        // Lets work queued by the new item run, so tests start from a settled cell.
        QCoreApplication::processEvents();
    }
    // The body runs before any member is destroyed, so an open resumed here still finds the
    // recorder whose held count it lowers.
    ~Cell()
    {
        // Needed for tests that end with an open still held, such as sameBookKeepsTheGuard().
        recorder.release();
        // The held open resumes through a queued call on the gate, which goes with this cell.
        QCoreApplication::sendPostedEvents(&recorder.gate, QEvent::MetaCall);
    }

    BookCellFixture f;
    OpenRecorder recorder;
};

} // namespace

// Test data columns are stored through Qt's metatype system; this lets a row carry a whole edit
// function. The macro specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestResponsiveBook : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain() before it creates the application object, which is early enough
    // for a choice of renderer to cover every window.
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    // The client as main() assembles it: a cell made in the main window's engine finds the
    // client's container, reads its network and member state, and opens the detail page in the
    // main web view registered by the ui subsystem.
    void inTheRunningClient()
    {
        RunningClient client;
        QVERIFY(client.start());
        QQuickWindow *window = client.window();
        Container &container = client.container();

        QQmlComponent component(client.engine());
        // The source is given inline; the URL only names it in messages and serves as the base for
        // relative paths.
        component.setData("import QtQuick\nimport Tindral.Ui\nResponsiveBook { width: 150 }\n",
                          QUrl(QStringLiteral("qrc:/wired_cell.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // create() hands ownership to the caller, hence the unique_ptr. The setParentItem() call
        // below places the cell in the window's scene but does not take it over.
        std::unique_ptr<QObject> object(component.create());
        auto *cell = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(cell);
        cell->setParentItem(window->contentItem());
        auto *state = qobject_cast<ResponsiveBookState *>(cell->property("bookState").value<QObject *>());
        QVERIFY(state);
        // The space in the id shows that the real flow encodes it: "7 7" has to arrive as 7%207 in
        // the address checked below.
        state->setItem(itemOf(bookWith(u"7 7"_s)));
        QVERIFY(state->online());
        QVERIFY(!state->locked()); // nothing locks before the subscription is known

        auto *webview = container.find<MainWebviewController>();
        QVERIFY(webview);
        awaitTask(state->openBookDetail());
        // The host is read from the client's own configuration, so the check holds for whichever
        // web host the client was started with.
        const QString expected = configuredHost(container, hostkeys::webHost) + u"/v3/bookDetail/7%207"_s;
        QCOMPARE(webview->webUri(), expected);
        // The cell goes first, while the window, the engine and the container it uses are all
        // still there.
        object.reset();
    }

    // Dimmed to 30 % with the mark; a click on the cover or the mark says why; no panel on hover.
    void unsupportedOrNotInService_data()
    {
        // The rows settle which toast wins. With can_rent false on an epub it is the not in
        // service one; a chat book gets the unsupported one although it may be rented; a movie
        // with both conditions also gets the unsupported one, so the file type comes before
        // can_rent.
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("toast");
        QTest::newRow("can_rent false, no days left") << Edit([](BookModel &b) { b.canRent = false; })
                                                      << QString::fromUtf8(ResponsiveBookState::kNotInServiceToast);
        QTest::newRow("chat book, readable") << Edit([](BookModel &b) { b.fileTypeCode = FileTypeCode::chatBook; })
                                             << QString::fromUtf8(ResponsiveBookState::kUnsupportedToast);
        QTest::newRow("objet movie, can_rent false") << Edit([](BookModel &b) {
            b.fileTypeCode = FileTypeCode::objetMovieBook;
            b.canRent = false;
        }) << QString::fromUtf8(ResponsiveBookState::kUnsupportedToast);
    }
    void unsupportedOrNotInService()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, toast);
        Cell c(bookWith(u"101"_qs, edit));
        QCOMPARE(c.f.inCell(u"bookCover"_qs)->opacity(), 0.3);
        QVERIFY(c.f.shows(u"unsupportedMark"_qs));
        c.f.hover(u"bookCover"_qs);
        // Both the state and the item are checked: the cell must not count as hovered at all, not
        // just keep its panel hidden.
        QVERIFY(!c.f.state()->isHover());
        QVERIFY(!c.f.shows(u"hoverPanel"_qs));

        c.f.click(u"unsupportedMark"_qs);
        QCOMPARE(c.f.overlay().kind(), design::OverlaySlot::Kind::toast);
        QCOMPARE(c.f.overlay().message(), toast);
        // The fixture's clock is moved by hand, so the toast ends without a real wait. It has to
        // be gone before the next click, or the second check would pass on the message left from
        // the first.
        c.f.clock.advance(design::OverlaySlot::kToastDuration);
        QVERIFY(!c.f.overlay().isShowing());
        // The cover outside the mark says the same.
        c.f.clickAt(c.f.inCell(u"bookCover"_qs)->mapToScene(QPointF(10, 10)).toPoint());
        QCOMPARE(c.f.overlay().message(), toast);
        // Neither of the two clicks may reach the opener.
        QVERIFY(c.recorder.opened.isEmpty());
    }

    // Readable books: not an episode book but with days left, or an episode book.
    void readableDespiteCanRentFalse_data()
    {
        QTest::addColumn<Edit>("edit");
        // Each row sets can_rent to false and adds a single reason to stay readable, so each
        // reason is shown to be enough alone.
        QTest::newRow("days left") << Edit([](BookModel &b) {
            b.canRent = false;
            b.expireDDay = 3;
        });
        QTest::newRow("episode book") << Edit([](BookModel &b) {
            b.canRent = false;
            b.isEpisode = true;
        });
    }
    void readableDespiteCanRentFalse()
    {
        QFETCH(Edit, edit);
        Cell c(bookWith(u"101"_qs, edit));
        QCOMPARE(c.f.inCell(u"bookCover"_qs)->opacity(), 1.0);
        QVERIFY(!c.f.shows(u"unsupportedMark"_qs));
        c.f.hover(u"bookCover"_qs);
        QVERIFY(c.f.shows(u"openPanel"_qs));
    }

    // Without a subscription, a book that is not free shows only the lock; a click anywhere on
    // the cover opens its detail page, the id sent as one path segment.
    void lockOpensTheDetailPage_data()
    {
        // An unencoded slash would split the id into several path segments, and a ? or # would end
        // the path. So / becomes %2F, ? becomes %3F, = becomes %3D and # becomes %23, while the
        // dots stay as they are, harmless between encoded slashes.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::newRow("plain") << u"101"_qs << u"101"_qs;
        QTest::newRow("id with a slash, a dot dot and a query") << u"1/../2?x=1#y"_qs << u"1%2F..%2F2%3Fx%3D1%23y"_qs;
        QTest::newRow("id with a space") << u"12 3"_qs << u"12%203"_qs;
    }
    void lockOpensTheDetailPage()
    {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        Cell c(bookWith(id), 0, false);
        c.f.hover(u"bookCover"_qs);
        QVERIFY(c.f.shows(u"lockIcon"_qs));
        QVERIFY(!c.f.shows(u"openPanel"_qs));
        QVERIFY(!c.f.shows(u"readNowButton"_qs));
        // A point near the corner, so the click does not depend on hitting the lock.
        c.f.clickAt(c.f.inCell(u"bookCover"_qs)->mapToScene(QPointF(8, 8)).toPoint());
        // The whole list of calls is compared, so this also proves that one click opens one page.
        // It waits because the page need not be opened by the time the click returns.
        QTRY_COMPARE_WITH_TIMEOUT(
            c.f.calls,
            QStringList{u"webview.openPage "_s + c.f.service.baseUrl(FakeHost::web) + u"/v3/bookDetail/"_s + segment},
            10000);
        QVERIFY(c.recorder.opened.isEmpty());
    }

    // A free book needs no subscription; a subscription not known (a start without the service)
    // locks nothing, so downloaded books stay readable offline: the panel opens them.
    void notLocked_data()
    {
        QTest::addColumn<bool>("free");
        QTest::addColumn<std::optional<bool>>("premium");
        // Two ways not to be locked, one per row: the first book is free with the subscription
        // known to be missing, the second is not free but the subscription has no value.
        QTest::newRow("free book, no subscription") << true << std::optional<bool>(false);
        QTest::newRow("subscription not known") << false << std::optional<bool>();
    }
    void notLocked()
    {
        QFETCH(bool, free);
        QFETCH(std::optional<bool>, premium);
        Cell c(bookWith(u"101"_qs, [free](BookModel &b) { b.badge->isFree = free; }), 0, premium);
        c.f.hover(u"bookCover"_qs);
        QVERIFY(!c.f.shows(u"lockIcon"_qs));
        c.f.click(u"readNowButton"_qs);
        // The click must get past the lock rule to the opener, which a check on the icon alone
        // would not show.
        QCOMPARE(c.recorder.opened, QStringList{u"101"_s});
    }

    void panelOnlineAndOffline()
    {
        Cell c(bookWith(u"101"_qs));
        c.f.hover(u"bookCover"_qs);
        QVERIFY(c.f.shows(u"readNowButton"_qs));
        QVERIFY(c.f.shows(u"bookInfoButton"_qs));
        c.f.click(u"bookInfoButton"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(c.f.calls.size(), 1, 10000);
        QVERIFY(c.f.calls.first().endsWith(u"/v3/bookDetail/101"_s));

        // The panel is open at this point and no new hover follows, so it has to react to the
        // network state by itself: reading stays, the detail page button goes.
        c.f.goOffline();
        QVERIFY(c.f.shows(u"readNowButton"_qs));
        QVERIFY(!c.f.shows(u"bookInfoButton"_qs));
        // Leaving the cover takes the panel away.
        QTest::mouseMove(c.f.r.view.get(), QPoint(390, 450));
        QTRY_VERIFY_WITH_TIMEOUT(!c.f.shows(u"hoverPanel"_qs), 10000);
    }

    void twoQuickClicksStartOneOpen()
    {
        Cell c(bookWith(u"101"_qs));
        // Without the hold the first open could finish between the clicks, and the second click
        // would rightly start another open.
        c.recorder.hold = true;
        c.f.hover(u"bookCover"_qs);
        c.f.click(u"readNowButton"_qs);
        c.f.click(u"readNowButton"_qs);
        QCOMPARE(c.recorder.opened, QStringList{u"101"_s});
        QVERIFY(!c.f.state()->isTapReady());
        c.recorder.release();
        // The guard opens once the held coroutine has resumed, which takes a turn of the event
        // loop after the release.
        QTRY_VERIFY_WITH_TIMEOUT(c.f.state()->isTapReady(), 10000);
        c.f.click(u"readNowButton"_qs);
        // Three clicks in all, two opens: the middle click was swallowed. The extra brackets keep
        // the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(c.recorder.opened, (QStringList{u"101"_s, u"101"_s}));
    }

    void failedOpenLeavesTheCellUsable()
    {
        Cell c(bookWith(u"101"_qs));
        c.recorder.failures = 1;
        c.f.hover(u"bookCover"_qs);
        c.f.click(u"readNowButton"_qs);
        // The open runs on after the click's own turn of the event loop, longer on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(c.recorder.opened, QStringList{u"101"_s}, 10000);
        // The guard has to be open again before the second click, or that click would be dropped.
        // This is also the proof that an exception does not leave the guard shut.
        QTRY_VERIFY_WITH_TIMEOUT(c.f.state()->isTapReady(), 10000);
        c.f.click(u"readNowButton"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(c.recorder.opened, (QStringList{u"101"_s, u"101"_s}), 10000);
    }

    // The grid scrolls while an open runs and hands the delegate another book: the cell opens
    // its new book, and the old open's end does not touch the new book's guard.
    void reusedCellOpensItsNewBook()
    {
        Cell c(bookWith(u"101"_qs));
        c.recorder.hold = true;
        c.f.hover(u"bookCover"_qs);
        c.f.click(u"readNowButton"_qs);
        QVERIFY(!c.f.state()->isTapReady());

        // A different id resets the guard and the hover at once, though the open of 101 is still
        // held and the pointer has not moved.
        c.f.setItem(itemOf(bookWith(u"202"_qs)));
        QVERIFY(c.f.state()->isTapReady());
        QVERIFY(!c.f.state()->isHover());
        // The pointer still rests where the first hover left it, so it goes to another item and
        // back to make the cover see a fresh entry and show its panel.
        c.f.hover(u"bookContent"_qs);
        c.f.hover(u"bookCover"_qs);
        c.f.click(u"readNowButton"_qs);
        // hold is still true, so the open of 202 waits as well and shuts the guard for the new
        // book.
        QCOMPARE(c.recorder.opened, (QStringList{u"101"_s, u"202"_s}));
        QVERIFY(!c.f.state()->isTapReady());
        c.recorder.release();
        // The release wakes both opens, and held falls to 0 when both have passed the gate.
        // Checking the guard earlier could catch it between the two.
        QTRY_COMPARE_WITH_TIMEOUT(c.recorder.held, 0, 10000);
        QVERIFY(c.f.state()->isTapReady());
    }

    // The same book again (the grid refreshing its counts) keeps an open's guard.
    void sameBookKeepsTheGuard()
    {
        Cell c(bookWith(u"101"_qs));
        c.recorder.hold = true;
        c.f.hover(u"bookCover"_qs);
        c.f.click(u"readNowButton"_qs);
        // A new BookModel object with the same id and another stored flag: the cell tells books
        // apart by id, not by object. The open is left held and the Cell destructor frees it.
        c.f.setItem(itemOf(bookWith(u"101"_qs), 0, false));
        QVERIFY(!c.f.state()->isTapReady());
    }

    // An episode book: the picker over a black 80 % barrier, a spinner while the book has no
    // stored episode, then the rows as they are saved; a row click downloads that episode and
    // leaves the picker open.
    void episodeBookShowsThePicker()
    {
        Cell c(bookWith(u"300"_qs, [](BookModel &b) { b.isEpisode = true; }));
        c.f.hover(u"bookCover"_qs);
        c.f.click(u"readNowButton"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(c.f.modalHost().dialogs().size(), 1, 10000);
        const QVariantMap dialog = c.f.modalHost().dialogs().first().toMap();
        // rgba() is compared so that the alpha of the barrier counts along with its colour.
        QCOMPARE(dialog.value(u"barrierColor"_s).value<QColor>().rgba(), ResponsiveBookState::kEpisodeBarrierColor);
        QTRY_VERIFY_WITH_TIMEOUT(c.f.find(u"episodeListSpinner"_s), 10000);
        QVERIFY(!c.f.find(u"episodeRow0"_s));

        EpisodeModel episode;
        episode.episodeUuid = u"ep-1"_s;
        episode.bookId = u"300"_s;
        episode.sortNumber = 1;
        // Has to lie after the fixture clock's time, because a row click on an expired episode
        // shows a toast and downloads nothing.
        episode.expireAt = u"2026-04-01 00:00:00"_s;
        BookModel book = bookWith(u"300"_qs);
        episode.book = book;
        // Saved while the picker is already open. The row appears without reopening it, which
        // shows that the list follows the database.
        c.f.database().saveEpisode(episode);
        QTRY_VERIFY_WITH_TIMEOUT(c.f.find(u"episodeRow0"_s), 10000);
        QVERIFY(!c.f.find(u"episodeListSpinner"_s));

        QQuickItem *row = c.f.find(u"episodeRow0"_s);
        c.f.clickAt(c.f.centreOf(row));
        QTRY_COMPARE_WITH_TIMEOUT(c.recorder.episodes, QStringList{u"ep-1"_s}, 10000);
        // Still one dialog after the download, and the book itself was not opened.
        QCOMPARE(c.f.modalHost().dialogs().size(), 1);
        QVERIFY(c.recorder.opened.isEmpty());
        // The barrier click is sent straight to the host with the dialog's own id, so no point
        // outside the picker has to be found on screen.
        c.f.modalHost().barrierClicked(dialog.value(u"id"_s).toInt());
        QTRY_VERIFY_WITH_TIMEOUT(c.f.modalHost().dialogs().isEmpty(), 10000);
    }

    // The rows fix the limit around the fixture clock: 09:59:59 on 2 March 2026 is past and
    // 10:00:01.500 that day is future. A date that is absent, empty or cannot be read counts as
    // expired. Both a space and a T between date and time are accepted.
    void expiredEpisodeIsNotDownloaded_data()
    {
        QTest::addColumn<std::optional<QString>>("expireAt");
        QTest::addColumn<bool>("expired");
        using Text = std::optional<QString>;
        QTest::newRow("absent") << Text() << true;
        // An optional that holds an empty string, unlike the row above, where there is no value at
        // all.
        QTest::newRow("empty") << Text(QString()) << true;
        QTest::newRow("unparsable") << Text(u"next tuesday"_s) << true;
        QTest::newRow("past") << Text(u"2026-03-01 10:00:00"_s) << true;
        QTest::newRow("a second ago") << Text(u"2026-03-02T09:59:59"_s) << true;
        QTest::newRow("future") << Text(u"2026-03-03 00:00:00"_s) << false;
        QTest::newRow("future, ISO with milliseconds") << Text(u"2026-03-02T10:00:01.500"_s) << false;
    }
    void expiredEpisodeIsNotDownloaded()
    {
        QFETCH(std::optional<QString>, expireAt);
        QFETCH(bool, expired);
        Cell c(bookWith(u"300"_qs, [](BookModel &b) { b.isEpisode = true; }));
        EpisodeModel episode;
        episode.episodeUuid = u"ep-1"_s;
        episode.bookId = u"300"_s;
        episode.expireAt = expireAt;
        // Calls the state directly, so the expiry rule is tested without opening the picker or
        // saving anything to the database.
        c.f.state()->onEpisodeTapItem(episode);
        QCoreApplication::processEvents();
        if (expired) {
            QCOMPARE(c.f.overlay().message(), QString::fromUtf8(ResponsiveBookState::kExpiredToast));
            QVERIFY(c.recorder.episodes.isEmpty());
        } else {
            // No toast for a valid episode, so the two outcomes exclude each other.
            QVERIFY(!c.f.overlay().isShowing());
            QCOMPARE(c.recorder.episodes, QStringList{u"ep-1"_s});
        }
    }

    // The calm colour text03 needs can_rent true and a close date that is a number above 7: 8
    // gives text03, 7 gives error. No close date, one written as a calendar date, or can_rent
    // false gives error even when the other condition holds.
    void daysLeftColour_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        const auto days = [](std::optional<bool> canRent, const std::optional<QString> &close) {
            // Captured by value, because the edit runs in the test function, long after the
            // arguments of days() are gone.
            return Edit([canRent, close](BookModel &b) {
                b.expireDDay = 3;
                b.canRent = canRent;
                b.serviceCloseDate = close;
            });
        };
        QTest::newRow("can_rent, close date 30") << days(true, u"30"_s) << " 3일 남음"
                                                 << "text03";
        QTest::newRow("can_rent, close date 8") << days(true, u"8"_s) << " 3일 남음"
                                                << "text03";
        QTest::newRow("can_rent, close date 7") << days(true, u"7"_s) << " 3일 남음"
                                                << "error";
        QTest::newRow("can_rent, no close date") << days(true, std::nullopt) << " 3일 남음"
                                                 << "error";
        QTest::newRow("can_rent, close date with dashes") << days(true, u"2026-05-01"_s) << " 3일 남음"
                                                          << "error";
        QTest::newRow("can_rent false, close date 30") << days(false, u"30"_s) << " 3일 남음"
                                                       << "error";
        // The empty edit leaves expireDDay unset. The colour is empty too, as there is no item to
        // look at.
        QTest::newRow("no days left") << Edit() << ""
                                      << "";
    }
    void daysLeftColour()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        Cell c(bookWith(u"101"_qs, edit));
        QCOMPARE(c.f.state()->daysText(), text);
        QQuickItem *days = c.f.inCell(u"daysLeft"_qs);
        // With no text the item must be absent, not just blank, so the checks below run only when
        // there is one.
        QCOMPARE(days != nullptr, !text.isEmpty());
        if (days) {
            QCOMPARE(days->property("text").toString(), text);
            // The colour is looked up by name in the theme in use, so the test checks which role
            // is chosen and does not break when the theme's values change.
            const QColor expected
                = c.f.r.container.read<design::Theme>().colors()->property(qPrintable(colour)).value<QColor>();
            QCOMPARE(days->property("color").value<QColor>(), expected);
        }
    }

    // The block below the cover.
    void texts_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("contentChip");
        QTest::addColumn<QString>("audioChip");
        QTest::addColumn<QString>("narrator");
        QTest::addColumn<QString>("countText");

        const QString t = u"유리새 정거장"_s;
        const QString a = u"한여름"_s;
        // The reader name is set in every audio row, so an empty narrator column means the cell
        // left it out, not that the book had none.
        const auto audio = [](std::optional<qint64> leader, std::optional<qint64> category) {
            return Edit([leader, category](BookModel &b) {
                b.badge->audioLeaderIconValue = leader;
                b.badge->audioCategoryIconValue = category;
                b.readerName = u"김낭독"_s;
            });
        };
        QTest::newRow("plain") << Edit() << 0 << t << a << ""
                               << ""
                               << ""
                               << "";
        QTest::newRow("no author") << Edit([](BookModel &b) { b.author.reset(); }) << 0 << t << "없음"
                                   << ""
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("no title") << Edit([](BookModel &b) { b.contentName.reset(); }) << 0 << "" << a << ""
                                  << ""
                                  << ""
                                  << "";
        // The same badge values as the next row; only the count differs. With 5 episodes the chip
        // says web novel and the narrator is dropped, with 0 it says audio book and the narrator
        // shows.
        QTest::newRow("AI audio web novel, 5 episodes") << audio(2, 1) << 5 << t << a << ""
                                                        << "AI 오디오 웹소설"
                                                        << ""
                                                        << "5개 회차 다운로드";
        QTest::newRow("AI audio book, no episodes") << audio(2, 1) << 0 << t << a << ""
                                                    << "AI 오디오북"
                                                    << "김낭독"
                                                    << "";
        // Leader 2 alone brings the "AI" prefix; with category 3 in place of 1 the word for audio
        // drops out and "AI 북" is left.
        QTest::newRow("AI, other category") << audio(2, 3) << 0 << t << a << ""
                                            << "AI 북"
                                            << "김낭독"
                                            << "";
        QTest::newRow("leader 1") << audio(1, 1) << 0 << t << a << ""
                                  << "오디오북"
                                  << "김낭독"
                                  << "";
        QTest::newRow("category only") << audio(std::nullopt, 1) << 2 << t << a << ""
                                       << "오디오 웹소설"
                                       << ""
                                       << "2개 회차 다운로드";
        // Without either value there is no audio chip, and the narrator stays away although the
        // reader name is set.
        QTest::newRow("no audio values") << audio(std::nullopt, std::nullopt) << 0 << t << a << ""
                                         << ""
                                         << ""
                                         << "";
        // The series name replaces the title when the series type is 1, the name is set and the
        // series book is there. The next two rows each break one of these and fall back to the
        // book's own title.
        QTest::newRow("series title") << Edit([](BookModel &b) {
            b.seriesType = 1;
            b.seriesName = u"유리새 시리즈"_s;
            b.series = std::make_shared<BookModel>(u"900"_s);
        }) << 0 << "유리새 시리즈" << a
                                      << ""
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("series name without series book") << Edit([](BookModel &b) {
            b.seriesType = 1;
            b.seriesName = u"유리새 시리즈"_s;
        }) << 0 << t << a << ""
                                                         << ""
                                                         << ""
                                                         << "";
        QTest::newRow("series name, series type 2") << Edit([](BookModel &b) {
            b.seriesType = 2;
            b.seriesName = u"유리새 시리즈"_s;
            b.series = std::make_shared<BookModel>(u"900"_s);
        }) << 0 << t << a << ""
                                                    << ""
                                                    << ""
                                                    << "";
        // The file type stays epub here, so this chip comes from the content code alone.
        QTest::newRow("챗북 chip") << Edit([](BookModel &b) { b.contentCode = 876; }) << 0 << t << a << "챗북"
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("도슨트북 chip, docent")
            << Edit([](BookModel &b) { b.fileTypeCode = FileTypeCode::docent; }) << 0 << t << a << "도슨트북"
            << ""
            << ""
            << "";
        QTest::newRow("도슨트북 chip, docentBook")
            << Edit([](BookModel &b) { b.fileTypeCode = FileTypeCode::docentBook; }) << 0 << t << a << "도슨트북"
            << ""
            << ""
            << "";
    }
    void texts()
    {
        QFETCH(Edit, edit);
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, author);
        QFETCH(QString, contentChip);
        QFETCH(QString, audioChip);
        QFETCH(QString, narrator);
        QFETCH(QString, countText);
        Cell c(bookWith(u"101"_qs, edit), count);
        // A missing item and an item with empty text both give an empty string, so an empty column
        // in the data accepts either.
        const auto textOf = [&](const QString &name) {
            QQuickItem *item = c.f.inCell(name);
            return item ? item->property("text").toString() : QString();
        };
        QCOMPARE(textOf(u"bookTitle"_qs), title);
        QCOMPARE(textOf(u"bookAuthor"_qs), author);
        QCOMPARE(textOf(u"contentChip"_qs), contentChip);
        // The colour is read through the item, which need not exist when the row expects no chip.
        if (!contentChip.isEmpty())
            QCOMPARE(c.f.inCell(u"contentChip"_qs)->property("colorName").toString(),
                     contentChip == u"챗북"_s ? u"chatbook"_s : u"text04"_s);
        QCOMPARE(textOf(u"audioChip"_qs), audioChip);
        QCOMPARE(textOf(u"narrator"_qs), narrator);
        QCOMPARE(textOf(u"episodeCount"_qs), countText);
        // The episode count and the progress row take turns: "2개 회차 다운로드" hides the row, an empty
        // count text shows it.
        QCOMPARE(c.f.shows(u"progressRow"_qs), countText.isEmpty());
    }

    // The read percent of this run's viewer closes wins over the book's own; the separator
    // stands between it and the days left; the downloaded icon follows the stored flag.
    void progressRow()
    {
        // 12 is the book's own percent, shown until the run's state has an entry for it. The 5
        // days left give the separator something to stand before.
        Cell c(bookWith(u"101"_qs, [](BookModel &b) {
            b.readPercent = 12;
            b.expireDDay = 5;
        }));
        QCOMPARE(c.f.inCell(u"readPercent"_qs)->property("text").toString(), u"12%"_s);
        QVERIFY(c.f.shows(u"progressSeparator"_qs));
        QVERIFY(c.f.shows(u"downloadedIcon"_qs));
        // The entry for 202 shows that the cell picks its own book's value: the text goes from 12%
        // to 64%, not to 3%, and without a new setItem().
        c.f.r.container.read<library::ReadingBookSeqState>().setValue({{u"101"_s, 64}, {u"202"_s, 3}});
        QTRY_COMPARE_WITH_TIMEOUT(c.f.inCell(u"readPercent"_qs)->property("text").toString(), u"64%"_s, 10000);

        // Book 303 has no entry in the state, no percent of its own, no days left and is not
        // stored, so nothing of 101 may remain in the reused cell.
        c.f.setItem(itemOf(bookWith(u"303"_qs), 0, false));
        QCoreApplication::processEvents();
        QVERIFY(!c.f.shows(u"readPercent"_qs));
        QVERIFY(!c.f.shows(u"progressSeparator"_qs));
        QVERIFY(!c.f.shows(u"downloadedIcon"_qs));
    }
};

// Runs each private slot once for every row of its _data function. The include below is needed
// because the Q_OBJECT classes are declared in a .cpp, so their moc code has to be compiled along
// with it.
QTEST_MAIN(TestResponsiveBook)
#include "tst_responsive_book.moc"
