// The tracking events: the debouncer, the event tables and what reaches the user-action host,
// with the one-second debounce on a manual clock.

#include "service/models/book/file_type_code.h"
#include "support/await_task.h"
#include "support/fake_viewer_reports.h"
#include "support/http_harness.h"
#include "support/manual_clock.h"
#include "viewer/reports/report_settings.h"
#include "viewer/reports/tracking_data_util.h"
#include "viewer/reports/user_act_state_notifier.h"
#include "viewer/util/debouncer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace std::chrono_literals;

namespace {

const QString kDomain = QStringLiteral("www.web.test");

using Trigger = std::function<void(TrackingDataUtil &)>;

// Joins a container, the fake service and a manual clock for one test. A test takes a util from
// it, triggers events, advances the clock past the debounce, drains, and then reads what the
// user-action host recorded. Declare a new one in each test function so that recorded posts do not
// carry over between data rows.
struct Fixture
{
    // Holds the container, the preferences and the fake service that records requests; the
    // constructor below fills all three before a util is made.
    HttpHarness h;
    ManualClock clock;

    Fixture()
    {
        h.prefs.sessionId = QStringLiteral("S-1");
        h.prefs.userActId = QStringLiteral("UA-1");
        answerViewerReports(h.service);
        // The debounce wait is routed to the manual clock, so a pending event moves on when a test
        // calls advance and not with real time. The second function gives the current time as a
        // fixed 1000, which keeps it the same in each run. The wait function captures this, so the
        // fixture has to stay where it was built.
        h.container.put(std::make_unique<ReportClock>(
            ReportClock{[this](std::chrono::milliseconds d) { return clock.wait(d); }, [] { return qint64(1000); }}));
        // Supplies the domain that page urls start with; the expectations use the same constant,
        // so the two cannot drift apart.
        h.container.put(std::make_unique<ReportSettings>(ReportSettings{kDomain, {}}));
    }

    // Returns a plain pointer to an object that removes itself once it has nothing left to send.
    // Callers therefore keep it in a QPointer, which turns null at that moment, and must not
    // delete it.
    [[nodiscard]] TrackingDataUtil *util() { return TrackingDataUtil::create(h.container); }

    [[nodiscard]] QList<QJsonObject> posts() const
    {
        // Parses the recorded bodies in the order the service lists them, so first() and last()
        // can be used to check sending order. A body that is not a JSON object would become an
        // empty object here and still count towards the size.
        QList<QJsonObject> bodies;
        for (const RecordedRequest &r : h.service.requests(FakeHost::userAct, QStringLiteral("/")))
            bodies << QJsonDocument::fromJson(r.body).object();
        return bodies;
    }

    // Waits until the util has sent its last event and gone, and every post has been answered.
    void drain(const QPointer<TrackingDataUtil> &util)
    {
        // A failing QTRY macro returns from this helper, not from the test that called it, so the
        // test goes on after the failure is recorded.
        QTRY_VERIFY_WITH_TIMEOUT(util.isNull(), 10000);
        // A util that is gone does not mean its post has been answered. Waiting for the notifier's
        // counter to reach zero as well makes the later counts final.
        QTRY_COMPARE_WITH_TIMEOUT(h.container.read<UserActStateNotifier>().postsInFlight(), 0, 10000);
    }

    // The same list as posts(); tests use this name after drain and posts() for looks taken while
    // events may still be pending.
    [[nodiscard]] QList<QJsonObject> events() const { return posts(); }
};

// Takes an optional type so that a book without any file type can be built too; the "no file type"
// row relies on that and expects the "/viewer/etc" page.
BookModel bookOf(std::optional<FileTypeCode> type, const QString &title = QStringLiteral("달빛 서점"))
{
    BookModel book;
    book.bookId = QStringLiteral("B1");
    book.fileTypeCode = type;
    book.contentName = title;
    return book;
}

// Goes through the model's own JSON text and not through QJsonObject, which sorts its keys. The
// field order is kept, so the expected strings in eventTables must list fields in the order the
// model writes them.
QString queryText(const QueryModel &query) { return QString::fromUtf8(query.toJson().toText()); }

} // namespace

// QTest keeps data columns in QVariant, so each type used in addColumn and QFETCH is declared
// here. The macro belongs at global scope, after the anonymous namespace has closed and before the
// test class uses the types.
Q_DECLARE_METATYPE(TrackingGroup)
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(std::optional<FileTypeCode>)
Q_DECLARE_METATYPE(FileTypeCode)

class tst_tracking_events : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Traces a restarted wait. Value 1 is set at 0 ms and would be due at 1000. Value 2 is set at
    // 600 ms, which moves the deadline to 1600. At 1200 nothing may have been delivered, and at
    // 600 + 600 + 400 = 1600 the list holds just 2.
    void debouncerDeliversTheLastValueOnce()
    {
        ManualClock clock;
        QList<int> delivered;
        Debouncer<int> debouncer(
            1s, 0, [&](const int &v) { delivered << v; }, [&](std::chrono::milliseconds d) { return clock.wait(d); });
        debouncer.setValue(1);
        clock.advance(600ms);
        debouncer.setValue(2);
        clock.advance(600ms);
        // The clock stands at 1200 ms, past the deadline of the first value. An empty list here
        // shows that the second setValue replaced the first wait and did not merely add another.
        QVERIFY(delivered.isEmpty());
        QVERIFY(debouncer.isPending());
        clock.advance(400ms);
        QCOMPARE(delivered, QList<int>{2});
        // Delivery also ends the pending state, so a caller can use isPending to tell whether
        // something is still to come.
        QVERIFY(!debouncer.isPending());
        // The value it holds already: nothing new to deliver.
        debouncer.setValue(2);
        // Twice the interval, so a repeated delivery of 2 would have shown up by the next
        // comparison.
        clock.advance(2s);
        QCOMPARE(delivered, QList<int>{2});
    }

    // Covers the lifetime rule: the wait started on the clock outlives the debouncer, and its end
    // must not reach the callback of an object that has been destroyed.
    void debouncerGoneDeliversNothing()
    {
        ManualClock clock;
        int delivered = 0;
        auto debouncer = std::make_unique<Debouncer<int>>(
            1s, 0, [&](const int &) { ++delivered; }, [&](std::chrono::milliseconds d) { return clock.wait(d); });
        debouncer->setValue(5);
        // Destroyed while the value 5 is still waiting; the clock passes the deadline only
        // afterwards.
        debouncer.reset();
        clock.advance(2s);
        QCOMPARE(delivered, 0);
    }

    // The two rows separate what is shared from what is not: repeated events collapse within one
    // util, while two utils debounce independently and both send.
    void burstOnOneUtilSendsOnce_data()
    {
        QTest::addColumn<bool>("sameUtil");
        QTest::addColumn<int>("sent");
        QTest::newRow("one util") << true << 1;
        QTest::newRow("two utils") << false << 2;
    }

    // Two equal bookmark events are sent 500 ms apart. With one util the second restarts the wait,
    // so one event is due at 1500 ms. With two utils the events are due at 1000 and 1500 ms. The
    // clock ends at 1500, so both cases are complete when the posts are counted.
    void burstOnOneUtilSendsOnce()
    {
        QFETCH(bool, sameUtil);
        QFETCH(int, sent);
        Fixture f;
        const BookModel book = bookOf(FileTypeCode::epub);
        QPointer<TrackingDataUtil> first = f.util();
        // In the "one util" row both pointers watch the same object, so the second drain below
        // finds it already gone and just checks the counter again.
        QPointer<TrackingDataUtil> second = sameUtil ? first : QPointer<TrackingDataUtil>(f.util());
        first->pageEvent(TrackingDataUtil::groupFor(book, false), QStringLiteral("bookmark"), {});
        f.clock.advance(500ms);
        second->pageEvent(TrackingDataUtil::groupFor(book, false), QStringLiteral("bookmark"), {});
        // Still 500 ms before the earliest deadline, so any post here would have skipped the
        // debounce.
        QCOMPARE(f.posts().size(), 0);
        f.clock.advance(1s);
        f.drain(first);
        f.drain(second);
        QCOMPARE(f.events().size(), sent);
        for (const QJsonObject &body : f.events())
            QCOMPARE(body.value(QStringLiteral("query")).toObject().value(QStringLiteral("content_type")).toString(),
                     QStringLiteral("bookmark"));
    }

    // Leaving the viewer is sent at once, while the opening of the book still waits for its
    // second. The host therefore receives the "click" before the "pageview", although openBook was
    // called first.
    void viewerOutGoesFirst()
    {
        Fixture f;
        QPointer<TrackingDataUtil> util = f.util();
        util->openBook(bookOf(FileTypeCode::pdf));
        util->viewerOut();
        // The clock has not moved yet, so a post arriving here cannot have come through the
        // debounce. QTRY only gives the network round trip time to finish.
        QTRY_COMPARE(f.posts().size(), 1);
        const QJsonObject out = f.posts().first();
        QCOMPARE(out.value(QStringLiteral("event")).toString(), QStringLiteral("click"));
        // The key must be absent altogether, not present and empty; toString on the value could
        // not tell these two apart.
        QVERIFY(!out.contains(QStringLiteral("url")));
        QCOMPARE(out.value(QStringLiteral("query")).toObject(),
                 (QJsonObject{{QStringLiteral("section_type"), QStringLiteral("viewer_out")},
                              {QStringLiteral("content_type"), QStringLiteral("PCV")}}));
        // The pending opening still goes, and only then does the util go.
        QVERIFY(!util.isNull());
        // Completes the wait that openBook started. The earlier viewerOut neither cancelled it nor
        // let the util go while it was pending.
        f.clock.advance(1s);
        QTRY_COMPARE(f.posts().size(), 2);
        QCOMPARE(f.posts().last().value(QStringLiteral("event")).toString(), QStringLiteral("pageview"));
        QTRY_VERIFY(util.isNull());
    }

    // A util given nothing to send goes all the same: a page repeating keys its group does not
    // list would otherwise leave one behind per message for the life of the client. A trigger it
    // gets in the same turn still goes out.
    void utilWithNothingToSendGoes_data()
    {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<int>("sent");
        // The parameter type turns each lambda into a Trigger before it is streamed. A bare lambda
        // has its own type and would not match the column.
        const auto row
            = [](const char *name, const Trigger &trigger, int sent) { QTest::newRow(name) << trigger << sent; };
        row(
            "book key not listed",
            [](TrackingDataUtil &u) { u.pageEvent(TrackingGroup::book, QStringLiteral("share"), {}); }, 0);
        // The key "view" is valid for the book group, as the event tables show, so this row checks
        // that keys are looked up per group and not in one common list.
        row(
            "audio key of another group",
            [](TrackingDataUtil &u) { u.pageEvent(TrackingGroup::audio, QStringLiteral("view"), {}); }, 0);
        row(
            "webtoon key not listed",
            [](TrackingDataUtil &u) { u.pageEvent(TrackingGroup::storyWebtoon, QStringLiteral("bookmark"), {}); }, 0);
        // The episode has an id but its book is left unset. Opening it gives no event, and the
        // util must still go.
        row(
            "episode without its book",
            [](TrackingDataUtil &u) {
                EpisodeModel episode;
                episode.episodeUuid = QStringLiteral("E1");
                u.openBook(episode);
            },
            0);
        // The unknown key alone would let the util go. It must not do so within the call, or the
        // second pageEvent would reach a deleted object and its bookmark would be lost.
        row(
            "unknown key, then a listed one",
            [](TrackingDataUtil &u) {
                u.pageEvent(TrackingGroup::book, QStringLiteral("share"), {});
                u.pageEvent(TrackingGroup::book, QStringLiteral("bookmark"), {});
            },
            1);
    }

    void utilWithNothingToSendGoes()
    {
        QFETCH(Trigger, trigger);
        QFETCH(int, sent);
        Fixture f;
        QPointer<TrackingDataUtil> util = f.util();
        // Runs before control returns to the event loop, while the new util is certain to exist.
        // After the loop has run, a util without work may already be gone.
        trigger(*util);
        // Rows that send nothing leave the clock untouched, so the util has to go without any
        // debounce running out; if it waited on the clock, drain would time out.
        if (sent > 0)
            f.clock.advance(1s);
        f.drain(util);
        QCOMPARE(f.events().size(), sent);
    }

    // The url path depends on both the file type and whether an episode was opened, while
    // content_value follows the type alone. For example, mp3AudioBook gives "/viewer/mp3" or
    // "/viewer/storyAudio", with "902" in both cases.
    void openBookNamesTheViewerPage_data()
    {
        QTest::addColumn<std::optional<FileTypeCode>>("type");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");

        // An episode is labelled "3화" and titled "셋째 밤"; the story kinds show only the episode's title.
        const auto row = [](const char *name, std::optional<FileTypeCode> type, bool episode, const char *path,
                            const char *code) {
            // Comparing an empty optional with an enum value gives false, so the row without a
            // file type is handled here without a separate check.
            const bool story = type == FileTypeCode::storyComic || type == FileTypeCode::storyWebtoon;
            // A book shows its own name. An ordinary episode joins book name and label, "달빛 서점"
            // and "3화", into "달빛 서점 3화"; a story kind shows "셋째 밤" alone.
            const QString title = !episode ? QStringLiteral("달빛 서점")
                : story                    ? QStringLiteral("셋째 밤")
                                           : QStringLiteral("달빛 서점 3화");
            QTest::newRow(name) << type << episode << QString::fromLatin1(path) << QString::fromLatin1(code) << title;
        };
        row("epub book", FileTypeCode::epub, false, "/viewer/epub", "288");
        row("epub episode", FileTypeCode::epub, true, "/viewer/storyEpub", "288");
        row("epubAudioBook book", FileTypeCode::epubAudioBook, false, "/viewer/epubAudio", "901");
        // Episodes of audio kinds share one page: this type and mp3AudioBook both lead to
        // "/viewer/storyAudio" and are told apart by their codes, 850 and 902.
        row("epubReadingBook episode", FileTypeCode::epubReadingBook, true, "/viewer/storyAudio", "850");
        row("mp3AudioBook book", FileTypeCode::mp3AudioBook, false, "/viewer/mp3", "902");
        row("mp3AudioBook episode", FileTypeCode::mp3AudioBook, true, "/viewer/storyAudio", "902");
        row("pdf episode", FileTypeCode::pdf, true, "/viewer/pdf", "290");
        row("pdfReadingBook", FileTypeCode::pdfReadingBook, false, "/viewer/pdfAudio", "849");
        row("docentBook", FileTypeCode::docentBook, false, "/viewer/docent", "905");
        row("objetArtBook", FileTypeCode::objetArtBook, true, "/viewer/objet", "906");
        row("storyComic episode", FileTypeCode::storyComic, true, "/viewer/storyWebtoon", "911");
        // A type without a page of its own falls back to "/viewer/etc" but keeps its code, whereas
        // the row below has no type and therefore an empty code.
        row("comics", FileTypeCode::comics, false, "/viewer/etc", "883");
        row("no file type", std::nullopt, false, "/viewer/etc", "");
    }

    void openBookNamesTheViewerPage()
    {
        QFETCH(std::optional<FileTypeCode>, type);
        QFETCH(bool, episode);
        QFETCH(QString, path);
        QFETCH(QString, code);
        QFETCH(QString, title);

        Fixture f;
        QPointer<TrackingDataUtil> util = f.util();
        const BookModel book = bookOf(type);
        if (episode) {
            EpisodeModel item;
            item.episodeUuid = QStringLiteral("E1");
            item.episodeLabel = QStringLiteral("3화");
            item.title = QStringLiteral("셋째 밤");
            // The episode needs its book for the file type and for the first half of an ordinary
            // title; without one, openBook sends nothing.
            item.book = book;
            util->openBook(item);
        } else {
            util->openBook(book);
        }
        f.clock.advance(1s);
        // The clock releases the event, but the post still needs turns of the event loop to reach
        // the fake host, so the count is polled.
        QTRY_COMPARE(f.posts().size(), 1);
        const QJsonObject body = f.posts().first();
        QCOMPARE(body.value(QStringLiteral("event")).toString(), QStringLiteral("pageview"));
        QCOMPARE(body.value(QStringLiteral("url")).toString(), kDomain + path);
        const QJsonObject query = body.value(QStringLiteral("query")).toObject();
        QCOMPARE(query.value(QStringLiteral("content_value")).toString(), code);
        QCOMPARE(query.value(QStringLiteral("content_name")).toString(), title);
        // Rules out extra fields. It also matters for the row with no type: toString gives "" for
        // a missing key too, so the count helps to show that content_value was sent empty and not
        // left out.
        QCOMPARE(query.size(), 2);
    }

    // One row per group and per shape of row: fixed values, the message value, its text form,
    // names that depend on the value, maps and the timer's second value.
    void eventTables_data()
    {
        QTest::addColumn<TrackingGroup>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("tag"); // "" when the key sends nothing
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("urlPath");

        // Keys and tags are plain ASCII, while queries contain Hangul and must be read as UTF-8.
        // The path defaults to empty, which is what the book and audio groups expect; the story
        // groups name a viewer page.
        const auto row = [](const char *name, TrackingGroup group, const char *key, const QJsonValue &value,
                            const char *tag, const char *query, const char *urlPath = "") {
            QTest::newRow(name) << group << QString::fromLatin1(key) << value << QString::fromLatin1(tag)
                                << QString::fromUtf8(query) << QString::fromLatin1(urlPath);
        };
        using G = TrackingGroup;
        // The braces give a null JSON value: the key carries no data, and the "Y" in the query is
        // a fixed part of the table row.
        row("book bookmark", G::book, "bookmark", {}, "epubBookmark",
            R"({"section_type":"viewer_pcv_epub","content_type":"bookmark","content_value":"Y","content_name":"북마크"})");
        row("book view one side", G::book, "view", QStringLiteral("one_side"), "epubView",
            R"({"section_type":"viewer_pcv_epub","content_type":"view","content_value":"one_side","content_name":"한 쪽 보기"})");
        // The name follows the value: "one_side" gives "한 쪽 보기" above, and "two_side" gives "두 쪽
        // 보기" here, while the value itself is passed on as received.
        row("book view other", G::book, "view", QStringLiteral("two_side"), "epubView",
            R"({"section_type":"viewer_pcv_epub","content_type":"view","content_value":"two_side","content_name":"두 쪽 보기"})");
        row("book paging page", G::book, "paging", QStringLiteral("page"), "epubPaging",
            R"({"section_type":"viewer_pcv_epub","content_type":"paging","content_value":"page","content_name":"페이지 넘김"})");
        row("book paging scroll", G::book, "paging", QStringLiteral("scroll"), "epubPaging",
            R"({"section_type":"viewer_pcv_epub","content_type":"paging","content_value":"scroll","content_name":"스크롤"})");
        // The message value "x" must not appear in the query; this key reports only that the
        // setting was opened.
        row("book viewer setting", G::book, "viewer_setting", QStringLiteral("x"), "epubViewerSetting",
            R"({"section_type":"viewer_pcv_epub","content_type":"viewer_setting","content_name":"보기설정"})");
        // The number stays a JSON number, 3 without quotes. The story chapter list further down
        // does the opposite and turns 12 into "12".
        row("book search keeps the value", G::book, "search", 3, "epubSearch",
            R"({"section_type":"viewer_pcv_epub","content_type":"search","content_value":3,"content_name":"본문검색"})");
        // Reading aloud is tracked through the book group, yet its rows have a section_type of
        // their own, "FPCV_TTS", which the read-aloud tests can search for.
        row("tts from a book", G::book, "nextSentence", {}, "nextSentence",
            R"({"section_type":"FPCV_TTS","content_type":"Sentence","content_value":"forward","content_name":"문장이동"})");
        // The timer reads "time" out of an object and sends it as text, so 30 becomes "30" in
        // content_value2.
        row("tts timer", G::book, "startTimer", QJsonObject{{QStringLiteral("time"), 30}}, "startTimer",
            R"({"section_type":"FPCV_TTS","content_type":"Timer","content_value":"Start","content_value2":"30","content_name":"종료시간예약"})");
        // A missing time still sends content_value2, as an empty string, so the shape of the query
        // does not change.
        row("tts timer without time", G::book, "startTimer", QJsonObject{}, "startTimer",
            R"({"section_type":"FPCV_TTS","content_type":"Timer","content_value":"Start","content_value2":"","content_name":"종료시간예약"})");
        // The tag need not equal the key: "progressMove" is debounced under the tag
        // "moveProgress". This row has no content_value at all.
        row("tts progress", G::book, "progressMove", {}, "moveProgress",
            R"({"section_type":"FPCV_TTS","content_type":"Progress_Move","content_name":"재생바이동유지"})");
        row("audio bookmark list", G::audio, "bookmark_list", {}, "audioBookmarkList",
            R"({"section_type":"viewer_pcv_audio","content_type":"bookmark_list","content_value":"Y","content_name":"북마크 목록"})");
        // An empty tag in a row stands for no event; eventFor must then return an empty optional.
        row("audio: no tts keys", G::audio, "nextSentence", {}, "", "");
        row("audio: no view", G::audio, "view", QStringLiteral("one_side"), "", "");
        row("story chapter list: value text", G::storyEpub, "chapter_list", 12, "storyChapterList",
            R"({"section_type":"navi","section_name":"내비바","content_type":"chapter_list","content_value":"12","content_name":"챕터 목록"})",
            "/viewer/storyEpub");
        // For a story the key "paging" is reported as content_type "two_page", with "on" for
        // "two_side" and "off" for "one_side".
        row("story paging two side", G::storyEpub, "paging", QStringLiteral("two_side"), "storyPaging",
            R"({"section_type":"navi","section_name":"내비바","content_type":"two_page","content_value":"on","content_name":"두쪽 보기"})",
            "/viewer/storyEpub");
        row("story paging other", G::storyEpub, "paging", QStringLiteral("one_side"), "storyPaging",
            R"({"section_type":"navi","section_name":"내비바","content_type":"two_page","content_value":"off","content_name":"두쪽 보기"})",
            "/viewer/storyEpub");
        row("story search", G::storyEpub, "search", QStringLiteral("달"), "searchStory",
            R"({"section_type":"bottom","section_name":"하단바","content_type":"search_text","content_value":"달","content_name":"본문 검색"})",
            "/viewer/storyEpub");
        row("story suggestion", G::storyEpub, "suggestion", QStringLiteral("next"), "storySuggestion",
            R"({"section_type":"complete","section_name":"완독","content_type":"suggestion","content_value":"next","content_name":"이전/다음 도서"})",
            "/viewer/storyEpub");
        // This key changes with the shape of its value. An empty string gives the plain detail
        // event, an object picks a tab by its section_name and uses another tag, and a number
        // gives no event.
        row("story highlight detail", G::storyEpub, "fpcv_highlights_detail", QStringLiteral(""),
            "storyFpcvHighlightsDetail",
            R"({"section_type":"bottom","section_name":"하단바","content_type":"highlight_memo","content_name":"하이라이트-메모"})",
            "/viewer/storyEpub");
        row("story highlight tab: bookmarks", G::storyEpub, "fpcv_highlights_detail",
            QJsonObject{{QStringLiteral("section_name"), QStringLiteral("북마크탭")}}, "storyFpcvHighlightsDetailTap",
            R"({"section_type":"bottom","section_name":"하단바","content_type":"bookmark","content_name":"북마크"})",
            "/viewer/storyEpub");
        row("story highlight tab: highlights", G::storyEpub, "fpcv_highlights_detail",
            QJsonObject{{QStringLiteral("section_name"), QStringLiteral("하이라이트탭")}},
            "storyFpcvHighlightsDetailTap",
            R"({"section_type":"bottom","section_name":"하단바","content_type":"highlight_memo","content_name":"하이라이트-메모"})",
            "/viewer/storyEpub");
        // An unrecognised tab name still sends an event, but with just the section fields;
        // content_type and content_name are left out and not sent empty.
        row("story highlight tab: other", G::storyEpub, "fpcv_highlights_detail",
            QJsonObject{{QStringLiteral("section_name"), QStringLiteral("메모탭")}}, "storyFpcvHighlightsDetailTap",
            R"({"section_type":"bottom","section_name":"하단바"})", "/viewer/storyEpub");
        row("story highlight detail: number", G::storyEpub, "fpcv_highlights_detail", 4, "", "");
        // The boolean is sent as the text "true", like the number in the chapter list.
        row("webtoon two page", G::storyWebtoon, "two_page", true, "storyWebtoonTwoPage",
            R"({"section_type":"navi","section_name":"내비바","content_type":"two_page","content_value":"true","content_name":"두쪽 보기"})",
            "/viewer/storyWebtoon");
        row("webtoon: no bookmark", G::storyWebtoon, "bookmark", {}, "", "");
        row("story audio next", G::storyAudio, "next", QStringLiteral("x"), "storyAudioNextEpisode",
            R"({"section_type":"bottom","section_name":"하단바","content_type":"next","content_name":"다음"})",
            "/viewer/storyAudio");
        row("unknown key", G::book, "share", {}, "", "");
    }

    // Looks the event up directly, without a fixture, clock or host, so a failing row points to
    // the table and not to the sending.
    void eventTables()
    {
        QFETCH(TrackingGroup, group);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, tag);
        QFETCH(QString, query);
        QFETCH(QString, urlPath);

        const std::optional<TrackingDataUtil::Event> event = TrackingDataUtil::eventFor(group, key, value);
        QCOMPARE(event.has_value(), !tag.isEmpty());
        // Rows without an event end here; the lines below dereference the optional.
        if (!event)
            return;
        QCOMPARE(event->tag, tag);
        // The query is a function of the message value, so it is called with the same value as the
        // lookup. Text is compared, which makes both the field order and the difference between 3
        // and "3" count.
        QCOMPARE(queryText(event->query(value)), query);
        // An event without a path and one with an empty path compare alike here, so rows that
        // leave the path out expect "".
        QCOMPARE(event->urlPath.value_or(QString()), urlPath);
    }

    // The same type can fall into different groups: epub gives book when opened as a book and
    // storyEpub as an episode. A webtoon is in storyWebtoon even when it is opened as a book.
    void groupOfTheOpenItem_data()
    {
        QTest::addColumn<FileTypeCode>("type");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<TrackingGroup>("group");
        QTest::newRow("epub book") << FileTypeCode::epub << false << TrackingGroup::book;
        QTest::newRow("pdf book") << FileTypeCode::pdf << false << TrackingGroup::book;
        QTest::newRow("audio book") << FileTypeCode::pdfReadingBook << false << TrackingGroup::audio;
        QTest::newRow("webtoon book") << FileTypeCode::storyWebtoon << false << TrackingGroup::storyWebtoon;
        QTest::newRow("epub episode") << FileTypeCode::epub << true << TrackingGroup::storyEpub;
        QTest::newRow("comic episode") << FileTypeCode::storyComic << true << TrackingGroup::storyWebtoon;
        QTest::newRow("audio episode") << FileTypeCode::mp3AudioBook << true << TrackingGroup::storyAudio;
    }

    void groupOfTheOpenItem()
    {
        QFETCH(FileTypeCode, type);
        QFETCH(bool, episode);
        QFETCH(TrackingGroup, group);
        QCOMPARE(TrackingDataUtil::groupFor(bookOf(type), episode), group);
    }

    // What reaches the host for the triggers that are not page keys, and for the map event.
    void triggersReachTheHost_data()
    {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("hasUrl");

        // Url checks are off unless a row asks for them; the story page key is the one row that
        // does.
        const auto row = [](const char *name, const Trigger &trigger, const char *query, bool hasUrl = false) {
            QTest::newRow(name) << trigger << QString::fromUtf8(query) << hasUrl;
        };
        // The speed is sent as text with a decimal place, so the whole number 1 must arrive as
        // "1.0" and not "1"; the next row shows 1.2 passing through as "1.2".
        row(
            "speed 1", [](TrackingDataUtil &u) { u.updateSpeed(1); },
            R"({"section_type":"FPCV_TTS","content_type":"Speed","content_value":"1.0","content_name":"재생속도"})");
        row(
            "speed 1.2", [](TrackingDataUtil &u) { u.updateSpeed(1.2); },
            R"({"section_type":"FPCV_TTS","content_type":"Speed","content_value":"1.2","content_name":"재생속도"})");
        row(
            "brackets on", [](TrackingDataUtil &u) { u.updateParens(true); },
            R"({"section_type":"FPCV_TTS","content_type":"Bracket","content_value":"Y","content_name":"괄호읽기여부"})");
        row(
            "voice", [](TrackingDataUtil &u) { u.updateSpeaker(QStringLiteral("유나")); },
            R"({"section_type":"FPCV_TTS","content_type":"Voice","content_value":"유나","content_name":"재생목소리"})");
        // Pausing and stopping are separate events: a pause is "Play" with the value "Stop", while
        // stopping sends "End" with no value.
        row(
            "pause", [](TrackingDataUtil &u) { u.pauseTTS(); },
            R"({"section_type":"FPCV_TTS","content_type":"Play","content_value":"Stop","content_name":"재생유무"})");
        row(
            "stop", [](TrackingDataUtil &u) { u.stopTTS(); },
            R"({"section_type":"FPCV_TTS","content_type":"End","content_name":"종료"})");
        row(
            "highlight detail, empty",
            [](TrackingDataUtil &u) {
                u.pageEvent(TrackingGroup::book, QStringLiteral("fpcv_highlights_detail"), QStringLiteral(""));
            },
            R"({"App_path":"/fpcv_highlights_detail"})");
        // The message's own fields are merged in, but its "App_path" of "/x" loses to the fixed
        // one. The id stays a number.
        row(
            "highlight detail, map",
            [](TrackingDataUtil &u) {
                u.pageEvent(TrackingGroup::book, QStringLiteral("fpcv_highlights_detail"),
                            QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("App_path"), QStringLiteral("/x")}});
            },
            R"({"App_path":"/fpcv_highlights_detail","id":7})");
        // Called directly with a value that is neither text nor a map. An event is still sent,
        // with an empty query, so the count of one below holds for this row as well.
        row(
            "highlight detail, other", [](TrackingDataUtil &u) { u.fpcvHighlightsDetail(QJsonValue(true)); }, "{}");
        row(
            "story page key",
            [](TrackingDataUtil &u) { u.pageEvent(TrackingGroup::storyEpub, QStringLiteral("prev"), {}); },
            R"({"section_type":"bottom","section_name":"하단바","content_type":"prev","content_name":"이전"})", true);
    }

    void triggersReachTheHost()
    {
        QFETCH(Trigger, trigger);
        QFETCH(QString, query);
        QFETCH(bool, hasUrl);

        Fixture f;
        QPointer<TrackingDataUtil> util = f.util();
        trigger(*util);
        f.clock.advance(1s);
        // Waiting for the util to go before counting means that a second, unwanted event would be
        // included in the count.
        f.drain(util);
        QCOMPARE(f.events().size(), 1);
        const QJsonObject body = f.events().first();
        // Both sides pass through QJsonObject, which sorts the keys, so field order does not
        // matter here, unlike in eventTables. The value types still do.
        QCOMPARE(QString::fromUtf8(
                     QJsonDocument(body.value(QStringLiteral("query")).toObject()).toJson(QJsonDocument::Compact)),
                 QString::fromUtf8(QJsonDocument::fromJson(query.toUtf8()).toJson(QJsonDocument::Compact)));
        QCOMPARE(body.value(QStringLiteral("div")).toString(), QStringLiteral("pcv"));
        if (hasUrl)
            QCOMPARE(body.value(QStringLiteral("url")).toString(), kDomain + QStringLiteral("/viewer/storyEpub"));
    }
};

// Runs the tests under a QCoreApplication: the event loop is needed for the posts and for deleting
// utils, but no window is opened.
QTEST_GUILESS_MAIN(tst_tracking_events)

#include "tst_tracking_events.moc"
