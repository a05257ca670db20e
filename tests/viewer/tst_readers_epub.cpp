// The EPUB and story readers as the build assembles them, on books of the shapes real books come
// in, in real viewer windows whose messages reach the client's own handlers: keys pressed inside
// the book's frame and the wheel page, right-to-left books page the other way, the contents
// panel comes from the book's navigation, the view settings apply and come back through the
// client (an installed font among them), highlights are edited where they are drawn, the end of
// a book leads to the next volume, and a place read on another device is offered.

#include "platform/font_folders.h"
#include "platform/url_launcher.h"
#include "readers/epub_books.h"
#include "readers/reader_run.h"
#include "recording_owner.h"
#include "service/json/literal.h"
#include "storage/sqlite/sqlite_db.h"
#include "support/manual_clock.h"
#include "support/recording_launcher.h"
#include "viewer/listener/viewer_web_view_listener_util.h"
#include "viewer/reports/report_settings.h"

#include <QDateTime>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <functional>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

using Writer = std::function<void(const QString &folder)>;

Writer shapeWriter(const QString &shape)
{
    static const QHash<QString, Writer> writers{
        {u"epub2_ncx"_s, writeEpub2WithNcx},
        {u"epub3_nav"_s, writeEpub3WithNav},
        {u"fixed_layout"_s, [](const QString &f) { writeFixedLayout(f); }},
        {u"fixed_layout_rtl"_s, [](const QString &f) { writeFixedLayout(f, true); }},
        {u"styled_images"_s, writeStyledWithImages},
        {u"many_chapters"_s, writeManyChapters},
        {u"vertical_japanese"_s, writeVerticalJapanese},
    };
    return writers.value(shape);
}

constexpr auto kFrameText
    = "(function () { return Array.prototype.map.call(document.querySelectorAll('#content iframe'),"
      " function (f) { return f.contentDocument ? f.contentDocument.body.textContent : ''; })"
      ".join(' '); })()";

// A reader run whose messages reach the client's handlers, with a recording browser opener.
struct EpubRun
{
    RecordingLauncher launcher;
    ReaderRun r;

    EpubRun()
    {
        r.h.container.registerRef<platform::UrlLauncher>(launcher);
        installReaderPageListener(*r.h.viewers, r.h.container);
    }

    // Opens book B1 (or episode E1 of it) written by `write`; false when it did not say "ready".
    bool open(const Writer &write, bool episode = false, const std::shared_ptr<OpenBookHost> &owner = {})
    {
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        const std::shared_ptr<OpenBookHost> host = owner ? owner : std::shared_ptr<OpenBookHost>(r.h.host);
        const qsizetype from = r.count();
        if (episode) {
            r.h.saveEpisode(u"E1"_s, book);
            write(r.booksFolder(u"epub"_s, u"E1"_s));
            awaitTask(r.h.viewers->openEpisodeViewer(u"E1"_s, QString(), host));
        } else {
            write(r.booksFolder(u"epub"_s, u"B1"_s));
            awaitTask(r.h.viewers->openBookViewer(u"B1"_s, QString(), host));
        }
        return r.waitFor(u"ready"_s, from).has_value() && r.waitFor(u"relocated"_s, from).has_value();
    }

    [[nodiscard]] QQuickWindow *window() const
    {
        ViewerWindow *viewer = r.h.viewers->window();
        return viewer ? viewer->window() : nullptr;
    }

    // A mouse click into the book's text, which gives its frame the keyboard.
    bool clickIntoBook()
    {
        const QVariantList point
            = r.h.run(u"(function () { var c = document.getElementById('content').getBoundingClientRect();"
                      " var frames = Array.prototype.map.call(document.querySelectorAll('#content iframe'),"
                      " function (f) { var r = f.getBoundingClientRect();"
                      " return { left: Math.max(r.left, c.left), right: Math.min(r.right, c.right),"
                      " top: Math.max(r.top, c.top), bottom: Math.min(r.bottom, c.bottom) }; })"
                      " .filter(function (r) { return r.right - r.left > 20 && r.bottom - r.top > 20; });"
                      " if (!frames.length) return null; var r = frames[0];"
                      " return [r.left + (r.right - r.left) * 0.3, r.top + (r.bottom - r.top) * 0.45]; })()"_s)
                  .toList();
        if (point.size() != 2 || !window())
            return false;
        clickAt(point);
        return r.waitUntil(u"!!document.activeElement && document.activeElement.tagName === 'IFRAME'"_s);
    }

    // The position the page reports after `action`, once it differs from `before`.
    std::optional<QJsonObject> relocatedAfter(const std::function<void()> &action, const QString &before)
    {
        const qsizetype from = r.count();
        action();
        const std::optional<SentMessage> moved = r.waitFor(u"relocated"_s, from, [&before](const QJsonObject &body) {
            return body.value(u"location").toString() != before;
        });
        return moved ? std::optional(moved->object()) : std::nullopt;
    }

    void key(Qt::Key key) { QTest::keyClick(window(), key); }

    // The page's value of a script run in the first book frame: `doc` is its document.
    QVariant inFrame(const QString &body)
    {
        return r.h.run(u"(function () { var f = document.querySelector('#content iframe');"
                       " var doc = f && f.contentDocument; if (!doc) return null; "_s
                       + body + u" })()"_s);
    }

    // A real mouse click at a point of the top page.
    void clickAt(const QVariantList &point)
    {
        const QPoint at(qRound(point.value(0).toDouble()), qRound(point.value(1).toDouble()));
        QTest::mouseMove(window(), at);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Selects the first characters of a paragraph of the frame and makes it a highlight through
    // the selection menu; its "insertHighlight" body.
    std::optional<QJsonObject> highlightParagraph(int paragraph, int characters)
    {
        const bool selected = inFrame(QStringLiteral("var p = doc.querySelectorAll('p')[%1]; if (!p) return false;"
                                                     " var range = doc.createRange();"
                                                     " range.setStart(p.firstChild, 0); range.setEnd(p.firstChild, %2);"
                                                     " doc.getSelection().removeAllRanges();"
                                                     " doc.getSelection().addRange(range); return true;")
                                          .arg(paragraph)
                                          .arg(characters))
                                  .toBool();
        if (!selected || !r.waitUntil(QLatin1String(kSelectionMenuOpen)))
            return std::nullopt;
        const qsizetype from = r.count();
        r.click(u"highlight"_s);
        const std::optional<SentMessage> sent = r.waitFor(u"insertHighlight"_s, from);
        return sent ? std::optional(sent->object()) : std::nullopt;
    }

    // The middle of the drawn highlight `cfi` in the top page.
    QVariantList highlightCentre(const QString &cfi)
    {
        return r.h
            .run(QStringLiteral("(function () { var cfi = %1;"
                                " var g = Array.prototype.find.call(document.querySelectorAll('#content g.%2'),"
                                " function (e) { return e.dataset.epubcfi === cfi; }); if (!g) return null;"
                                " var b = g.getBoundingClientRect();"
                                " return [b.left + Math.min(b.width / 2, 20), b.top + b.height / 2]; })()")
                     .arg(json::literal(cfi), u"tindral-highlight"_s))
            .toList();
    }

    // The "ma" bodies sent from `from` on.
    [[nodiscard]] QList<QJsonObject> tracked(qsizetype from = 0) const
    {
        QList<QJsonObject> found;
        for (qsizetype i = from; i < r.sent->size(); ++i) {
            if (r.sent->at(i).name == u"ma")
                found.append(r.sent->at(i).object());
        }
        return found;
    }
    [[nodiscard]] bool trackedKey(const QString &key, qsizetype from = 0, const QJsonValue &value = {}) const
    {
        for (const QJsonObject &body : tracked(from)) {
            if (body.value(u"key").toString() == key && (value.isNull() || body.value(u"value") == value))
                return true;
        }
        return false;
    }

    // Whether the client sent the user-act host a tracking event naming `name`.
    [[nodiscard]] bool userActsNamed(const QString &name) const
    {
        for (const RecordedRequest &request : r.h.service.requests()) {
            if (request.host != FakeHost::userAct)
                continue;
            if (QString::fromUtf8(request.body).contains(name))
                return true;
            for (const auto &[key, value] : request.query) {
                if (value.contains(name))
                    return true;
            }
        }
        return false;
    }

    // One value read straight from the database: a number or text; "(no row)", "NULL".
    QString sql(const QString &query)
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

    // Pages forward by the toolbar until the page says it is at the book's last page.
    bool pageToTheEnd()
    {
        for (int turn = 0; turn < 40; ++turn) {
            if (r.h.run(u"document.getElementById('next').disabled"_s).toBool())
                return true;
            const QString before = lastLocation();
            if (!relocatedAfter([&] { r.click(u"next"_s); }, before))
                return false;
        }
        return false;
    }

    [[nodiscard]] QString lastLocation() const
    {
        for (qsizetype i = r.sent->size() - 1; i >= 0; --i) {
            if (r.sent->at(i).name == u"relocated")
                return r.sent->at(i).object().value(u"location").toString();
        }
        return {};
    }

    // The stored reading position of the open book or episode.
    [[nodiscard]] QString storedLocation(bool episode)
    {
        if (episode)
            return r.h.db().getEpisodeHistory(u"E1"_s).value_or(EpisodeHistoryModel{}).location.value_or(QString());
        return r.h.db().getHistory(u"B1"_s).value_or(History{}).location.value_or(QString());
    }
};

} // namespace

class tst_readers_epub : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void cleanup() { platform::setFontFoldersOverride(std::nullopt); }

    // Each shape opens and says "ready"; keys pressed inside the book after a click into it page
    // forward and back in the book's own direction, and the stored position follows.
    void shapesPageByKeysInsideTheBook_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("text"); // shown on the first page
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("back");
        QTest::newRow("EPUB 2, NCX") << u"epub2_ncx"_s << false << u"Opening"_s << int(Qt::Key_Right)
                                     << int(Qt::Key_Left);
        QTest::newRow("EPUB 3, nav") << u"epub3_nav"_s << false << u"첫째 장"_s << int(Qt::Key_PageDown)
                                     << int(Qt::Key_PageUp);
        QTest::newRow("EPUB 3 episode") << u"epub3_nav"_s << true << u"첫째 장"_s << int(Qt::Key_Space)
                                        << int(Qt::Key_Left);
        QTest::newRow("fixed layout") << u"fixed_layout"_s << false << u"Page 1"_s << int(Qt::Key_Down)
                                      << int(Qt::Key_Up);
        QTest::newRow("fixed layout, right to left")
            << u"fixed_layout_rtl"_s << false << u"Page 1"_s << int(Qt::Key_Left) << int(Qt::Key_Right);
        QTest::newRow("stylesheet and images")
            << u"styled_images"_s << false << u"Pictures"_s << int(Qt::Key_Right) << int(Qt::Key_Left);
        QTest::newRow("dozens of chapters")
            << u"many_chapters"_s << false << u"Chapter 1"_s << int(Qt::Key_Right) << int(Qt::Key_Left);
        QTest::newRow("Japanese, vertical, right to left")
            << u"vertical_japanese"_s << false << u"第1章"_s << int(Qt::Key_Left) << int(Qt::Key_Right);
    }
    void shapesPageByKeysInsideTheBook()
    {
        QFETCH(QString, shape);
        QFETCH(bool, episode);
        QFETCH(QString, text);
        QFETCH(int, forward);
        QFETCH(int, back);
        EpubRun e;
        QVERIFY2(e.open(shapeWriter(shape), episode), qPrintable(e.r.names().join(u',')));
        QVERIFY(e.r.waitUntil(QLatin1String(kFrameText) + u".indexOf("_s + json::literal(text) + u") >= 0"_s));
        const QString first = e.lastLocation();
        QVERIFY(!e.r.names().contains(u"viewer.error"_s));

        QVERIFY(e.clickIntoBook());
        const std::optional<QJsonObject> moved = e.relocatedAfter([&] { e.key(Qt::Key(forward)); }, first);
        QVERIFY2(moved, qPrintable(e.r.names().join(u',')));
        const QString next = moved->value(u"location").toString();
        QTRY_COMPARE_WITH_TIMEOUT(e.storedLocation(episode), next, kReaderTimeoutMs);
        e.r.screenshot(u"epub_"_s + shape + (episode ? u"_episode"_s : QString()));

        const std::optional<QJsonObject> backward = e.relocatedAfter([&] { e.key(Qt::Key(back)); }, next);
        QVERIFY(backward);
        QCOMPARE(backward->value(u"location").toString(), first);
        QTRY_COMPARE_WITH_TIMEOUT(e.storedLocation(episode), first, kReaderTimeoutMs);
        QVERIFY(!e.r.names().contains(u"viewer.error"_s));
    }

    // The contents panel lists the book's navigation (the NCX of an EPUB 2, the nav document of
    // an EPUB 3 from its own folder) and an entry displays its chapter; the controls record the
    // tracking events of the content's group.
    void contentsPanelFromTheNavigation_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("pickKey"); // empty: none
        QTest::addColumn<QString>("event"); // the name the client's tracking event carries
        QTest::newRow("EPUB 2, NCX") << u"epub2_ncx"_s << false << kNcxTitles << u"contents"_s << QString()
                                     << u"목차"_s;
        QTest::newRow("EPUB 3, nav in its own folder")
            << u"epub3_nav"_s << false << kNavTitles << u"contents"_s << QString() << u"목차"_s;
        QTest::newRow("episode") << u"epub3_nav"_s << true << kNavTitles << u"chapter_list"_s << u"select_chapter"_s
                                 << u"챕터 목록"_s;
    }
    void contentsPanelFromTheNavigation()
    {
        QFETCH(QString, shape);
        QFETCH(bool, episode);
        QFETCH(QStringList, titles);
        QFETCH(QString, listKey);
        QFETCH(QString, pickKey);
        QFETCH(QString, event);
        EpubRun e;
        QVERIFY(e.open(shapeWriter(shape), episode));
        QVERIFY(e.r.waitUntil(u"document.getElementById('contents-panel').hidden"_s));

        qsizetype from = e.r.count();
        QVERIFY(e.r.click(u"contents"_s));
        QVERIFY(e.r.waitUntil(u"!document.getElementById('contents-panel').hidden"_s));
        QVERIFY(e.r.waitFor(u"ma"_s, from));
        QVERIFY(e.trackedKey(listKey, from));
        QTRY_VERIFY_WITH_TIMEOUT(e.userActsNamed(event), kReaderTimeoutMs);
        const QStringList shown = e.r.h
                                      .run(u"Array.prototype.map.call(document.querySelectorAll('.contents-item'),"
                                           " function (b) { return b.textContent; })"_s)
                                      .toStringList();
        QCOMPARE(shown, titles);
        e.r.screenshot(u"epub_contents_"_s + shape + (episode ? u"_episode"_s : QString()));

        from = e.r.count();
        const std::optional<QJsonObject> moved
            = e.relocatedAfter([&] { e.r.click(u"contents-item-3"_s); }, e.lastLocation());
        QVERIFY(moved);
        QVERIFY(moved->value(u"location").toString().startsWith(u"epubcfi(/6/6!"_s));
        QVERIFY(e.r.waitUntil(QLatin1String(kFrameText) + u".indexOf("_s + json::literal(titles.at(2)) + u") >= 0"_s));
        QVERIFY(e.r.h.run(u"document.getElementById('contents-panel').hidden"_s).toBool());
        if (!pickKey.isEmpty())
            QVERIFY(e.trackedKey(pickKey, from, titles.at(2)));
        QTRY_COMPARE_WITH_TIMEOUT(e.storedLocation(episode), moved->value(u"location").toString(), kReaderTimeoutMs);
    }

    // The wheel over the book's frame turns one page per gesture, down forward and up back.
    void wheelPagesInsideTheBook()
    {
        EpubRun e;
        QVERIFY(e.open(writeEpub2WithNcx));
        const QString first = e.lastLocation();
        const QVariantList point
            = e.r.h
                  .run(u"(function () { var c = document.getElementById('content').getBoundingClientRect();"
                       " return [c.left + c.width / 2, c.top + c.height / 2]; })()"_s)
                  .toList();
        const QPointF at(point.value(0).toDouble(), point.value(1).toDouble());
        QTest::mouseMove(e.window(), at.toPoint());
        const auto turn = [&](int angle) {
            QWheelEvent wheel(at, e.window()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(e.window(), &wheel);
        };
        const std::optional<QJsonObject> moved = e.relocatedAfter([&] { turn(-120); }, first);
        QVERIFY2(moved, qPrintable(e.r.names().join(u',')));
        const std::optional<QJsonObject> back
            = e.relocatedAfter([&] { turn(120); }, moved->value(u"location").toString());
        QVERIFY(back);
        QCOMPARE(back->value(u"location").toString(), first);
    }

    // The stored view settings apply when the book opens; the settings panel changes them, the
    // client stores them, and the next opening reads them back.
    void viewSettingsComeBackThroughTheClient()
    {
        EpubRun e;
        e.r.h.prefs->setEpubViewerSetting(uR"({"epub": {"fontSize": 5, "lineHeight": 2, "theme": "sepia"}})"_s);
        QVERIFY(e.open(writeEpub3WithNav));
        const auto fontSizeIs = [](const char *size) {
            return u"(function () { var f = document.querySelector('#content iframe'); return !!f"
                   " && getComputedStyle(f.contentDocument.documentElement).fontSize === '%1'; })()"_s.arg(
                       QLatin1String(size));
        };
        const QString lineRatio = u"var p = doc.querySelector('p'); var s = getComputedStyle(p);"
                                  " return Math.round(parseFloat(s.lineHeight) / parseFloat(s.fontSize) * 10) / 10;"_s;
        QVERIFY(e.r.waitUntil(fontSizeIs("20.8px")));
        QCOMPARE(e.inFrame(lineRatio).toDouble(), 2.0);

        qsizetype from = e.r.count();
        QVERIFY(e.r.click(u"view-settings"_s));
        QVERIFY(e.r.waitUntil(u"!document.getElementById('view-settings-panel').hidden"_s));
        QVERIFY(e.r.waitFor(u"ma"_s, from));
        QVERIFY(e.trackedKey(u"viewer_setting"_s, from));
        QCOMPARE(e.r.h.run(u"document.getElementById('font-size-value').textContent"_s).toString(), u"130%"_s);
        e.r.screenshot(u"epub_view_settings"_s);

        // Larger and without the line height: the client keeps what the page sends, the
        // member's other settings included.
        from = e.r.count();
        QVERIFY(e.r.click(u"font-larger"_s));
        const std::optional<SentMessage> larger = e.r.waitFor(u"viewSettings"_s, from);
        QVERIFY(larger);
        QCOMPARE(larger->object().value(u"epub").toObject().value(u"fontSize").toInt(), 6);
        QVERIFY(e.r.waitUntil(fontSizeIs("24px")));
        from = e.r.count();
        QVERIFY(e.r.h
                    .run(u"var s = document.getElementById('line-height'); s.value = '';"
                         " s.dispatchEvent(new Event('change')); true"_s)
                    .toBool());
        QVERIFY(e.r.waitFor(u"viewSettings"_s, from));
        const auto stored = [&e] {
            return QJsonDocument::fromJson(e.r.h.prefs->getEpubViewerSetting().value_or(QString()).toUtf8())
                .object()
                .value(u"epub")
                .toObject();
        };
        QTRY_COMPARE_WITH_TIMEOUT(stored().value(u"lineHeight"), QJsonValue(QJsonValue::Undefined), kReaderTimeoutMs);
        QCOMPARE(stored().value(u"fontSize").toInt(), 6);
        QCOMPARE(stored().value(u"theme").toString(), u"sepia"_s);

        // Scrolled: the book scrolls, and Page Down inside it moves it by a screen.
        from = e.r.count();
        QVERIFY(e.r.click(u"flow-scrolled"_s));
        QVERIFY(e.r.waitFor(u"viewSettings"_s, from));
        QVERIFY(e.trackedKey(u"paging"_s, from, u"scroll"_s));
        QTRY_COMPARE_WITH_TIMEOUT(stored().value(u"flow").toString(), u"scrolled"_s, kReaderTimeoutMs);
        const QString scrolledBox = u"(function () { var c = document.querySelector('.epub-container');"
                                    " return !!c && c.scrollHeight > c.clientHeight + 100"
                                    " && getComputedStyle(c).overflowY !== 'hidden'; })()"_s;
        QVERIFY(e.r.waitUntil(scrolledBox));
        QVERIFY(e.r.click(u"view-settings"_s));
        QVERIFY(e.clickIntoBook());
        const std::optional<QJsonObject> down = e.relocatedAfter([&] { e.key(Qt::Key_PageDown); }, e.lastLocation());
        QVERIFY(down);
        QVERIFY(e.r.h.run(u"document.querySelector('.epub-container').scrollTop > 0"_s).toBool());
        awaitTask(e.r.h.viewers->closeViewer());

        // Opened again: larger, book line height, scrolled.
        const qsizetype again = e.r.count();
        awaitTask(e.r.h.viewers->openBookViewer(u"B1"_s, QString(), e.r.h.host));
        QVERIFY(e.r.waitFor(u"ready"_s, again));
        QVERIFY(e.r.waitUntil(fontSizeIs("24px")));
        QVERIFY(e.r.waitUntil(scrolledBox));
        QVERIFY(e.inFrame(lineRatio).toDouble() < 1.9);
    }

    // An installed font, listed by the client when the view settings first open: its name is
    // shown as text, the content server hands its file to the book's frames, the chapter is set
    // in it, and the client keeps the choice for the next opening; the book's own fonts come back.
    void installedFontChosenInTheViewSettings()
    {
        EpubRun e;
        const QString folder = e.r.h.appDir.filePath(u"fonts"_s);
        const QString name = u"100% <b>글꼴 \"A\""_s;
        const QString path = folder + u'/' + name + u".ttf"_s;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(builtReadersFolder() + u"/pspdf_reader/standard_fonts/LiberationSans-Regular.ttf"_s, path));
        platform::setFontFoldersOverride(QStringList{folder + u'/'});
        QVERIFY(e.open(writeEpub3WithNav));

        // The first paragraph set in the chosen font, whose face came loaded from the server.
        const QString inChosenFont
            = u"var p = doc.querySelector('p'); if (!p) return false; var faces = [];"
              " doc.fonts.forEach(function (f) { if (f.family.indexOf('tindral-chosen-font') >= 0) faces.push(f); });"
              " return getComputedStyle(p).fontFamily.indexOf('tindral-chosen-font') >= 0"
              " && faces.length > 0 && faces.every(function (f) { return f.status === 'loaded'; })"
              " && doc.fonts.check('16px \"tindral-chosen-font\"');"_s;
        const auto frameInChosenFont = [&](bool expected) {
            return e.r.waitUntil(u"(function () { var f = document.querySelector('#content iframe');"
                                 " var doc = f && f.contentDocument; if (!doc) return false; return (function () { "_s
                                 + inChosenFont + u" })() === "_s + (expected ? u"true"_s : u"false"_s) + u"; })()"_s);
        };
        const auto stored = [&e] {
            return QJsonDocument::fromJson(e.r.h.prefs->getEpubViewerSetting().value_or(QString()).toUtf8())
                .object()
                .value(u"epub")
                .toObject();
        };
        const QString choices = u"document.getElementById('font-family').options"_s;
        QVERIFY(e.r.click(u"view-settings"_s));
        QVERIFY(e.r.waitUntil(choices + u".length === 2"_s));
        QCOMPARE(e.r.h.run(choices + u"[0].textContent"_s).toString(), u"책 글꼴"_s);
        QCOMPARE(e.r.h.run(choices + u"[1].textContent"_s).toString(), name);
        QVERIFY(e.r.h.run(u"!document.querySelector('#view-settings-panel b')"_s).toBool());

        qsizetype from = e.r.count();
        QVERIFY(e.r.h
                    .run(u"var s = document.getElementById('font-family'); s.value = '1';"
                         " s.dispatchEvent(new Event('change')); true"_s)
                    .toBool());
        const std::optional<SentMessage> chosen = e.r.waitFor(u"viewSettings"_s, from);
        QVERIFY(chosen);
        const QJsonObject font = chosen->object().value(u"epub").toObject().value(u"font").toObject();
        QCOMPARE(font.value(u"path").toString(), path);
        QCOMPARE(font.value(u"name").toString(), name);
        QVERIFY2(frameInChosenFont(true), qPrintable(e.r.names().join(u',')));
        QTRY_COMPARE_WITH_TIMEOUT(stored().value(u"font").toObject().value(u"path").toString(), path, kReaderTimeoutMs);
        e.r.screenshot(u"epub_installed_font"_s);

        // Closed and opened again with the panel not yet opened: the stored choice applies.
        QVERIFY(e.r.click(u"view-settings"_s));
        awaitTask(e.r.h.viewers->closeViewer());
        const qsizetype again = e.r.count();
        awaitTask(e.r.h.viewers->openBookViewer(u"B1"_s, QString(), e.r.h.host));
        QVERIFY(e.r.waitFor(u"ready"_s, again));
        QVERIFY(frameInChosenFont(true));
        QVERIFY(e.r.click(u"view-settings"_s));
        QVERIFY(e.r.waitUntil(choices + u".length === 2 && document.getElementById('font-family').value === '1'"_s));

        // The book's own fonts again.
        from = e.r.count();
        QVERIFY(e.r.h
                    .run(u"var s = document.getElementById('font-family'); s.value = '';"
                         " s.dispatchEvent(new Event('change')); true"_s)
                    .toBool());
        const std::optional<SentMessage> own = e.r.waitFor(u"viewSettings"_s, from);
        QVERIFY(own);
        QVERIFY(!own->object().value(u"epub").toObject().contains(u"font"));
        QVERIFY(frameInChosenFont(false));
        QTRY_VERIFY_WITH_TIMEOUT(!stored().contains(u"font"), kReaderTimeoutMs);
        QVERIFY(!e.r.names().contains(u"viewer.error"_s));
    }

    // The service's history names a place other than the one shown: a bar offers it and its
    // button moves the book there. Offline there is no history and no bar.
    void placeReadOnAnotherDevice_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void placeReadOnAnotherDevice()
    {
        QFETCH(bool, online);
        EpubRun e;
        QVERIFY(e.open(writeEpub3WithNav));
        const QString bar = u"document.getElementById('history-bar')"_s;
        // The service has no history of the book yet.
        QVERIFY(e.r.h.run(u"!"_s + bar).toBool());
        const QString first = e.lastLocation();
        const std::optional<QJsonObject> moved = e.relocatedAfter([&] { e.r.click(u"next"_s); }, first);
        QVERIFY(moved);
        const QString second = moved->value(u"location").toString();
        QTRY_COMPARE_WITH_TIMEOUT(e.storedLocation(false), second, kReaderTimeoutMs);
        awaitTask(e.r.h.viewers->closeViewer());

        // Another device was last at the first page.
        const QJsonObject other{{u"location"_s, first},
                                {u"location_percent"_s, u"0.0"_s},
                                {u"book_id"_s, u"B1"_s},
                                {u"mem_seq"_s, 99},
                                {u"updated_at"_s, QDateTime::currentSecsSinceEpoch()}};
        e.r.h.service.on(FakeHost::api, "GET", u"/v3/viewer/history/B1"_s,
                         FakeReply::json(QJsonObject{{u"RESP_CD"_s, 200},
                                                     {u"RESP_MSG"_s, u"success"_s},
                                                     {u"RESP_DATA"_s,
                                                      QJsonObject{{u"last_sync"_s, 1},
                                                                  {u"history"_s, QJsonArray{other}},
                                                                  {u"is_pdf"_s, false},
                                                                  {u"is_series"_s, false}}}}));
        const auto historyGets = [&e] {
            qsizetype gets = 0;
            for (const RecordedRequest &request : e.r.h.service.requests(FakeHost::api, u"/v3/viewer/history/B1"_s))
                gets += request.method == "GET" ? 1 : 0;
            return gets;
        };
        const qsizetype asked = historyGets();
        if (!online)
            e.r.h.monitor.change({platform::ConnectionKind::none});
        const qsizetype again = e.r.count();
        awaitTask(e.r.h.viewers->openBookViewer(u"B1"_s, QString(), e.r.h.host));
        QVERIFY(e.r.waitFor(u"ready"_s, again));
        QCOMPARE(e.lastLocation(), second);
        if (!online) {
            QVERIFY(e.r.h.run(u"!"_s + bar).toBool());
            QCOMPARE(historyGets(), asked);
            return;
        }
        QVERIFY(e.r.waitUntil(u"!!"_s + bar + u" && !"_s + bar + u".hidden"_s));
        QVERIFY(e.r.h.run(bar + u".textContent"_s).toString().contains(u"다른 기기에서 읽은 위치로 이동"_s));
        e.r.screenshot(u"epub_other_device"_s);
        const std::optional<QJsonObject> there = e.relocatedAfter([&] { e.r.click(u"history-go"_s); }, second);
        QVERIFY(there);
        QCOMPARE(there->value(u"location").toString(), first);
        QVERIFY(e.r.h.run(bar + u".hidden"_s).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(e.storedLocation(false), first, kReaderTimeoutMs);
    }

    // A click on a drawn highlight opens its menu: a colour and a memo update its row, "삭제"
    // removes it; the list's "모두 삭제" removes the rest. The drawn highlights follow.
    void highlightsEditedWhereTheyAreDrawn_data()
    {
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("table");
        QTest::newRow("book") << false << u"highlight_drift"_s;
        QTest::newRow("episode") << true << u"episode_highlight_model_drift"_s;
    }
    void highlightsEditedWhereTheyAreDrawn()
    {
        QFETCH(bool, episode);
        QFETCH(QString, table);
        EpubRun e;
        QVERIFY(e.open(writeEpub3WithNav, episode));
        QVERIFY(e.r.waitUntil(QLatin1String(kFrameText) + u".indexOf('한국어') >= 0"_s));
        const std::optional<QJsonObject> first = e.highlightParagraph(0, 9);
        QVERIFY(first);
        const QString cfi = first->value(u"cfi").toString();
        const QString drawn = u"document.querySelectorAll('#content g.tindral-highlight').length"_s;
        QVERIFY(e.r.waitUntil(drawn + u" === 1"_s));
        const QString row = u" FROM "_s + table + u" WHERE location = "_s + json::literal(cfi).replace(u'"', u'\'');
        QTRY_COMPARE_WITH_TIMEOUT(e.sql(u"SELECT color"_s + row), u"yellow"_s, kReaderTimeoutMs);

        // Its menu, opened by a click on it.
        const auto openMenu = [&] {
            e.clickAt(e.highlightCentre(cfi));
            return e.r.waitUntil(u"!document.getElementById('annotation-menu').hidden"_s);
        };
        QVERIFY(openMenu());
        qsizetype from = e.r.count();
        QVERIFY(e.r.click(u"annotation-color-pink"_s));
        const std::optional<SentMessage> recoloured = e.r.waitFor(u"updateHighlight"_s, from);
        QVERIFY(recoloured);
        QCOMPARE(recoloured->object().value(u"cfi").toString(), cfi);
        QCOMPARE(recoloured->object().value(u"color").toString(), u"pink"_s);
        QCOMPARE(recoloured->object().value(u"delete_yn").toString(), u"N"_s);
        QTRY_COMPARE_WITH_TIMEOUT(e.sql(u"SELECT color"_s + row), u"pink"_s, kReaderTimeoutMs);
        QVERIFY(e.r.waitUntil(
            u"document.querySelectorAll('#content g.tindral-highlight[data-color=\"pink\"]').length === 1"_s));
        e.r.screenshot(u"epub_highlight_menu"_s + (episode ? u"_episode"_s : QString()));

        QVERIFY(e.r.click(u"annotation-memo"_s));
        for (const char c : {'n', 'o', 't', 'e'})
            QTest::keyClick(e.window(), c);
        from = e.r.count();
        QVERIFY(e.r.click(u"annotation-memo-save"_s));
        const std::optional<SentMessage> memo = e.r.waitFor(u"updateHighlight"_s, from);
        QVERIFY(memo);
        QCOMPARE(memo->object().value(u"memo").toString(), u"note"_s);
        QCOMPARE(memo->object().value(u"color").toString(), u"pink"_s);
        QTRY_COMPARE_WITH_TIMEOUT(e.sql(u"SELECT memo"_s + row), u"note"_s, kReaderTimeoutMs);

        QVERIFY(openMenu());
        QCOMPARE(e.r.h.run(u"document.getElementById('annotation-memo').value"_s).toString(), u"note"_s);
        from = e.r.count();
        QVERIFY(e.r.click(u"annotation-remove"_s));
        const std::optional<SentMessage> removed = e.r.waitFor(u"removeHighlight"_s, from);
        QVERIFY(removed);
        QCOMPARE(removed->object().value(u"cfi").toString(), cfi);
        QCOMPARE(removed->object().value(u"delete_yn").toString(), u"Y"_s);
        QTRY_COMPARE_WITH_TIMEOUT(e.sql(u"SELECT delete_yn"_s + row), u"1"_s, kReaderTimeoutMs);
        QVERIFY(e.r.waitUntil(drawn + u" === 0"_s));

        // Two more, then all of them at once from the list.
        QVERIFY(e.highlightParagraph(1, 5));
        QVERIFY(e.highlightParagraph(2, 5));
        QVERIFY(e.r.waitUntil(drawn + u" === 2"_s));
        QTRY_COMPARE_WITH_TIMEOUT(e.sql(u"SELECT COUNT(*) FROM "_s + table + u" WHERE delete_yn = 0"_s), u"2"_s,
                                  kReaderTimeoutMs);
        from = e.r.count();
        QVERIFY(e.r.click(u"highlight-list"_s));
        QVERIFY(e.r.waitUntil(u"document.querySelectorAll('.highlight-item').length === 2"_s));
        QVERIFY(e.r.waitFor(u"ma"_s, from));
        QVERIFY(e.trackedKey(u"highlight_list"_s, from));
        QVERIFY(e.r.click(u"highlight-remove-all"_s));
        QVERIFY(e.r.waitUntil(u"!document.getElementById('highlight-confirm').hidden"_s));
        from = e.r.count();
        QVERIFY(e.r.click(u"highlight-remove-all-confirm"_s));
        QVERIFY(e.r.waitFor(u"removeAllHighlight"_s, from));
        QVERIFY(e.r.waitUntil(drawn + u" === 0"_s));
        QTRY_COMPARE_WITH_TIMEOUT(e.sql(u"SELECT COUNT(*) FROM "_s + table + u" WHERE delete_yn = 0"_s), u"0"_s,
                                  kReaderTimeoutMs);
    }

    // At the end of a book that has a next volume the end bar offers it: the viewer closes and
    // the owner opens the next book.
    void nextVolumeFromTheEndOfTheBook()
    {
        EpubRun e;
        const QJsonObject after{{u"book_seq"_s, u"B2"_s}, {u"book_id"_s, u"B2"_s},
                                {u"order_num"_s, 2},      {u"book_name"_s, u"다음 권 제목"_s},
                                {u"author"_s, u"저자"_s}, {u"book_cover_image"_s, u""_s},
                                {u"type"_s, u"epub"_s},   {u"audio_code"_s, u""_s}};
        e.r.h.service.on(FakeHost::apis, "GET", u"/v3/viewer/next/B1/"_s,
                         FakeReply::json(QJsonObject{{u"data"_s, QJsonObject{{u"after_book"_s, after}}}}));
        auto owner = std::make_shared<RecordingOwner>(e.r.h);
        QVERIFY(e.open(writeEpub, false, owner));
        QVERIFY(e.r.h.run(u"document.getElementById('end-bar').hidden"_s).toBool());
        QVERIFY(e.pageToTheEnd());
        QVERIFY(e.r.waitUntil(u"!document.getElementById('end-bar').hidden"_s));
        QVERIFY(e.r.h.run(u"document.getElementById('end-bar').textContent"_s).toString().contains(u"다음 권 제목"_s));
        e.r.screenshot(u"epub_next_volume"_s);

        const qsizetype from = e.r.count();
        QVERIFY(e.r.click(u"end-action"_s));
        const std::optional<SentMessage> next = e.r.waitFor(u"nextSeries"_s, from);
        QVERIFY(next);
        QCOMPARE(next->object(), after);
        QTRY_VERIFY_WITH_TIMEOUT(!e.r.h.viewers->window(), kReaderTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(owner->calls, QStringList{u"openBookBySeq B2"_s}, kReaderTimeoutMs);
    }

    // A web link in a chapter goes to the member's browser; the book stays where it is.
    void webLinkOpensInTheBrowser()
    {
        EpubRun e;
        QVERIFY(e.open(writeStyledWithImages));
        QVERIFY(e.r.waitUntil(QLatin1String(kFrameText) + u".indexOf('Pictures') >= 0"_s));
        const QString location = e.lastLocation();
        const QVariantList point
            = e.r.h
                  .run(
                      u"(function () { var f = document.querySelector('#content iframe');"
                      " var a = f.contentDocument.querySelector('a'); var r = a.getBoundingClientRect();"
                      " var o = f.getBoundingClientRect(); return [o.left + r.left + 4, o.top + r.top + r.height / 2]; })()"_s)
                  .toList();
        const qsizetype from = e.r.count();
        e.clickAt(point);
        const std::optional<SentMessage> link = e.r.waitFor(u"externalLink"_s, from);
        QVERIFY2(link, qPrintable(e.r.names().join(u',')));
        QCOMPARE(link->body.toString(), kExternalLink);
        QTRY_COMPARE_WITH_TIMEOUT(e.launcher.opened.size(), 1, kReaderTimeoutMs);
        QCOMPARE(e.launcher.opened.first().host(), u"example.com"_s);
        QCOMPARE(e.lastLocation(), location);
        QVERIFY(e.r.waitUntil(QLatin1String(kFrameText) + u".indexOf('Pictures') >= 0"_s));
    }

    // Read aloud to the book's end: with the loop on it goes on from the book's start, without it
    // it stops.
    void readAloudLoopsAtTheEnd_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("loop") << true;
        QTest::newRow("no loop") << false;
    }
    void readAloudLoopsAtTheEnd()
    {
        QFETCH(bool, loop);
        // Before the run: the client's read-aloud debouncers wait on this clock, which ends their
        // waits when it goes (the page is driven here, nothing needs to be spoken).
        ManualClock clock;
        EpubRun e;
        e.r.h.container.put(
            std::make_unique<ReportClock>(ReportClock{[&clock](std::chrono::milliseconds d) { return clock.wait(d); },
                                                      [&clock] { return qint64(clock.now().count()); }}));
        QVERIFY(e.open(writeEpub));
        QVERIFY(e.pageToTheEnd());
        qsizetype from = e.r.count();
        QVERIFY(e.r.click(u"tts"_s));
        QVERIFY(e.r.waitFor(u"initTts"_s, from));
        // Sentence after sentence, as the client asks once each is spoken, until the page answers
        // with the book's first sentence or stops.
        QString cfi;
        QString text;
        bool stopped = false;
        for (int asked = 0; asked < 40 && !stopped && text != u"첫째 장"; ++asked) {
            const QJsonObject options{{u"cfi"_s, cfi},
                                      {u"speaker"_s, u"Yujin"_s},
                                      {u"speed"_s, u"1.0"_s},
                                      {u"isLoop"_s, loop ? u"true"_s : u"false"_s},
                                      {u"parens"_s, u"true"_s}};
            from = e.r.count();
            e.r.h.run(u"window.loadTtsPlayerOption("_s
                      + QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)) + u")"_s);
            QTRY_VERIFY_WITH_TIMEOUT(e.r.names().mid(from).contains(u"loadTtsText"_s)
                                         || e.r.names().mid(from).contains(u"stopTtsText"_s),
                                     kReaderTimeoutMs);
            const std::optional<SentMessage> sentence = e.r.waitFor(u"loadTtsText"_s, from, {}, 0);
            stopped = !sentence;
            if (sentence) {
                cfi = sentence->object().value(u"cfi").toString();
                text = sentence->object().value(u"text").toString();
            }
        }
        QCOMPARE(stopped, !loop);
        if (loop) {
            QCOMPARE(text, u"첫째 장"_s);
            QVERIFY(cfi.startsWith(u"epubcfi(/6/2!"_s));
        } else {
            QVERIFY(!text.isEmpty() && text != u"첫째 장");
        }
    }
};

QTEST_MAIN(tst_readers_epub)

#include "tst_readers_epub.moc"
