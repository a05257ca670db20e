// The built readers and the client's handlers together: a member pages, highlights and bookmarks
// by the reader's own controls, and the rows the client stores are the page's position and
// annotations, stored as this client's changes (not pushed).
#include "readers/reader_books.h"
#include "readers/reader_run.h"
#include "viewer/listener/viewer_web_view_listener_util.h"

#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

// Both cases drive the page only through its buttons and a scripted selection, then read the
// database. Each builds its own ReaderRun, so a case sets up the book, file and listener it needs.
class tst_readers_rows : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application object, which is when Qt WebEngine
    // has to be initialized.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void epubBook()
    {
        ReaderRun r;
        // The listener goes in before the viewer opens, so that the first messages of the page
        // already meet the client's handlers. The row checks below depend on those handlers.
        installReaderPageListener(*r.h.viewers, r.h.container);
        r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        writeEpub(r.booksFolder(u"epub"_s, u"B1"_s));
        awaitTask(r.h.viewers->openBookViewer(u"B1"_s, QString(), r.h.host));
        QVERIFY2(r.waitFor(u"ready"_s), qPrintable(r.names().join(u',')));
        QVERIFY(r.waitFor(u"relocated"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!r.h.overlays.shown, kReaderTimeoutMs);

        // The count is taken before the click, so the wait below cannot be met by the "relocated"
        // that the opening sent.
        qsizetype from = r.count();
        QVERIFY(r.click(u"next"_s));
        const std::optional<SentMessage> moved = r.waitFor(u"relocated"_s, from);
        QVERIFY(moved);
        const QString cfi = moved->object().value(u"location").toString();
        // The row is written some time after the message, so it is polled. A row or location not
        // there yet reads as an empty string and the wait goes on.
        QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getHistory(u"B1"_s).value_or(History{}).location.value_or(QString()), cfi,
                                  kReaderTimeoutMs);
        const History history = *r.h.db().getHistory(u"B1"_s);
        // A row without a percent becomes -1, which differs from the percent the page sent, so a
        // missing value fails here.
        QCOMPARE(history.locationPercent.value_or(-1), moved->object().value(u"location_percent").toDouble());
        QCOMPARE(history.memSeq, std::optional<qint64>(99));

        QVERIFY(r.h.run(QLatin1String(kSelectInChapter)).toBool());
        QVERIFY(r.waitUntil(QLatin1String(kSelectionMenuOpen)));
        QVERIFY(r.click(u"highlight"_s));
        QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getHighlights(u"B1"_s).size(), 1, kReaderTimeoutMs);
        const Highlight highlight = r.h.db().getHighlights(u"B1"_s).first();
        QVERIFY(highlight.location.value_or(QString()).startsWith(u"epubcfi("_s));
        QCOMPARE(highlight.color, std::optional<QString>(u"yellow"_s));
        // Comparing with a filled optional tells a stored false from a flag that was left unset.
        QCOMPARE(highlight.isPushed, std::optional<bool>(false));
        QCOMPARE(highlight.deleteYn, std::optional<bool>(false));

        QVERIFY(r.click(u"bookmark"_s));
        QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getBookmarks(u"B1"_s).size(), 1, kReaderTimeoutMs);
        const Bookmark bookmark = r.h.db().getBookmarks(u"B1"_s).first();
        // Selecting and highlighting turned no page, so the bookmark has to carry the same CFI as
        // the last move.
        QCOMPARE(bookmark.location, std::optional<QString>(cfi));
        QCOMPARE(bookmark.isPushed, std::optional<bool>(false));

        // Pressed again, the bookmark is removed: kept as a deletion for the service, not pushed.
        QVERIFY(r.waitUntil(u"document.getElementById('bookmark').getAttribute('aria-pressed') === 'true'"_s));
        QVERIFY(r.click(u"bookmark"_s));
        QTRY_VERIFY_WITH_TIMEOUT(r.h.db().getBookmarks(u"B1"_s).isEmpty(), kReaderTimeoutMs);
        // The normal list hides the deleted row, so it is read through the unpushed list, where
        // the row has to remain until the service learns of the deletion.
        const QList<Bookmark> unpushed = r.h.db().getUnpushedBookmarks(u"B1"_s);
        QCOMPARE(unpushed.size(), 1);
        QCOMPARE(unpushed.first().deleteYn, std::optional<bool>(true));
    }

    void pdfBook()
    {
        ReaderRun r;
        installReaderPageListener(*r.h.viewers, r.h.container);
        r.h.saveBook(u"P1"_s, FileTypeCode::pdf);
        writeThreePagePdf(r.h.appDir.path() + u"/books/pdf/P1.pdf"_s);
        awaitTask(r.h.viewers->openBookViewer(u"P1"_s, QString(), r.h.host));
        QVERIFY2(r.waitFor(u"ready"_s), qPrintable(r.names().join(u',')));
        QVERIFY(r.waitFor(u"relocated"_s));

        // Two presses lead from page 1 to pages 2 and 3. Waiting for the stored row inside the
        // loop shows that it follows each turn, not just the last.
        for (const QString &page : {u"2"_s, u"3"_s}) {
            const qsizetype from = r.count();
            QVERIFY(r.click(u"next"_s));
            QVERIFY(r.waitFor(u"relocated"_s, from));
            QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getHistory(u"P1"_s).value_or(History{}).location.value_or(QString()),
                                      page, kReaderTimeoutMs);
        }

        QVERIFY(r.click(u"bookmark"_s));
        QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getPdfBookmarks(u"P1"_s).size(), 1, kReaderTimeoutMs);
        const PdfBookmark bookmark = r.h.db().getPdfBookmarks(u"P1"_s).first();
        // The loop ended on page 3, and the row keeps the page number as text.
        QCOMPARE(bookmark.positionbook, std::optional<QString>(u"3"_s));
        QCOMPARE(bookmark.isPushed, std::optional<bool>(false));
    }
};

QTEST_MAIN(tst_readers_rows)

#include "tst_readers_rows.moc"
