// The EPUB, story and PDF readers as the build assembles them, in real viewer windows served by
// the real content server: each loads its item, says "ready", pages forward from its own control
// with a new position and percent, turns a selection into a highlight through its menu and
// bookmarks the page, in the bodies the client reads. Book scripts never run; Korean text in a
// PDF font that is not embedded reaches the text layer.

#include "readers/reader_books.h"
#include "readers/reader_run.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

// Evaluates to true once the selection is made, or false when no span fits. Only spans whose first
// child is a text node (nodeType 3) qualify, because the range offsets count characters there.
// Offsets 0 to 6 cover "Page 2": four letters, a space and the digit.
constexpr auto kSelectInTextLayer = R"JS((function () {
  var spans = Array.prototype.filter.call(document.querySelectorAll('#text span'),
    function (s) { return s.firstChild && s.firstChild.nodeType === 3 && s.textContent.indexOf('Page') === 0; });
  if (!spans.length) return false;
  var range = document.createRange();
  range.setStart(spans[0].firstChild, 0);
  range.setEnd(spans[0].firstChild, 6);
  document.getSelection().removeAllRanges();
  document.getSelection().addRange(range);
  return true;
})())JS";

// An expression, not a statement, so callers can append .indexOf(...) to it. Before the frame or
// its document exists it gives an empty string, which lets a wait poll it from the start without a
// script error.
constexpr auto kChapterText = "(function () { var f = document.querySelector('#content iframe');"
                              " return f && f.contentDocument ? f.contentDocument.body.textContent : ''; })()";
// True when the chapter's root element carries data-ran, the mark a book script would leave. With
// no frame it is false as well, so a false result means something only after the chapter text has
// been seen.
constexpr auto kChapterScriptRan = "(function () { var f = document.querySelector('#content iframe');"
                                   " return !!f && f.contentDocument.documentElement.hasAttribute('data-ran'); })()";

// Accepts a numeric updated_at in whole seconds that is not in the future and less than 600
// seconds old. With now at 1700000000 the accepted range is 1699999401 to 1700000000. A missing
// field or a string fails isDouble, and a time in milliseconds fails as a future one.
bool recent(const QJsonObject &body)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 at = qint64(body.value(u"updated_at").toDouble());
    return body.value(u"updated_at").isDouble() && at <= now && at > now - 600;
}

} // namespace

// The cases check the message bodies and the state of the page; none of them installs the page
// listener. State that a page should find at opening is saved to the database first.
class tst_readers_text : public QObject
{
    Q_OBJECT

public:
    // Runs ahead of the application object that QTEST_MAIN creates, as Qt WebEngine requires.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void epubReaders_data()
    {
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("book on the EPUB reader") << false << QStringLiteral("epub");
        QTest::newRow("episode on the story reader") << true << QStringLiteral("story");
    }
    // One long session whose steps build on each other: the position after "next" is what the
    // bookmark must carry, and the position after "prev" is where reading aloud begins. Moving a
    // step changes what the later ones should expect.
    void epubReaders()
    {
        QFETCH(bool, episode);
        QFETCH(QString, screenshot);
        ReaderRun r;
        const BookModel book = r.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        // An episode is saved under its book but read from a folder named after the episode, E1.
        // Both rows use the same EPUB content, so all checks after the opening are shared.
        if (episode) {
            r.h.saveEpisode(QStringLiteral("E1"), book);
            writeEpub(r.booksFolder(QStringLiteral("epub"), QStringLiteral("E1")));
            awaitTask(r.h.viewers->openEpisodeViewer(QStringLiteral("E1"), QString(), r.h.host));
        } else {
            writeEpub(r.booksFolder(QStringLiteral("epub"), QStringLiteral("B1")));
            awaitTask(r.h.viewers->openBookViewer(QStringLiteral("B1"), QString(), r.h.host));
        }
        const QUrl page = r.h.viewers->window()->currentUrl();
        // Each reader is served on its own port, so the port of the address shows which one the
        // viewer chose for the item.
        QCOMPARE(page.port(), r.h.server->port(episode ? PortKey::story : PortKey::reader));

        QVERIFY2(r.waitFor(QStringLiteral("ready")), qPrintable(r.names().join(u',')));
        const std::optional<SentMessage> first = r.waitFor(QStringLiteral("relocated"));
        QVERIFY(first);
        const QString firstCfi = first->object().value(u"location").toString();
        QVERIFY2(firstCfi.startsWith(QStringLiteral("epubcfi(")), qPrintable(firstCfi));
        QVERIFY(recent(first->object()));
        QVERIFY(r.waitFor(QStringLiteral("load")));
        // The second argument already carries its JavaScript quotes. This wait also has to come
        // before the script check below, which would pass on a frame that is still empty.
        QVERIFY(r.waitUntil(
            QStringLiteral("%1.indexOf(%2) >= 0").arg(QLatin1String(kChapterText), QStringLiteral("'한국어'"))));
        QVERIFY(!r.h.run(QLatin1String(kChapterScriptRan)).toBool());

        // Forward by the reader's own control: the English chapter, further on.
        qsizetype from = r.count();
        QVERIFY(r.click(QStringLiteral("next")));
        // Only messages after the count are considered; otherwise the "relocated" of the opening
        // would be found again and the position would seem unchanged.
        const std::optional<SentMessage> moved = r.waitFor(QStringLiteral("relocated"), from);
        QVERIFY2(moved, qPrintable(r.names().join(u',')));
        QVERIFY(moved->object().value(u"location").toString().startsWith(QStringLiteral("epubcfi(")));
        QVERIFY(moved->object().value(u"location").toString() != firstCfi);
        QVERIFY(moved->object().value(u"location_percent").toDouble()
                > first->object().value(u"location_percent").toDouble());
        // The move is reported by message while the text is read from the frame, so the text is
        // awaited separately. The selection below needs this chapter in place.
        QVERIFY(r.waitUntil(QStringLiteral("%1.indexOf('English') >= 0").arg(QLatin1String(kChapterText))));
        QVERIFY(!r.h.run(QLatin1String(kChapterScriptRan)).toBool());

        // A selection becomes a highlight through the selection menu.
        QVERIFY(r.h.run(QLatin1String(kSelectInChapter)).toBool());
        QVERIFY(r.waitUntil(QLatin1String(kSelectionMenuOpen)));
        from = r.count();
        QVERIFY(r.click(QStringLiteral("highlight")));
        const std::optional<SentMessage> highlight = r.waitFor(QStringLiteral("insertHighlight"), from);
        QVERIFY(highlight);
        const QJsonObject marked = highlight->object();
        QVERIFY(marked.value(u"cfi").toString().startsWith(QStringLiteral("epubcfi(")));
        // The script selected the first nine characters of the sentence, and the message has to
        // carry exactly that text.
        QCOMPARE(marked.value(u"text").toString(), kEnglishSentence.left(9));
        QCOMPARE(marked.value(u"color").toString(), QStringLiteral("yellow"));
        QCOMPARE(marked.value(u"delete_yn").toString(), QStringLiteral("N"));
        // No memo was entered, yet the field has to be there as a string; a missing or null memo
        // fails.
        QVERIFY(marked.value(u"memo").isString());
        QVERIFY(recent(marked));

        // The page is bookmarked at its own position.
        from = r.count();
        QVERIFY(r.click(QStringLiteral("bookmark")));
        const std::optional<SentMessage> bookmark = r.waitFor(QStringLiteral("insertBookmark"), from);
        QVERIFY(bookmark);
        // Making the highlight must not shift the position, so the bookmark is compared with the
        // CFI of the last move.
        QCOMPARE(bookmark->object().value(u"cfi").toString(), moved->object().value(u"location").toString());
        QVERIFY(bookmark->object().value(u"preview").toString().startsWith(QStringLiteral("Chapter two")));
        QCOMPARE(bookmark->object().value(u"delete_yn").toString(), QStringLiteral("N"));
        QVERIFY(recent(bookmark->object()));
        QVERIFY(
            r.waitUntil(QStringLiteral("document.getElementById('bookmark').getAttribute('aria-pressed') === 'true'")));
        r.screenshot(screenshot);

        // And back.
        from = r.count();
        QVERIFY(r.click(QStringLiteral("prev")));
        const std::optional<SentMessage> back = r.waitFor(QStringLiteral("relocated"), from);
        QVERIFY(back);
        // Going back has to give the very same CFI as the opening, not just one in the same
        // chapter. The reading aloud checks below compare with it again.
        QCOMPARE(back->object().value(u"location").toString(), firstCfi);

        // Reading aloud: the client asks for the sentence after or before a CFI, the page answers
        // with the sentence and its own CFI.
        from = r.count();
        QVERIFY(r.click(QStringLiteral("tts")));
        const std::optional<SentMessage> init = r.waitFor(QStringLiteral("initTts"), from);
        QVERIFY(init);
        QCOMPARE(init->object().value(u"cfi").toString(), QString());
        // Calls a function of the page by name and returns the body of the "loadTtsText" that
        // answers it. The options go in as compact JSON, which is also a valid JavaScript object
        // literal. With no answer in time the result is an empty object, so the comparisons after
        // it fail without reading a missing message.
        const auto askSentence = [&r](const char *function, const QString &cfi) {
            const QJsonObject options{{u"cfi"_s, cfi},
                                      {u"speaker"_s, u"Yujin"_s},
                                      {u"speed"_s, u"1.0"_s},
                                      {u"isLoop"_s, u"false"_s},
                                      {u"parens"_s, u"true"_s}};
            const qsizetype before = r.count();
            r.h.run(QStringLiteral("window.%1(%2)")
                        .arg(QLatin1String(function),
                             QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact))));
            const std::optional<SentMessage> sentence = r.waitFor(QStringLiteral("loadTtsText"), before);
            return sentence ? sentence->object() : QJsonObject();
        };
        // With no CFI to start from, the page answers with the first sentence of the chapter on
        // view, its heading.
        const QJsonObject heading = askSentence("loadTtsPlayerOption", QString());
        QCOMPARE(heading.value(u"text").toString(), QStringLiteral("첫째 장"));
        QVERIFY(heading.value(u"cfi").toString().startsWith(QStringLiteral("epubcfi(")));
        QCOMPARE(heading.value(u"location").toString(), firstCfi);
        // The default of true makes a missing isPrev fail here, where false is expected. The check
        // for true further down uses the plain default of false for the same reason.
        QCOMPARE(heading.value(u"isPrev").toBool(true), false);
        // Each request passes on the CFI of the answer before it: heading to first sentence, then
        // that sentence back to the heading.
        const QJsonObject sentence = askSentence("loadTtsPlayerOption", heading.value(u"cfi").toString());
        QCOMPARE(sentence.value(u"text").toString(), kKoreanSentence);
        QVERIFY(sentence.value(u"cfi").toString() != heading.value(u"cfi").toString());
        const QJsonObject previous = askSentence("prevLoadTtsPlayerOption", sentence.value(u"cfi").toString());
        QCOMPARE(previous.value(u"cfi").toString(), heading.value(u"cfi").toString());
        QCOMPARE(previous.value(u"isPrev").toBool(), true);

        // Pause, resume at the current sentence, stop.
        from = r.count();
        // One button starts, pauses and resumes, so the order of the presses decides which message
        // is due. The messages have different names, so a single count taken before the first
        // press serves all the waits.
        QVERIFY(r.click(QStringLiteral("tts")));
        QVERIFY(r.waitFor(QStringLiteral("pauseTtsText"), from));
        QVERIFY(r.click(QStringLiteral("tts")));
        const std::optional<SentMessage> resumed = r.waitFor(QStringLiteral("resumeTtsText"), from);
        QVERIFY(resumed);
        // The last request went back to the heading, so that is the current sentence at which
        // reading resumes.
        QCOMPARE(resumed->object().value(u"cfi").toString(), heading.value(u"cfi").toString());
        QCOMPARE(resumed->object().value(u"text").toString(), QStringLiteral("첫째 장"));
        QVERIFY(r.click(QStringLiteral("tts-stop")));
        QVERIFY(r.waitFor(QStringLiteral("stopTtsText"), from));
    }

    // What the client stored comes back: the page opens at the stored position, draws the
    // highlights that are not deleted and shows the page as bookmarked.
    void epubReopensAtItsStoredState()
    {
        ReaderRun r;
        r.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        writeEpub(r.booksFolder(QStringLiteral("epub"), QStringLiteral("B1")));
        // Even steps in a CFI count elements: /6/4 is the second spine item, and after the "!"
        // /4/2 is the first element in its body. The final /1:0 is the start of that element's
        // text.
        const QString chapterTwo = QStringLiteral("epubcfi(/6/4!/4/2/1:0)");
        History history;
        history.bookId = QStringLiteral("B1");
        history.memSeq = 99;
        history.location = chapterTwo;
        history.updatedAt = 1700000000;
        history.locationPercent = 50;
        // The history, highlights and bookmark are all saved before the viewer opens, because the
        // page takes up its stored state while it loads.
        r.h.db().saveHistory(QStringLiteral("B1"), history);
        // Two ranges over the first three characters of neighbouring elements, one live and one
        // deleted. They differ in place, so a deleted one that was drawn would add a second mark.
        for (const auto &[cfi, deleted] :
             {std::pair{u"epubcfi(/6/4!/4/4/1,:0,:3)"_s, false}, std::pair{u"epubcfi(/6/4!/4/6/1,:0,:3)"_s, true}}) {
            Highlight highlight;
            highlight.bookId = QStringLiteral("B1");
            highlight.cfi = cfi;
            highlight.location = cfi;
            highlight.color = QStringLiteral("yellow");
            highlight.deleteYn = deleted;
            highlight.updatedAt = 1700000000;
            r.h.db().saveHighlight(highlight);
        }
        Bookmark bookmark;
        bookmark.bookId = QStringLiteral("B1");
        bookmark.location = chapterTwo;
        bookmark.deleteYn = false;
        bookmark.updatedAt = 1700000000;
        r.h.db().saveBookmark(bookmark);

        awaitTask(r.h.viewers->openBookViewer(QStringLiteral("B1"), QString(), r.h.host));
        QVERIFY2(r.waitFor(QStringLiteral("ready")), qPrintable(r.names().join(u',')));
        const std::optional<SentMessage> first = r.waitFor(QStringLiteral("relocated"));
        QVERIFY(first);
        // The stored string has to come back unchanged. The bookmark was saved with the same
        // string, and the page has to recognise it as its own position.
        QCOMPARE(first->object().value(u"location").toString(), chapterTwo);
        QVERIFY(r.waitUntil(QStringLiteral("%1.indexOf('English') >= 0").arg(QLatin1String(kChapterText))));
        // Exactly one mark is expected: none would mean the live highlight was lost, two that the
        // deleted one was drawn.
        QVERIFY(r.waitUntil(QStringLiteral("document.querySelectorAll('#content g.tindral-highlight').length === 1")));
        QCOMPARE(r.h.run(QStringLiteral("document.getElementById('bookmark').getAttribute('aria-pressed')")).toString(),
                 QStringLiteral("true"));

        // Taking the stored bookmark away sends its removal.
        const qsizetype from = r.count();
        // The page already shows as bookmarked, so this first press removes and does not insert.
        QVERIFY(r.click(QStringLiteral("bookmark")));
        const std::optional<SentMessage> removed = r.waitFor(QStringLiteral("removeBookmark"), from);
        QVERIFY(removed);
        QCOMPARE(removed->object().value(u"cfi").toString(), chapterTwo);
        QCOMPARE(removed->object().value(u"delete_yn").toString(), QStringLiteral("Y"));
    }

    void pdfReader()
    {
        ReaderRun r;
        r.h.saveBook(QStringLiteral("P1"), FileTypeCode::pdf);
        writeThreePagePdf(r.h.appDir.path() + QStringLiteral("/books/pdf/P1.pdf"));
        // A PDF bookmark names its page by number, kept as text, where an EPUB bookmark holds a
        // CFI. This one sits on page 1, where a book with no history opens.
        PdfBookmark stored;
        stored.bookSeq = QStringLiteral("P1");
        stored.positionbook = QStringLiteral("1");
        stored.deleteYn = false;
        stored.updated = 1700000000;
        r.h.db().savePdfBookmark(stored);
        awaitTask(r.h.viewers->openBookViewer(QStringLiteral("P1"), QString(), r.h.host));
        QCOMPARE(r.h.viewers->window()->currentUrl().port(), r.h.server->port(PortKey::pdf));

        QVERIFY2(r.waitFor(QStringLiteral("ready")), qPrintable(r.names().join(u',')));
        const std::optional<SentMessage> first = r.waitFor(QStringLiteral("relocated"));
        QVERIFY(first);
        QCOMPARE(first->object().value(u"location").toString(), QStringLiteral("1"));
        // Page 1 of 3 is 33.33 percent, sent rounded to one decimal as 33.3. Page 2 gives 66.67
        // and so 66.7 below.
        QCOMPARE(first->object().value(u"location_percent").toDouble(), 33.3);
        QVERIFY(recent(first->object()));
        QVERIFY(r.waitUntil(QStringLiteral("document.getElementById('text').textContent.indexOf('Page 1') >= 0")));
        // The stored bookmark of page 1 shows.
        QCOMPARE(r.h.run(QStringLiteral("document.getElementById('bookmark').getAttribute('aria-pressed')")).toString(),
                 QStringLiteral("true"));

        qsizetype from = r.count();
        QVERIFY(r.click(QStringLiteral("next")));
        const std::optional<SentMessage> moved = r.waitFor(QStringLiteral("relocated"), from);
        QVERIFY(moved);
        QCOMPARE(moved->object().value(u"location").toString(), QStringLiteral("2"));
        QCOMPARE(moved->object().value(u"location_percent").toDouble(), 66.7);
        // The text of page 2 has to be in place before the selection script runs, since that
        // script takes the first span starting with "Page", whatever its number.
        QVERIFY(r.waitUntil(QStringLiteral("document.getElementById('text').textContent.indexOf('Page 2') >= 0")));

        QVERIFY(r.h.run(QLatin1String(kSelectInTextLayer)).toBool());
        QVERIFY(r.waitUntil(QLatin1String(kSelectionMenuOpen)));
        from = r.count();
        QVERIFY(r.click(QStringLiteral("highlight")));
        const std::optional<SentMessage> highlight = r.waitFor(QStringLiteral("insertHighlight"), from);
        QVERIFY(highlight);
        const QJsonObject marked = highlight->object();
        // The page number is fixed but the character offsets are left open, so the test does not
        // depend on how the text of the page is split into runs. On failure the CFI received is
        // printed.
        QVERIFY2(QRegularExpression(QStringLiteral("^page:2;chars:\\d+-\\d+$"))
                     .match(marked.value(u"cfi").toString())
                     .hasMatch(),
                 qPrintable(marked.value(u"cfi").toString()));
        QCOMPARE(marked.value(u"text").toString(), QStringLiteral("Page 2"));
        QCOMPARE(marked.value(u"color").toString(), QStringLiteral("yellow"));
        QCOMPARE(marked.value(u"delete_yn").toString(), QStringLiteral("N"));
        QVERIFY(recent(marked));
        QVERIFY(r.waitUntil(QStringLiteral("document.querySelectorAll('#marks div').length > 0")));

        from = r.count();
        QVERIFY(r.click(QStringLiteral("bookmark")));
        const std::optional<SentMessage> bookmark = r.waitFor(QStringLiteral("insertBookmark"), from);
        QVERIFY(bookmark);
        const QJsonObject page = bookmark->object();
        QCOMPARE(page.value(u"positionbook").toString(), QStringLiteral("2"));
        // The same page appears in two forms: positionbook is the text "2", counted from one, and
        // chapterindex is the number 1, counted from zero.
        QCOMPARE(page.value(u"chapterindex").toInt(-1), 1);
        QVERIFY(page.value(u"description").toString().startsWith(QStringLiteral("Page 2")));
        QCOMPARE(page.value(u"delete_yn").toString(), QStringLiteral("N"));
        QVERIFY(page.value(u"device_date").isDouble());
        // Parsing gives an invalid date when the text departs from the pattern, so this checks
        // both the layout and that it names a real date and time.
        QVERIFY(QDateTime::fromString(page.value(u"createddate").toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid());
        r.screenshot(QStringLiteral("pdf"));

        // A second press takes the bookmark away again.
        from = r.count();
        QVERIFY(r.click(QStringLiteral("bookmark")));
        const std::optional<SentMessage> removed = r.waitFor(QStringLiteral("removeBookmark"), from);
        QVERIFY(removed);
        QCOMPARE(removed->object().value(u"positionbook").toString(), QStringLiteral("2"));
        QCOMPARE(removed->object().value(u"delete_yn").toString(), QStringLiteral("Y"));

        // Without an answer to its prompts the bridge asks by web message, one request at a time,
        // each reply matched to its own request.
        r.h.run(QStringLiteral("window.prompt = function () { return null; };"
                               "Promise.all(['getBookData', 'getPath', 'getHistory'].map(TindralBridge.request))"
                               ".then(function (replies) { window.__replies = replies; });"));
        // The replies are set only after all three requests have resolved, so a single unanswered
        // one makes this wait time out.
        QVERIFY(r.waitUntil(QStringLiteral("Array.isArray(window.__replies)")));
        // Promise.all keeps the order of the requests, not of the answers: index 0 is the book
        // data, 1 the path and 2 the history.
        QCOMPARE(r.h.run(QStringLiteral("window.__replies[0].localPort")).toInt(), r.h.server->port(PortKey::local));
        // Connected, the window holds the service's reading history.
        QCOMPARE(r.h.run(QStringLiteral("window.__replies[1] === '' && Array.isArray(window.__replies[2].history)"))
                     .toBool(),
                 true);
        // The count covers the whole run, so one also means that the opening, when prompts were
        // still answered, sent no such web message.
        QCOMPARE(r.names().count(QStringLiteral("getBookData")), 1);
        QCOMPARE(r.names().count(QStringLiteral("getHistory")), 1);
    }

    void pdfKoreanTextWithoutEmbeddedFont()
    {
        ReaderRun r;
        // The book is saved with the comics type while its file is a PDF in the PDF folder, so
        // this also covers that type opening in a reader with a text layer.
        r.h.saveBook(QStringLiteral("P1"), FileTypeCode::comics);
        writeFile(r.h.appDir.path() + QStringLiteral("/books/pdf/P1.pdf"), koreanPdfWithoutEmbeddedFont());
        awaitTask(r.h.viewers->openBookViewer(QStringLiteral("P1"), QString(), r.h.host));
        QVERIFY2(r.waitFor(QStringLiteral("ready")), qPrintable(r.names().join(u',')));
        // Runs of whitespace are folded to one space first, because the text layer may break the
        // phrase across lines or spans.
        QVERIFY(r.waitUntil(QStringLiteral(
            "document.getElementById('text').textContent.replace(/\\s+/g, ' ').indexOf('한국어 문서') >= 0")));
        QVERIFY(!r.names().contains(QStringLiteral("viewer.error")));
        r.screenshot(QStringLiteral("pdf-korean"));
    }
};

QTEST_MAIN(tst_readers_text)

#include "tst_readers_text.moc"
