// Bookmark and highlight edits from a real reader page into the database file: which table the
// open item writes, the rows the page's objects become, and that every edit stays unpushed until
// the sync sends it, a bookmark or highlight made again after its removal and a removal of all
// of an episode's highlights included.

#include "listener_fixture.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

// The columns a check reads, joined by "|".
QString row(ListenerHarness &l, const QString &columns, const QString &table, const QString &where = u"1"_s)
{
    // The pieces go into the SQL unescaped, and the default condition "1" takes all rows. In the
    // expected values text stands in single quotes and a lone integer does not: '1|0|0' for joined
    // columns, 1 for is_pushed alone. In SQL a NULL in any joined column makes the whole result
    // NULL, so a joined check also shows that none of its columns is NULL.
    return l.sql(u"SELECT "_s + columns + u" FROM "_s + table + u" WHERE "_s + where);
}

} // namespace

// Each test builds its own harness, opens an item, posts messages as the page would, checks
// handled() and only then reads the rows. Reading earlier could see the table before the edit
// reached it.
class tst_annotation_edits : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, which is when
    // QtWebEngineQuick::initialize has to run. It is not a slot, so it is not taken for a test.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void highlightFromThePage()
    {
        ListenerHarness l;
        l.h.saveBook(u"B1"_s, FileTypeCode::epub);
        QVERIFY(l.openBook(u"B1"_s));
        // One body fills columns of other names and types: cfi goes to both cfi and location, text
        // to preview, the time 1700000000.7 is cut to 1700000000, and delete_yn "N" becomes 0.
        l.postNamedText(
            u"insertHighlight"_s,
            uR"({"cfi":"c1","text":"abc","color":"yellow","memo":"","updated_at":1700000000.7,"delete_yn":"N"})"_s);
        QVERIFY(l.handled());
        QCOMPARE(row(l,
                     u"cfi || '|' || location || '|' || preview || '|' || color || '|' || "
                     "updated_at || '|' || is_pushed || '|' || delete_yn || '|' || book_id || '|' || mem_seq"_s,
                     u"highlight_drift"_s),
                 u"'c1|c1|abc|yellow|1700000000|0|0|B1|99'"_s);

        // Recoloured, then removed: still the one row, never marked pushed on the way.
        l.postWeb(
            uR"(["updateHighlight", {"cfi":"c1","text":"abc","color":"pink","memo":"m","updated_at":1700000100}])"_s);
        QVERIFY(l.handled());
        // The update came as a web message, an array of name and body, while the insert was a
        // named message; both must reach the same row.
        QCOMPARE(row(l, u"color || '|' || memo || '|' || is_pushed || '|' || delete_yn"_s, u"highlight_drift"_s),
                 u"'pink|m|0|0'"_s);
        // The removal names just the cfi and a time. The row is kept and marked, so the colour set
        // by the update is still there and the sync has something to send.
        l.postNamedText(u"removeHighlight"_s, uR"({"cfi":"c1","updated_at":1700000200})"_s);
        QVERIFY(l.handled());
        QCOMPARE(row(l, u"COUNT(*) || '|' || color || '|' || is_pushed || '|' || delete_yn"_s, u"highlight_drift"_s),
                 u"'1|pink|0|1'"_s);
        // Waits for the close to finish while the harness that owns the viewer still exists.
        awaitTask(l.h.viewers->closeViewer());
    }

    // One row for each kind of item and annotation. The table column says where the edit must
    // land, which depends on both.
    void madeAgainAfterRemovalStaysUnpushed_data()
    {
        QTest::addColumn<QString>("item"); // book, pdf, episode
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("table");

        // One body serves bookmarks and highlights alike; it carries members for both kinds.
        const QString annotation
            = uR"({"cfi":"c2","page":4,"preview":"p","text":"t","color":"red","updated_at":1700000000})"_s;
        QTest::newRow("bookmark of a book") << "book"
                                            << "insertBookmark"
                                            << "removeBookmark" << annotation << "bookmark_drift";
        QTest::newRow("highlight of a book") << "book"
                                             << "insertHighlight"
                                             << "removeHighlight" << annotation << "highlight_drift";
        // A PDF bookmark has no cfi: the insert and the removal must find the same row from
        // positionbook 12.
        QTest::newRow("bookmark of a pdf book") << "pdf"
                                                << "insertBookmark"
                                                << "removeBookmark"
                                                << R"({"positionbook":12,"description":"d"})"
                                                << "pdf_bookmark_drift";
        // A PDF's highlights share the table of other books; only its bookmarks have a table of
        // their own.
        QTest::newRow("highlight of a pdf book") << "pdf"
                                                 << "insertHighlight"
                                                 << "removeHighlight" << annotation << "highlight_drift";
        // Episodes have separate tables for both kinds, although the episode belongs to a book.
        QTest::newRow("bookmark of an episode") << "episode"
                                                << "insertBookmark"
                                                << "removeBookmark" << annotation << "episode_bookmark_drift";
        QTest::newRow("highlight of an episode") << "episode"
                                                 << "insertHighlight"
                                                 << "removeHighlight" << annotation << "episode_highlight_model_drift";
    }
    void madeAgainAfterRemovalStaysUnpushed()
    {
        QFETCH(QString, item);
        QFETCH(QString, insert);
        QFETCH(QString, remove);
        QFETCH(QString, body);
        QFETCH(QString, table);
        ListenerHarness l;
        // The file type is what makes the same bookmark message go to the PDF table or the general
        // one. An episode is opened from an EPUB book.
        const BookModel book = l.h.saveBook(u"B1"_s, item == u"pdf"_s ? FileTypeCode::pdf : FileTypeCode::epub);
        if (item == u"episode"_s) {
            l.h.saveEpisode(u"E1"_s, book);
            QVERIFY(l.openEpisode(u"E1"_s));
        } else {
            QVERIFY(l.openBook(u"B1"_s));
        }
        // Joins the row count, the removal mark and the pushed mark. The count matters: a second
        // row for the same place would show as 2.
        const QString state = u"COUNT(*) || '|' || delete_yn || '|' || is_pushed"_s;
        l.postNamedText(insert, body);
        QVERIFY(l.handled());
        QCOMPARE(row(l, state, table), u"'1|0|0'"_s);
        l.postNamedText(remove, body);
        QVERIFY(l.handled());
        QCOMPARE(row(l, state, table), u"'1|1|0'"_s);
        // The same body is posted a third time, so the state goes '1|0|0', '1|1|0', '1|0|0'. The
        // removed row is in use again instead of gaining a twin, and it stays unpushed, or the
        // service would keep the annotation as removed.
        l.postNamedText(insert, body);
        QVERIFY(l.handled());
        QCOMPARE(row(l, state, table), u"'1|0|0'"_s);
        awaitTask(l.h.viewers->closeViewer());
    }

    // The counterpart of the page's edits: a save that does not set isPushed must leave the row
    // pushed, or the sync would send back what it has just received.
    void rowsPulledFromTheServiceStillSaveAsPushed()
    {
        ListenerHarness l;
        l.h.saveBook(u"B1"_s, FileTypeCode::epub);
        QVERIFY(l.openBook(u"B1"_s));
        l.postNamedText(u"insertBookmark"_s, uR"({"cfi":"c3","updated_at":1700000000})"_s);
        l.postNamedText(u"insertHighlight"_s, uR"({"cfi":"c3","color":"red","updated_at":1700000000})"_s);
        QVERIFY(l.handled());
        // The sync's merge of the service's copy marks them sent.
        l.h.db().saveBookmark({.location = u"c3"_s, .deleteYn = false, .bookId = u"B1"_s});
        // isPushed is left out on purpose here and in the bookmark above, so the checks below
        // cover the default value.
        l.h.db().saveHighlight({.location = u"c3"_s, .color = u"red"_s, .deleteYn = false, .bookId = u"B1"_s});
        QCOMPARE(row(l, u"is_pushed"_s, u"bookmark_drift"_s), u"1"_s);
        QCOMPARE(row(l, u"is_pushed"_s, u"highlight_drift"_s), u"1"_s);
        awaitTask(l.h.viewers->closeViewer());
    }

    // A comics book uses the PDF bookmark table as well, so the file type need not be pdf itself.
    void pdfBookmarkFromThePage()
    {
        ListenerHarness l;
        l.h.saveBook(u"P1"_s, FileTypeCode::comics);
        QVERIFY(l.openBook(u"P1"_s));
        // positionbook arrives as the number 12 but is stored as text, which the typeof check
        // below shows as text:12. A null bookmark_seq and the unquoted library_seq are accepted
        // too.
        l.postNamedText(
            u"insertBookmark"_s,
            uR"({"bookmark_seq":null,"library_seq":7,"chapterindex":2,"positionbook":12,)"
            uR"("positionchapter":"0.3","description":"쪽","chaptertitle":"1장","device_date":1700000000})"_s);
        // A fractional position with no other members. Its chapterindex stays NULL, which is how
        // the queries below tell the two rows apart.
        l.postNamedText(u"insertBookmark"_s, uR"({"positionbook":0.25})"_s);
        QVERIFY(l.handled());
        QCOMPARE(row(l,
                     u"book_seq || '|' || mem_seq || '|' || library_seq || '|' || chapterindex || '|' || "
                     "typeof(positionbook) || ':' || positionbook || '|' || positionchapter || '|' || description "
                     "|| '|' || device_date || '|' || delete_yn || '|' || is_pushed"_s,
                     u"pdf_bookmark_drift"_s, u"chapterindex = 2"_s),
                 u"'P1|99|7|2|text:12|0.3|쪽|1700000000|0|0'"_s);
        // The fraction must come back as '0.25', in quotes because it is text, neither rounded nor
        // cut to a whole number.
        QCOMPARE(row(l, u"positionbook"_s, u"pdf_bookmark_drift"_s, u"chapterindex IS NULL"_s), u"'0.25'"_s);
        // Nothing may land in the general bookmark table as well.
        QCOMPARE(row(l, u"COUNT(*)"_s, u"bookmark_drift"_s), u"0"_s);
        awaitTask(l.h.viewers->closeViewer());
    }

    void removeAllHighlight_data()
    {
        QTest::addColumn<bool>("episode");
        QTest::newRow("book") << false;
        QTest::newRow("episode") << true;
    }
    // Checks that a removal of all highlights marks the open item's rows and leaves the others
    // alone, for a book and for an episode.
    void removeAllHighlight()
    {
        QFETCH(bool, episode);
        ListenerHarness l;
        const BookModel book = l.h.saveBook(u"B1"_s, FileTypeCode::epub);
        const QString table = episode ? u"episode_highlight_model_drift"_s : u"highlight_drift"_s;
        if (episode) {
            l.h.saveEpisode(u"E1"_s, book);
            // E1 and E2 belong to the same book, so a removal that selected by book instead of by
            // episode would be caught.
            l.h.saveEpisode(u"E2"_s, book);
            // Another episode's highlight stays as it is.
            l.h.db().saveEpisodeHighlight({.episodeUuid = u"E2"_s,
                                           .deleteYn = false,
                                           .color = u"red"_s,
                                           .location = u"x"_s,
                                           .updatedAt = 1,
                                           .isPushed = true});
            QVERIFY(l.openEpisode(u"E1"_s));
        } else {
            // Another book's highlight stays as it is.
            l.h.saveBook(u"B2"_s, FileTypeCode::epub);
            // Stored as pushed and not removed, so a change to either mark shows in the last
            // check.
            l.h.db().saveHighlight({.location = u"x"_s, .deleteYn = false, .isPushed = true, .bookId = u"B2"_s});
            QVERIFY(l.openBook(u"B1"_s));
        }
        for (const char *cfi : {"a", "b"}) {
            l.postNamedText(u"insertHighlight"_s,
                            uR"({"cfi":"%1","color":"red","updated_at":1700000000})"_s.arg(QLatin1String(cfi)));
        }
        QVERIFY(l.handled());
        // Highlights from the page start unpushed, so without this step the check for is_pushed 0
        // would pass even if the removal never touched the mark. Setting all rows to 1 first means
        // a 0 can only come from the removal.
        l.h.db().database().connection().exec(u"UPDATE "_s + table + u" SET is_pushed = 1"_s);

        // The message has no details: its body is null, and what to clear follows from the open
        // item.
        l.postNamed(u"removeAllHighlight"_s, u"null"_s);
        QVERIFY(l.handled());
        const QString own = episode ? u"episode_uuid = 'E1'"_s : u"book_id = 'B1'"_s;
        // Two rows, both removed, none pushed. The rows must stay in the table, since the sync
        // needs them to tell the service of the removal.
        QCOMPARE(row(l, u"COUNT(*) || '|' || SUM(delete_yn) || '|' || SUM(is_pushed)"_s, table, own), u"'2|2|0'"_s);
        // The condition turned round picks the other item's single row, which must be as it was
        // saved: not removed and still pushed.
        QCOMPARE(
            row(l, u"COUNT(*) || '|' || SUM(delete_yn) || '|' || SUM(is_pushed)"_s, table, u"NOT ("_s + own + u')'),
            u"'1|0|1'"_s);
        awaitTask(l.h.viewers->closeViewer());
    }

    void removingTheSameBookmarkTwiceLeavesOneRemovedRow()
    {
        ListenerHarness l;
        l.h.saveBook(u"B1"_s, FileTypeCode::epub);
        QVERIFY(l.openBook(u"B1"_s));
        // Here page is the text "3", where another test sends the number 4. It is stored in the
        // chapter column.
        const QString body = uR"({"cfi":"c9","page":"3","updated_at":1700000000})"_s;
        l.postNamedText(u"insertBookmark"_s, body);
        l.postNamedText(u"removeBookmark"_s, body);
        l.postNamedText(u"removeBookmark"_s, body);
        // A removal of what was never stored changes nothing.
        l.postNamedText(u"removeBookmark"_s, uR"({"cfi":"never","updated_at":1700000000})"_s);
        // Four messages are checked at once, so the single row found below covers the repeated
        // removal and the unknown cfi together.
        QVERIFY(l.handled());
        QCOMPARE(row(l, u"COUNT(*) || '|' || location || '|' || chapter || '|' || delete_yn || '|' || is_pushed"_s,
                     u"bookmark_drift"_s),
                 u"'1|c9|3|1|0'"_s);
        awaitTask(l.h.viewers->closeViewer());
    }

    // Each row pairs a faulty body with the reason expected in the console. Together they cover a
    // wrong type, a missing member, an object in place of text and a body that does not parse.
    void wrongMembersWriteNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cfi a number") << "insertBookmark"
                                      << R"({"cfi":3,"updated_at":1})"
                                      << R"("cfi" is not text)";
        QTest::newRow("no cfi") << "insertHighlight"
                                << R"({"color":"red","updated_at":1})"
                                << R"("cfi" is missing)";
        QTest::newRow("memo an object") << "updateHighlight"
                                        << R"({"cfi":"c","memo":{},"updated_at":1})"
                                        << R"("memo" is not text)";
        // A missing updated_at is reported as not a number, unlike a missing cfi, which has a
        // message of its own.
        QTest::newRow("no updated_at") << "insertBookmark"
                                       << R"({"cfi":"c"})"
                                       << R"("updated_at" is not a number)";
        QTest::newRow("not JSON") << "insertHighlight"
                                  << "{cfi: c}"
                                  << "the body is not the JSON text of an object";
    }
    void wrongMembersWriteNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, body);
        QFETCH(QString, reason);
        ListenerHarness l;
        l.h.saveBook(u"B1"_s, FileTypeCode::epub);
        QVERIFY(l.openBook(u"B1"_s));
        l.postNamedText(name, body);
        // A correct bookmark follows the faulty message, which shows that a rejection does not
        // stop the listener from taking the next one.
        l.postNamedText(u"insertBookmark"_s, uR"({"cfi":"ok","updated_at":1})"_s);
        QVERIFY(l.handled());
        // group_concat joins all locations, so 'ok' alone means that the faulty message left no
        // row beside the good one.
        QCOMPARE(row(l, u"group_concat(location)"_s, u"bookmark_drift"_s), u"'ok'"_s);
        QCOMPARE(row(l, u"COUNT(*)"_s, u"highlight_drift"_s), u"0"_s);
        // The line names the message and then the reason, for example: Reader message rejected:
        // insertBookmark: "cfi" is not text.
        QVERIFY(l.console.contains(u"Reader message rejected: "_s + name + u": "_s + reason));
        awaitTask(l.h.viewers->closeViewer());
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// .moc file has to be included after it.
QTEST_MAIN(tst_annotation_edits)

#include "tst_annotation_edits.moc"
