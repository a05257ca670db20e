// The sync end to end with the built EPUB reader in a real viewer window: a member highlights and
// pages forward, the close pushes the rows to the service, the next opening draws them again at
// the stored position, and a device that has none of them gets them back from the service.

#include "readers/reader_books.h"
#include "readers/reader_run.h"
#include "viewer/listener/viewer_web_view_listener_util.h"

#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

// One test takes a single book through three openings in the same harness and judges each by what
// the page reports, what the local tables hold and what the service side has received. The
// position and the highlight's location taken in the first opening are the expected values of the
// later two, so the order of the blocks matters. The two helpers use raw SQL, to read the push
// flag and to empty the tables between openings.
constexpr auto kDrawnHighlights = "document.querySelectorAll('#content g.tindral-highlight').length";

// Gives the first column of the first row as text, so numbers and strings compare the same way: an
// is_pushed of 0 becomes "0". An empty result and a value that is neither integer nor text give
// different strings, which a failed comparison then prints. The queries below name no row, so they
// rely on the table holding just one.
QString value(ReaderRun &r, const QString &query)
{
    auto select = r.h.db().database().connection().prepare(query);
    if (!select->step())
        return u"(no row)"_s;
    const sqlite::Value value = select->value(0);
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return u"NULL"_s;
}

void execute(ReaderRun &r, const QString &statement) { r.h.db().database().connection().prepare(statement)->step(); }

} // namespace

class tst_viewer_sync_reader : public QObject
{
    Q_OBJECT
public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void epubAnnotationsTravelThroughTheService()
    {
        ReaderRun r;
        installReaderPageListener(*r.h.viewers, r.h.container);
        r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        writeEpub(r.booksFolder(u"epub"_s, u"B1"_s));

        // Page forward, highlight there, close.
        awaitTask(r.h.viewers->openBookViewer(u"B1"_s, QString(), r.h.host));
        QVERIFY2(r.waitFor(u"ready"_s), qPrintable(r.names().join(u',')));
        QVERIFY(r.waitFor(u"relocated"_s));
        // Counted before the click, so that the relocated message of the first page, which has
        // already arrived, is not taken for the one the page turn causes.
        qsizetype from = r.count();
        QVERIFY(r.click(u"next"_s));
        const std::optional<SentMessage> moved = r.waitFor(u"relocated"_s, from);
        QVERIFY(moved);
        const QString position = moved->object().value(u"location").toString();
        // A missing row or an unset location reads as an empty string, so the polling can go on
        // until the position has been written.
        QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getHistory(u"B1"_s).value_or(History{}).location.value_or(QString()),
                                  position, kReaderTimeoutMs);
        // The chapter lives in an iframe; its text has to be there before the selection script can
        // select any of it.
        QVERIFY(r.waitUntil(u"(function () { var f = document.querySelector('#content iframe');"
                            " return !!f && f.contentDocument.body.textContent.indexOf('English') >= 0; })()"_s));
        QVERIFY(r.h.run(QLatin1String(kSelectInChapter)).toBool());
        QVERIFY(r.waitUntil(QLatin1String(kSelectionMenuOpen)));
        QVERIFY(r.click(u"highlight"_s));
        QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getHighlights(u"B1"_s).size(), 1, kReaderTimeoutMs);
        const QString highlightCfi = *r.h.db().getHighlights(u"B1"_s).first().location;
        // The flag is 0 here and 1 after the close, which ties the push to closing the viewer.
        QCOMPARE(value(r, u"SELECT is_pushed FROM highlight_drift"_s), u"0"_s);
        QVERIFY(r.waitUntil(QLatin1String(kDrawnHighlights) + u" === 1"_s));
        awaitTask(r.h.viewers->closeViewer());

        QCOMPARE(value(r, u"SELECT is_pushed FROM highlight_drift"_s), u"1"_s);
        const QJsonArray atService = r.h.sync.highlights(u"B1"_s);
        QCOMPARE(atService.size(), 1);
        QCOMPARE(atService.first().toObject().value(u"location"_s).toString(), highlightCfi);
        QCOMPARE(atService.first().toObject().value(u"color"_s).toString(), u"yellow"_s);
        QCOMPARE(r.h.sync.history(u"B1"_s)->value(u"location"_s).toString(), position);

        // Reopened: the highlight is drawn and the page opens where the member left it.
        from = r.count();
        awaitTask(r.h.viewers->openBookViewer(u"B1"_s, QString(), r.h.host));
        const std::optional<SentMessage> reopened = r.waitFor(u"relocated"_s, from);
        QVERIFY(reopened);
        QCOMPARE(reopened->object().value(u"location").toString(), position);
        QVERIFY(r.waitUntil(QLatin1String(kDrawnHighlights) + u" === 1"_s));
        awaitTask(r.h.viewers->closeViewer());

        // Another device: no local rows and no sync marker; the service has them all.
        execute(r, u"DELETE FROM highlight_drift"_s);
        execute(r, u"DELETE FROM history_drift"_s);
        execute(r, u"DELETE FROM viewer_drift"_s);
        from = r.count();
        awaitTask(r.h.viewers->openBookViewer(u"B1"_s, QString(), r.h.host));
        const std::optional<SentMessage> restored = r.waitFor(u"relocated"_s, from);
        QVERIFY(restored);
        QCOMPARE(restored->object().value(u"location").toString(), position);
        QVERIFY(r.waitUntil(QLatin1String(kDrawnHighlights) + u" === 1"_s));
        // The row was deleted above, so a flag of 1 shows that a highlight fetched from the
        // service is stored as already pushed.
        QCOMPARE(value(r, u"SELECT is_pushed FROM highlight_drift"_s), u"1"_s);
        QCOMPARE(value(r, u"SELECT location FROM highlight_drift"_s), highlightCfi);
    }
};

QTEST_MAIN(tst_viewer_sync_reader)
#include "tst_viewer_sync_reader.moc"
