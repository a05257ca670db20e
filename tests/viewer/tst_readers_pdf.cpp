// The PDF reader as the build assembles it, in real viewer windows with the client's handlers
// wired: each layout opens from the book data and pages by keys and the wheel with the stored
// position following; a long book in the scrolling column draws only the pages near the view;
// highlights are edited through their menu and list in every layout; the book's web links go to
// the member's browser while its other links stay inert; a chosen layout comes back at the next
// opening; the last page offers the next volume, which the owner opens.

#include "readers/pdf_books.h"
#include "readers/reader_run.h"
#include "recording_owner.h"
#include "support/recording_launcher.h"
#include "viewer/listener/viewer_web_view_listener_util.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kCanvases = "document.querySelectorAll('.page canvas').length";
constexpr auto kPressedLayout
    = "(function () { var b = document.querySelector('#layout-panel button[aria-pressed=\"true\"]');"
      " return b ? b.id : ''; })()";

// A run of the built PDF reader with the listener wired as the client wires it and a recording
// browser opener; a failing case lists the messages the page sent.
struct PdfRun : ReaderRun
{
    RecordingLauncher launcher;

    PdfRun()
    {
        h.container.registerRef<platform::UrlLauncher>(launcher);
        installReaderPageListener(*h.viewers, h.container);
    }
    ~PdfRun()
    {
        if (QTest::currentTestFailed())
            qInfo() << names();
    }

    [[nodiscard]] QString bookPath() const { return h.appDir.path() + u"/books/pdf/P1.pdf"_s; }

    void saveBook(const QString &direction = QString())
    {
        BookModel book = h.saveBook(u"P1"_s, FileTypeCode::pdf);
        if (!direction.isEmpty()) {
            book.pageDirection = direction;
            h.db().saveBook(book);
        }
    }

    bool open(std::shared_ptr<OpenBookHost> owner = {})
    {
        const qsizetype from = count();
        awaitTask(h.viewers->openBookViewer(u"P1"_s, QString(), owner ? owner : h.host));
        return waitFor(u"ready"_s, from).has_value();
    }

    [[nodiscard]] QQuickWindow *native() const
    {
        ViewerWindow *window = h.viewers->window();
        return window ? window->window() : nullptr;
    }

    // The centre of what the script names ([x, y] in the page), as a window point.
    std::optional<QPoint> pointOf(const QString &script)
    {
        const QVariantList point = h.run(script).toList();
        if (point.size() != 2)
            return std::nullopt;
        return QPoint(qRound(point.at(0).toDouble()), qRound(point.at(1).toDouble()));
    }

    bool clickAt(const QString &script)
    {
        const std::optional<QPoint> at = pointOf(script);
        if (!at || !native())
            return false;
        QTest::mouseMove(native(), *at);
        QTest::mouseClick(native(), Qt::LeftButton, Qt::NoModifier, *at);
        return true;
    }

    // A click on the backdrop beside the pages gives the page the keyboard.
    bool focusPage() { return clickAt(u"[4, 4]"_s); }

    // One wheel notch over the middle of the content, downwards when `down`.
    void wheel(bool down)
    {
        const std::optional<QPoint> at = pointOf(u"(function () { var r = document.getElementById('content')"
                                                 ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                                 " r.top + r.height / 2]; })()"_s);
        QVERIFY(at && native());
        QWheelEvent event(QPointF(*at), native()->mapToGlobal(QPointF(*at)), QPoint(), QPoint(0, down ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(native(), &event);
    }

    // The next "relocated" after `from`, and the stored position once it follows.
    QString relocatedAfter(qsizetype from)
    {
        const std::optional<SentMessage> moved = waitFor(u"relocated"_s, from);
        return moved ? moved->object().value(u"location"_s).toString() : QString();
    }

    bool storedAt(const QString &location)
    {
        return QTest::qWaitFor(
            [&] { return h.db().getHistory(u"P1"_s).value_or(History{}).location.value_or(QString()) == location; },
            kReaderTimeoutMs);
    }

    [[nodiscard]] int number(const QString &script) { return h.run(script).toInt(); }
};

QString pageSelector(int page, const QString &inner = QString())
{
    return u".page[data-page=\"%1\"] %2"_s.arg(page).arg(inner);
}

// Selects `length` characters from the start of the first text run of that page that starts
// with `prefix`.
QString selectOnPage(int page, const QString &prefix, int length)
{
    return uR"JS((function () {
  var spans = Array.prototype.filter.call(document.querySelectorAll('%1'),
    function (s) { return s.firstChild && s.firstChild.nodeType === 3 && s.textContent.indexOf('%2') === 0; });
  if (!spans.length) return false;
  var range = document.createRange();
  range.setStart(spans[0].firstChild, 0);
  range.setEnd(spans[0].firstChild, %3);
  document.getSelection().removeAllRanges();
  document.getSelection().addRange(range);
  return true;
})())JS"_s.arg(pageSelector(page, u".textLayer span"_s), prefix)
        .arg(length);
}

QString centreOf(const QString &selector)
{
    return uR"JS((function () { var e = document.querySelector('%1'); if (!e) return null;
  var r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })())JS"_s.arg(selector);
}

QString visible(const QString &id)
{
    return u"(function () { var e = document.getElementById('%1'); return !!e && !e.hidden"
           " && e.getBoundingClientRect().height > 0; })()"_s.arg(id);
}

std::optional<Highlight> highlightAt(PdfRun &r, const QString &cfi)
{
    for (const Highlight &highlight : r.h.db().getHighlights(u"P1"_s)) {
        if (highlight.location == cfi)
            return highlight;
    }
    return std::nullopt;
}

bool trackedOnService(PdfRun &r, const QByteArray &type, const QByteArray &value = {})
{
    for (const RecordedRequest &request : r.h.service.requests(FakeHost::userAct, u"/"_s)) {
        if (request.body.contains("\"" + type + "\"")
            && (value.isEmpty() || request.body.contains("\"" + value + "\"")))
            return true;
    }
    return false;
}

} // namespace

class tst_readers_pdf : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // The book's page direction picks the layout when none is stored; a stored one wins.
    void layoutsPageByKeyAndWheel_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("forwardKey");
        QTest::addColumn<QString>("afterKey");
        QTest::addColumn<QString>("afterWheel");
        QTest::addRow("one page by default")
            << QString() << QString() << u"layout-page"_s << 1 << int(Qt::Key_Right) << u"2"_s << u"3"_s;
        QTest::addRow("spread for left to right")
            << u"L"_s << QString() << u"layout-spread"_s << 2 << int(Qt::Key_Right) << u"3"_s << u"5"_s;
        QTest::addRow("reverse spread for right to left")
            << u"R"_s << QString() << u"layout-spread-reverse"_s << 2 << int(Qt::Key_Left) << u"3"_s << u"5"_s;
        QTest::addRow("column for scrolling books")
            << u"S"_s << QString() << u"layout-scroll"_s << 10 << int(Qt::Key_Right) << u"2"_s << QString();
        QTest::addRow("stored layout over the direction")
            << u"S"_s << uR"({"pdf": {"flow": "PER_SPREAD"}})"_s << u"layout-spread"_s << 2 << int(Qt::Key_Right)
            << u"3"_s << u"5"_s;
    }
    void layoutsPageByKeyAndWheel()
    {
        QFETCH(QString, direction);
        QFETCH(QString, stored);
        QFETCH(QString, layout);
        QFETCH(int, shown);
        QFETCH(int, forwardKey);
        QFETCH(QString, afterKey);
        QFETCH(QString, afterWheel);
        PdfRun r;
        r.saveBook(direction);
        if (!stored.isEmpty())
            r.h.prefs->setPdfViewerSetting(stored);
        writeLongBook(r.bookPath(), 10);
        QVERIFY(r.open());
        QCOMPARE(r.relocatedAfter(0), u"1"_s);
        QCOMPARE(r.h.run(QLatin1String(kPressedLayout)).toString(), layout);
        QCOMPARE(r.number(u"document.querySelectorAll('.stage .page').length"_s), shown);
        QVERIFY(r.waitUntil(u"document.getElementById('text').textContent.indexOf('%1') >= 0"_s.arg(longBookLine(1))));
        if (layout == u"layout-spread-reverse"_s) {
            // Right to left: the first page stands on the right.
            QVERIFY(r.h.run(u"document.querySelector('%1').getBoundingClientRect().left >"
                            " document.querySelector('%2').getBoundingClientRect().left"_s.arg(pageSelector(1),
                                                                                               pageSelector(2)))
                        .toBool());
        }
        r.screenshot(u"pdf_"_s + layout.mid(u"layout-"_s.size()));

        // The reading direction's forward arrow.
        QVERIFY(r.focusPage());
        qsizetype from = r.count();
        QTest::keyClick(r.native(), Qt::Key(forwardKey));
        QCOMPARE(r.relocatedAfter(from), afterKey);
        QVERIFY(r.storedAt(afterKey));

        if (!afterWheel.isEmpty()) {
            // One page (or spread) per wheel gesture.
            from = r.count();
            r.wheel(true);
            QCOMPARE(r.relocatedAfter(from), afterWheel);
            QVERIFY(r.storedAt(afterWheel));
            from = r.count();
            QTest::keyClick(r.native(), Qt::Key_PageUp);
            QCOMPARE(r.relocatedAfter(from), afterKey);
            QVERIFY(r.storedAt(afterKey));
            return;
        }
        // The column scrolls: Page Down by a screenful, the wheel natively; the page at the top is
        // the position.
        const int top = r.number(u"document.getElementById('content').scrollTop"_s);
        const int screen = r.number(u"document.getElementById('content').clientHeight"_s);
        QTest::keyClick(r.native(), Qt::Key_PageDown);
        QVERIFY(r.waitUntil(u"document.getElementById('content').scrollTop >= %1"_s.arg(top + screen * 8 / 10)));
        const int paged = r.number(u"document.getElementById('content').scrollTop"_s);
        r.wheel(true);
        QVERIFY(r.waitUntil(u"document.getElementById('content').scrollTop > %1"_s.arg(paged)));
        from = r.count();
        r.h.run(u"document.getElementById('content').scrollTop = document.querySelector('%1').offsetTop + 40"_s.arg(
            pageSelector(4)));
        QCOMPARE(r.relocatedAfter(from), u"4"_s);
        QVERIFY(r.storedAt(u"4"_s));
    }

    // Three hundred A4 pages in the column: placeholders give the whole length at once, only the
    // pages near the view hold canvases, and a scroll far down reports and draws its page.
    void longBookDrawsOnlyNearPages()
    {
        PdfRun r;
        r.saveBook(u"S"_s);
        writeLongBook(r.bookPath());
        QVERIFY(r.open());
        QCOMPARE(r.h.run(QLatin1String(kPressedLayout)).toString(), u"layout-scroll"_s);
        QCOMPARE(r.number(u"document.querySelectorAll('.stage .page').length"_s), kLongBookPages);
        const int pageHeight = r.number(u"document.querySelector('%1').offsetHeight"_s.arg(pageSelector(1)));
        QVERIFY(r.number(u"document.getElementById('content').scrollHeight"_s) >= pageHeight * kLongBookPages);
        QVERIFY(r.waitUntil(u"!!document.querySelector('%1')"_s.arg(pageSelector(1, u"canvas"_s))));
        const int nearCount = r.number(QLatin1String(kCanvases));
        QVERIFY2(nearCount >= 1 && nearCount <= 4, qPrintable(QString::number(nearCount)));

        const qsizetype from = r.count();
        r.h.run(u"document.getElementById('content').scrollTop = document.querySelector('%1').offsetTop"_s.arg(
            pageSelector(250)));
        QCOMPARE(r.relocatedAfter(from), u"250"_s);
        const std::optional<SentMessage> moved = r.waitFor(u"relocated"_s, from);
        QCOMPARE(moved->object().value(u"location_percent"_s).toDouble(), 83.3);
        QVERIFY(r.storedAt(u"250"_s));
        QVERIFY(r.waitUntil(u"document.querySelector('%1').textContent.indexOf('%2') >= 0"_s.arg(
            pageSelector(250, u".textLayer"_s), longBookLine(250))));
        QVERIFY(r.waitUntil(u"!document.querySelector('%1')"_s.arg(pageSelector(1, u"canvas"_s))));
        const int farCount = r.number(QLatin1String(kCanvases));
        QVERIFY2(farCount >= 1 && farCount <= 4, qPrintable(QString::number(farCount)));
        QCOMPARE(r.h.run(u"document.getElementById('status').textContent"_s).toString(), u"250 / 300"_s);
        QVERIFY(!r.names().contains(u"viewer.error"_s));
        r.screenshot(u"pdf_long"_s);
    }

    // A Korean A4 page with no embedded font subset trouble: its text reaches the text layer.
    void koreanA4Page()
    {
        PdfRun r;
        r.saveBook();
        writeKoreanA4Page(r.bookPath());
        QVERIFY(r.open());
        for (const QString &line : kKoreanPageLines) {
            QVERIFY2(r.waitUntil(
                         u"document.getElementById('text').textContent.replace(/\\s+/g, ' ').indexOf('%1') >= 0"_s.arg(
                             line)),
                     qPrintable(line));
        }
        r.screenshot(u"pdf_korean_a4"_s);
    }

    // Highlights keep their form in each layout and are edited through their menu and list; the
    // rows the client stores follow each edit.
    void highlightEdits_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("bookmarked");
        QTest::addRow("one page") << u"PER_PAGE"_s << u"2"_s;
        QTest::addRow("spread") << u"PER_SPREAD"_s << u"1"_s;
        QTest::addRow("column") << u"CONTINUOUS"_s << u"2"_s;
    }
    void highlightEdits()
    {
        QFETCH(QString, flow);
        QFETCH(QString, bookmarked);
        PdfRun r;
        r.saveBook();
        r.h.prefs->setPdfViewerSetting(uR"({"pdf": {"flow": "%1"}})"_s.arg(flow));
        writeThreePagePdf(r.bookPath());
        History history;
        history.bookId = u"P1"_s;
        history.memSeq = 99;
        history.location = u"2"_s;
        history.updatedAt = 1700000000;
        r.h.db().saveHistory(u"P1"_s, history);
        QVERIFY(r.open());
        QVERIFY(r.waitUntil(u"!!document.querySelector('%1')"_s.arg(pageSelector(2, u".textLayer span"_s))));

        // A selection on page 2 becomes a highlight of page 2.
        const auto highlight = [&r](const QString &prefix, int length) {
            const qsizetype before = r.count();
            if (!r.h.run(selectOnPage(2, prefix, length)).toBool()
                || !r.waitUntil(QLatin1String(kSelectionMenuOpen))
                || !r.click(u"highlight"_s))
                return QString();
            const std::optional<SentMessage> inserted = r.waitFor(u"insertHighlight"_s, before);
            return inserted ? inserted->object().value(u"cfi"_s).toString() : QString();
        };
        const QString cfi = u"page:2;chars:0-6"_s;
        QCOMPARE(highlight(u"Page 2"_s, 6), cfi);
        QTRY_VERIFY_WITH_TIMEOUT(highlightAt(r, cfi).has_value(), kReaderTimeoutMs);
        QCOMPARE(highlightAt(r, cfi)->preview, std::optional<QString>(u"Page 2"_s));
        QCOMPARE(highlightAt(r, cfi)->color, std::optional<QString>(u"yellow"_s));

        // A click on the drawn highlight opens its menu: colour, then memo.
        const QString mark = pageSelector(2, u".marks div"_s);
        QVERIFY(r.waitUntil(u"!!document.querySelector('%1')"_s.arg(mark)));
        QVERIFY(r.clickAt(centreOf(mark)));
        QVERIFY(r.waitUntil(visible(u"annotation-menu"_s)));
        QVERIFY(r.click(u"annotation-color-green"_s));
        QTRY_COMPARE_WITH_TIMEOUT(highlightAt(r, cfi).value_or(Highlight{}).color, std::optional<QString>(u"green"_s),
                                  kReaderTimeoutMs);
        QVERIFY(r.waitUntil(u"document.querySelector('%1').getAttribute('data-color') === 'green'"_s.arg(mark)));
        r.h.run(u"document.getElementById('annotation-memo').value = '<b>메모</b>'"_s);
        QVERIFY(r.click(u"annotation-memo-save"_s));
        QTRY_COMPARE_WITH_TIMEOUT(highlightAt(r, cfi).value_or(Highlight{}).memo,
                                  std::optional<QString>(u"<b>메모</b>"_s), kReaderTimeoutMs);
        QCOMPARE(highlightAt(r, cfi)->isPushed, std::optional<bool>(false));
        QCOMPARE(highlightAt(r, cfi)->color, std::optional<QString>(u"green"_s));
        r.screenshot(u"pdf_highlight_menu_"_s + flow.toLower());

        // Delete from the menu.
        qsizetype from = r.count();
        QVERIFY(r.click(u"annotation-remove"_s));
        const std::optional<SentMessage> removed = r.waitFor(u"removeHighlight"_s, from);
        QVERIFY(removed);
        QCOMPARE(removed->object().value(u"cfi"_s).toString(), cfi);
        QCOMPARE(removed->object().value(u"delete_yn"_s).toString(), u"Y"_s);
        QTRY_COMPARE_WITH_TIMEOUT(highlightAt(r, cfi).value_or(Highlight{}).deleteYn, std::optional<bool>(true),
                                  kReaderTimeoutMs);
        QVERIFY(r.waitUntil(u"!document.querySelector('%1')"_s.arg(mark)));

        // Two more, then all of them from the list.
        QVERIFY(highlight(u"Second"_s, 6).startsWith(u"page:2;chars:"_s));
        QCOMPARE(highlight(u"Page 2"_s, 4), u"page:2;chars:0-4"_s);
        QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getHighlights(u"P1"_s).size(), 3, kReaderTimeoutMs);
        QVERIFY(r.click(u"highlight-list"_s));
        QVERIFY(r.waitUntil(u"document.querySelectorAll('#highlight-items button').length === 2"_s));
        QVERIFY(r.click(u"highlight-remove-all"_s));
        QVERIFY(r.waitUntil(visible(u"highlight-remove-all-confirm"_s)));
        from = r.count();
        QVERIFY(r.click(u"highlight-remove-all-confirm"_s));
        QVERIFY(r.waitFor(u"removeAllHighlight"_s, from));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&r] {
                const QList<Highlight> rows = r.h.db().getHighlights(u"P1"_s);
                return std::all_of(rows.cbegin(), rows.cend(),
                                   [](const Highlight &row) { return row.deleteYn == std::optional<bool>(true); });
            }(),
            kReaderTimeoutMs);
        QVERIFY(r.waitUntil(u"document.querySelectorAll('.marks div').length === 0"_s));

        // The bookmark goes to the page at the position (the first page of a spread).
        from = r.count();
        QVERIFY(r.click(u"bookmark"_s));
        const std::optional<SentMessage> bookmark = r.waitFor(u"insertBookmark"_s, from);
        QVERIFY(bookmark);
        QCOMPARE(bookmark->object().value(u"positionbook"_s).toString(), bookmarked);
        QVERIFY(
            r.waitFor(u"ma"_s, from, [](const QJsonObject &body) { return body.value(u"key"_s) == u"bookmark"_s; }));
        QTRY_COMPARE_WITH_TIMEOUT(r.h.db().getPdfBookmarks(u"P1"_s).size(), 1, kReaderTimeoutMs);
        QCOMPARE(r.h.db().getPdfBookmarks(u"P1"_s).first().positionbook, std::optional<QString>(bookmarked));
        QVERIFY(!r.names().contains(u"viewer.error"_s));
    }

    // Only the web link of the page becomes a link; a click on it opens the member's browser
    // and leaves the reader where it was.
    void webLinkOpensTheBrowser()
    {
        PdfRun r;
        r.saveBook();
        writeFile(r.bookPath(), linkedPdf());
        QVERIFY(r.open());
        const QUrl page = r.h.viewers->window()->currentUrl();
        QVERIFY(r.waitUntil(u"document.querySelectorAll('.links a').length > 0"_s));
        QCOMPARE(r.number(u"document.querySelectorAll('.links a').length"_s), 1);
        QCOMPARE(r.h.run(u"document.querySelector('.links a').href"_s).toString(), QString::fromLatin1(kLinkAddress));

        const qsizetype from = r.count();
        QVERIFY(r.clickAt(centreOf(u".links a"_s)));
        const std::optional<SentMessage> link = r.waitFor(u"externalLink"_s, from);
        QVERIFY(link);
        QCOMPARE(link->body.toString(), QString::fromLatin1(kLinkAddress));
        QTRY_COMPARE_WITH_TIMEOUT(r.launcher.opened.size(), 1, kReaderTimeoutMs);
        QCOMPARE(r.launcher.opened.first(), QUrl(u"https://example.com/guide?a=1%26b=2%23part"_s));
        // The other lines are plain text: clicks there send nothing.
        QVERIFY(r.clickAt(
            uR"JS((function () { var s = Array.prototype.filter.call(document.querySelectorAll('.textLayer span'),
          function (e) { return e.textContent.indexOf('Script') === 0; })[0];
          if (!s) return null; var b = s.getBoundingClientRect(); return [b.left + 10, b.top + b.height / 2]; })())JS"_s));
        // Anything the page sent for that click came before the bookmark's message.
        QVERIFY(r.click(u"bookmark"_s));
        QVERIFY(r.waitFor(u"insertBookmark"_s, from));
        QCOMPARE(r.names().count(u"externalLink"_s), 1);
        QCOMPARE(r.h.viewers->window()->currentUrl(), page);
    }

    // The layout chosen in the reader is stored by the client and the next opening starts in it.
    void chosenLayoutComesBack()
    {
        PdfRun r;
        r.saveBook();
        writeLongBook(r.bookPath(), 5);
        QVERIFY(r.open());
        QCOMPARE(r.h.run(QLatin1String(kPressedLayout)).toString(), u"layout-page"_s);
        qsizetype from = r.count();
        QVERIFY(r.click(u"next"_s));
        QCOMPARE(r.relocatedAfter(from), u"2"_s);

        from = r.count();
        QVERIFY(r.click(u"view-setting"_s));
        QVERIFY(r.waitUntil(visible(u"layout-panel"_s)));
        QVERIFY(
            r.waitFor(u"ma"_s, from, [](const QJsonObject &b) { return b.value(u"key"_s) == u"viewer_setting"_s; }));
        QVERIFY(r.click(u"layout-scroll"_s));
        const std::optional<SentMessage> chosen = r.waitFor(u"viewSettings"_s, from);
        QVERIFY(chosen);
        QCOMPARE(chosen->object().value(u"pdf"_s).toObject().value(u"flow"_s).toString(), u"CONTINUOUS"_s);
        QVERIFY(r.waitFor(u"ma"_s, from, [](const QJsonObject &b) {
            return b.value(u"key"_s) == u"paging"_s && b.value(u"value"_s) == u"scroll"_s;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(r.h.prefs->getPdfViewerSetting().value_or(QString()).contains(u"CONTINUOUS"_s),
                                 kReaderTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(trackedOnService(r, "paging", "scroll"), kReaderTimeoutMs);
        // The column shows every page and keeps the page that was read.
        QVERIFY(r.waitUntil(u"document.querySelectorAll('.stage.column .page').length === 5"_s));
        QCOMPARE(r.h.run(u"document.getElementById('page').getAttribute('data-page')"_s).toString(), u"2"_s);
        QCOMPARE(r.h.run(QLatin1String(kPressedLayout)).toString(), u"layout-scroll"_s);
        QVERIFY(!r.h.run(visible(u"layout-panel"_s)).toBool());

        awaitTask(r.h.viewers->closeViewer());
        QVERIFY(r.open());
        QCOMPARE(r.h.run(QLatin1String(kPressedLayout)).toString(), u"layout-scroll"_s);
        QCOMPARE(r.number(u"document.querySelectorAll('.stage.column .page').length"_s), 5);
    }

    // At the last page the end bar offers the next volume of the book data; its button sends it
    // and the owner opens that book after the viewer closes.
    void nextVolumeFromTheLastPage()
    {
        PdfRun r;
        r.saveBook();
        writeThreePagePdf(r.bookPath());
        const QJsonObject after{{u"book_seq"_s, u"B2"_s}, {u"book_id"_s, u"B2"_s},
                                {u"order_num"_s, 2},      {u"book_name"_s, u"<i>다음 권</i>"_s},
                                {u"author"_s, u"저자"_s}, {u"type"_s, u"pdf"_s}};
        r.h.service.on(FakeHost::apis, "GET", u"/v3/viewer/next/P1/"_s,
                       FakeReply::json(QJsonObject{{u"data"_s, QJsonObject{{u"after_book"_s, after}}}}));
        auto owner = std::make_shared<RecordingOwner>(r.h);
        QVERIFY(r.open(owner));
        QVERIFY(!r.h.run(visible(u"end-bar"_s)).toBool());

        QVERIFY(r.focusPage());
        for (const QString &page : {u"2"_s, u"3"_s}) {
            const qsizetype from = r.count();
            QTest::keyClick(r.native(), Qt::Key_Space);
            QCOMPARE(r.relocatedAfter(from), page);
        }
        QVERIFY(r.waitUntil(visible(u"end-bar"_s)));
        QCOMPARE(r.h.run(u"document.getElementById('end-text').textContent"_s).toString(), u"<i>다음 권</i>"_s);
        r.screenshot(u"pdf_next_volume"_s);

        const qsizetype from = r.count();
        QVERIFY(r.click(u"end-action"_s));
        const std::optional<SentMessage> next = r.waitFor(u"nextSeries"_s, from);
        QVERIFY(next);
        QCOMPARE(next->object().value(u"book_id"_s).toString(), u"B2"_s);
        QCOMPARE(next->object().value(u"book_name"_s).toString(), u"<i>다음 권</i>"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!r.h.viewers->window(), kReaderTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(owner->calls, QStringList{u"openBookBySeq B2"_s}, kReaderTimeoutMs);
    }
};

QTEST_MAIN(tst_readers_pdf)

#include "tst_readers_pdf.moc"
