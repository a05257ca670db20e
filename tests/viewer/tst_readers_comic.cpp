// The webtoon and audio readers as the build assembles them, in real viewer windows served by the
// real content server, with the client's handlers wired as the client wires them: an episode of
// sixty tall images loads its images only near the view and keeps the image at the top in place
// while the images above it load; keys move through it and the stored position follows; the comic
// view setting is applied, changed from the toolbar and read back by the next opening; the
// controls' tracking events reach the service; the audio reader plays and pauses on space and
// offers the next volume at the end of the book.

#include "readers/comic_books.h"
#include "readers/reader_run.h"
#include "recording_owner.h"
#include "viewer/listener/viewer_web_view_listener_util.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kScrollTop = "document.getElementById('content').scrollTop";
constexpr auto kViewHeight = "document.getElementById('content').clientHeight";
constexpr auto kPaged = "document.getElementById('content').classList.contains('comic-paged')";
// The numbers of the images loaded so far, and of those on screen.
constexpr auto kLoadedList = "Array.prototype.filter.call(document.querySelectorAll('img.comic-page'),"
                             " function (i) { return i.getAttribute('src') && i.complete && i.naturalWidth > 0; })"
                             ".map(function (i) { return Number(i.getAttribute('data-page')); })";
constexpr auto kShownImages = "JSON.stringify(Array.prototype.filter.call(document.querySelectorAll('img.comic-page'),"
                              " function (i) { return !i.parentNode.hidden; })"
                              ".map(function (i) { return Number(i.getAttribute('data-page')); }))";

// A run of the built readers with the listener wired as the client wires it; a failing case
// lists the messages the page sent.
struct ComicRun : ReaderRun
{
    ComicRun() { installReaderPageListener(*h.viewers, h.container); }
    ~ComicRun()
    {
        if (QTest::currentTestFailed())
            qInfo() << names();
    }

    // A key pressed in the viewer window, as the member presses it.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(h.viewers->window()->window(), key, modifiers);
    }

    // One notch of the mouse wheel over the page at `at`, down for a negative `delta`.
    void wheel(QPoint at, int delta)
    {
        QQuickWindow *window = h.viewers->window()->window();
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }

    int number(const QString &script) { return h.run(script).toInt(); }

    QList<int> numbers(const QString &script)
    {
        QList<int> list;
        for (const QJsonValue &value : QJsonDocument::fromJson(h.run(script).toString().toUtf8()).array())
            list.append(value.toInt());
        return list;
    }
    QList<int> shownImages() { return numbers(QLatin1String(kShownImages)); }
    QList<int> loadedImages() { return numbers(u"JSON.stringify(%1)"_s.arg(QLatin1String(kLoadedList))); }

    [[nodiscard]] int imageTop(int number)
    {
        return h.run(u"document.querySelector('img.comic-page[data-page=\"%1\"]').offsetTop"_s.arg(number)).toInt();
    }

    [[nodiscard]] QRect imageRect(int number)
    {
        const QVariantList r
            = h.run(u"(function () { var b = document.querySelector('img.comic-page[data-page=\"%1\"]')"
                    ".getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; })()"_s.arg(number))
                  .toList();
        return r.size() == 4 ? QRect(qRound(r.at(0).toDouble()), qRound(r.at(1).toDouble()), qRound(r.at(2).toDouble()),
                                     qRound(r.at(3).toDouble()))
                             : QRect();
    }

    // Waits until the images from `first` to `last` have loaded.
    bool loaded(int first, int last)
    {
        return waitUntil(
            u"(function () { var l = %1; for (var n = %2; n <= %3; ++n) if (l.indexOf(n) < 0) return false;"
            " return true; })()"_s.arg(QLatin1String(kLoadedList))
                .arg(first)
                .arg(last));
    }

    // The relocated message that names `location`, at or after `from`.
    std::optional<SentMessage> relocatedTo(const QString &location, qsizetype from)
    {
        return waitFor(u"relocated"_s, from,
                       [&](const QJsonObject &body) { return body.value(u"location"_s).toString() == location; });
    }

    // Grabs the window until the image whose colour shows at `at` is `expected`; the last grab
    // is kept as the screenshot `name`.
    bool showsImage(const QString &name, QPoint at, int expected, int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kReaderTimeoutMs) {
            const QImage shot = screenshot(name);
            if (shot.rect().contains(at) && tallImageAt(shot.pixelColor(at), count) == expected)
                return true;
        }
        return false;
    }

    [[nodiscard]] QString storedEpisodeLocation(const QString &uuid)
    {
        return h.db().getEpisodeHistory(uuid).value_or(EpisodeHistoryModel{}).location.value_or(QString());
    }

    // The tracking events the service has received, by their query.
    [[nodiscard]] QList<QJsonObject> trackingEvents() const
    {
        QList<QJsonObject> events;
        for (const RecordedRequest &request : h.service.requests(FakeHost::userAct, u"/"_s))
            events.append(QJsonDocument::fromJson(request.body).object());
        return events;
    }
};

BookModel saveWebtoonBook(ReaderRun &r, const QString &direction = QString())
{
    BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::storyWebtoon);
    if (!direction.isEmpty()) {
        book.pageDirection = direction;
        r.h.db().saveBook(book);
    }
    return book;
}

} // namespace

Q_DECLARE_METATYPE(TallEpisode)
Q_DECLARE_METATYPE(FileTypeCode)

class tst_readers_comic : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // Sixty tall images: the strip's length is known before they load, only those near the view
    // load, keys scroll by screenfuls and go by image, and a jump far down reports the image it
    // shows, before and after the images above it have loaded.
    void tallEpisode_data()
    {
        QTest::addColumn<TallEpisode>("episode");
        QTest::addColumn<QString>("shape");
        QTest::addRow("sizes in the package") << TallEpisode{} << u"strip"_s;
        QTest::addRow("sizes unknown, heights varied")
            << TallEpisode{.variedHeights = true, .sizesInPackage = false} << u"strip_unsized"_s;
    }
    void tallEpisode()
    {
        QFETCH(TallEpisode, episode);
        QFETCH(QString, shape);
        ComicRun r;
        r.h.saveEpisode(u"E1"_s, saveWebtoonBook(r));
        writeTallEpisode(r.booksFolder(u"image"_s, u"E1"_s), episode);
        awaitTask(r.h.viewers->openEpisodeViewer(u"E1"_s, QString(), r.h.host));
        const std::optional<SentMessage> ready = r.waitFor(u"ready"_s);
        QVERIFY(ready);
        QCOMPARE(ready->object().value(u"images"_s).toInt(), 60);

        // Only the first images have loaded; every box is there, at its full size when the
        // package gives it.
        const QList<int> first = r.loadedImages();
        QVERIFY2(!first.isEmpty() && first.first() == 1 && first.last() <= 3, qPrintable(QDebug::toString(first)));
        if (episode.sizesInPackage)
            QCOMPARE(r.number(u"document.getElementById('content').scrollHeight"_s), 60 * 2400);
        const QPoint top(r.imageRect(1).center().x(), 4);
        QVERIFY(r.showsImage(u"webtoon_"_s + shape, top, 1, episode.count));

        // Page Down and space scroll a screenful, shift and space one back.
        QVERIFY(r.click(u"content"_s));
        const int step = qRound(r.number(QLatin1String(kViewHeight)) * 0.9);
        const auto pressed = [&r](Qt::Key key, Qt::KeyboardModifiers modifiers, int expected) {
            r.key(key, modifiers);
            return r.waitUntil(u"%1 === %2"_s.arg(QLatin1String(kScrollTop)).arg(expected));
        };
        QVERIFY(pressed(Qt::Key_PageDown, {}, step));
        QVERIFY(pressed(Qt::Key_Space, {}, 2 * step));
        QVERIFY(pressed(Qt::Key_Space, Qt::ShiftModifier, step));
        QVERIFY(pressed(Qt::Key_PageUp, {}, 0));

        // Scrolled past the first image, the second is reported and stored.
        qsizetype from = r.count();
        const int second = r.imageTop(2);
        for (int at = step; at - step < second; at += step)
            QVERIFY(pressed(Qt::Key_PageDown, {}, at));
        QVERIFY(r.relocatedTo(u"2"_s, from));
        QTRY_COMPARE_WITH_TIMEOUT(r.storedEpisodeLocation(u"E1"_s), u"2"_s, kReaderTimeoutMs);

        // Arrows go by image.
        const QList<std::pair<Qt::Key, int>> arrows{
            {Qt::Key_Right, 3}, {Qt::Key_Down, 4}, {Qt::Key_Up, 3}, {Qt::Key_Left, 2}};
        for (const auto &[key, image] : arrows) {
            from = r.count();
            r.key(key);
            QVERIFY2(r.relocatedTo(QString::number(image), from), qPrintable(QString::number(image)));
            // A slow renderer may report the image before the view has settled on its top.
            QVERIFY2(r.waitUntil(u"%1 === document.querySelector('img.comic-page[data-page=\"%2\"]').offsetTop"_s
                                     .arg(QLatin1String(kScrollTop))
                                     .arg(image)),
                     qPrintable(u"%1 at %2"_s.arg(r.number(QLatin1String(kScrollTop))).arg(r.imageTop(image))));
        }

        // The wheel scrolls by itself, less than a screenful.
        const int before = r.number(QLatin1String(kScrollTop));
        r.wheel(top + QPoint(0, 200), -120);
        QVERIFY(r.waitUntil(u"%1 > %2"_s.arg(QLatin1String(kScrollTop)).arg(before)));
        QVERIFY(r.number(QLatin1String(kScrollTop)) < before + step);

        // A jump far down: the images above it stay unloaded, and it stays at the top while the
        // images around it load and take their own sizes.
        from = r.count();
        r.h.run(u"window.__BRIDGE__.display('50')"_s);
        QVERIFY(r.relocatedTo(u"50"_s, from));
        QVERIFY(r.loaded(49, 50));
        for (int image : r.loadedImages())
            QVERIFY2(image < 5 || image > 45, qPrintable(QString::number(image)));
        QVERIFY(r.showsImage(u"webtoon_"_s + shape + u"_50"_s, top, 50, episode.count));
        QCOMPARE(r.number(QLatin1String(kScrollTop)), r.imageTop(50));
        QTRY_COMPARE_WITH_TIMEOUT(r.storedEpisodeLocation(u"E1"_s), u"50"_s, kReaderTimeoutMs);

        // Back to it once the images further up have loaded too.
        r.h.run(u"window.__BRIDGE__.display('45')"_s);
        QVERIFY(r.loaded(44, 45));
        r.h.run(u"window.__BRIDGE__.display('50')"_s);
        QVERIFY(r.showsImage(u"webtoon_"_s + shape + u"_50"_s, top, 50, episode.count));
        QCOMPARE(r.number(QLatin1String(kScrollTop)), r.imageTop(50));
        for (qsizetype i = from; i < r.count(); ++i) {
            const SentMessage &message = r.sent->at(i);
            if (message.name == u"relocated")
                QVERIFY2(QStringList({u"45"_s, u"50"_s}).contains(message.object().value(u"location"_s).toString()),
                         qPrintable(message.object().value(u"location"_s).toString()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(r.storedEpisodeLocation(u"E1"_s), u"50"_s, kReaderTimeoutMs);
    }

    // The comic view setting: a scrolling book starts as a strip, a right-to-left one a screen at
    // a time; the toolbar changes it, the client stores it and the next opening starts so.
    void viewSettingRoundTrip_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("startsPaged");
        QTest::addColumn<bool>("firstOnRight");
        QTest::addColumn<int>("nextKey");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("theme");
        QTest::addRow("scrolling book") << QString() << false << false << int(Qt::Key_Right) << u"two_page"_s
                                        << QString();
        QTest::addRow("right-to-left book, dark")
            << u"R"_s << true << true << int(Qt::Key_Left) << u"two_page_rtl"_s << u"dark"_s;
    }
    void viewSettingRoundTrip()
    {
        QFETCH(QString, direction);
        QFETCH(bool, startsPaged);
        QFETCH(bool, firstOnRight);
        QFETCH(int, nextKey);
        QFETCH(QString, shape);
        QFETCH(QString, theme);
        ComicRun r;
        if (!theme.isEmpty())
            r.h.prefs->setStoryImageViewerSetting(uR"({"comic": {"theme": "%1"}})"_s.arg(theme));
        r.h.saveEpisode(u"E1"_s, saveWebtoonBook(r, direction));
        writeTallEpisode(r.booksFolder(u"image"_s, u"E1"_s), TallEpisode{.count = 6});
        awaitTask(r.h.viewers->openEpisodeViewer(u"E1"_s, QString(), r.h.host));
        QVERIFY(r.waitFor(u"ready"_s));
        QCOMPARE(r.h.run(QLatin1String(kPaged)).toBool(), startsPaged);
        QCOMPARE(r.h.run(u"document.body.classList.contains('comic-dark')"_s).toBool(), theme == u"dark");
        const QString expectedDirection = direction.isEmpty() ? u"S"_s : direction;

        const auto changed = [&r](const QString &control) {
            const qsizetype from = r.count();
            return r.click(control) ? r.waitFor(u"viewSettings"_s, from) : std::nullopt;
        };
        if (!startsPaged) {
            const std::optional<SentMessage> paging = changed(u"paging"_s);
            QVERIFY(paging);
            const QJsonObject comic = paging->object().value(u"comic"_s).toObject();
            QCOMPARE(comic.value(u"flow"_s).toString(), u"paginated"_s);
            QCOMPARE(comic.value(u"pageDirection"_s).toString(), expectedDirection);
            QVERIFY(r.h.run(QLatin1String(kPaged)).toBool());
        }
        // One image per screen, fitted into it.
        QCOMPARE(r.shownImages(), QList<int>{1});
        const int view = r.number(QLatin1String(kViewHeight));
        QCOMPARE(r.imageRect(1).height(), view);
        QVERIFY(!r.screenshot(u"webtoon_paged"_s + (startsPaged ? u"_rtl"_s : QString())).isNull());

        // Two side by side, the first on the reading side.
        const std::optional<SentMessage> twoPage = changed(u"two-page"_s);
        QVERIFY(twoPage);
        QCOMPARE(twoPage->object().value(u"comic"_s).toObject().value(u"spread"_s).toString(), u"both"_s);
        // What the reader does not change goes back as it came.
        QCOMPARE(twoPage->object().value(u"comic"_s).toObject().value(u"theme"_s).toString(),
                 theme.isEmpty() ? u"normal"_s : theme);
        QCOMPARE(r.shownImages(), (QList<int>{1, 2}));
        const QRect one = r.imageRect(1);
        const QRect two = r.imageRect(2);
        QCOMPARE(one.top(), two.top());
        QCOMPARE(one.left() > two.left(), firstOnRight);
        QCOMPARE(r.h.run(u"document.getElementById('two-page').getAttribute('aria-pressed')"_s).toString(), u"true"_s);
        QVERIFY(r.showsImage(u"webtoon_"_s + shape, two.center(), 2, 6));
        const auto stored = [&r] {
            return QJsonDocument::fromJson(r.h.prefs->getStoryImageViewerSetting().value_or(QString()).toUtf8())
                .object()
                .value(u"comic"_s)
                .toObject();
        };
        QTRY_COMPARE_WITH_TIMEOUT(stored().value(u"spread"_s).toString(), u"both"_s, kReaderTimeoutMs);
        QCOMPARE(stored().value(u"flow"_s).toString(), startsPaged ? QString() : u"paginated"_s);

        // Keys and the wheel turn the page, two images at a time.
        QVERIFY(r.click(u"content"_s));
        qsizetype from = r.count();
        r.key(Qt::Key(nextKey));
        QVERIFY(r.relocatedTo(u"3"_s, from));
        QCOMPARE(r.shownImages(), (QList<int>{3, 4}));
        from = r.count();
        r.wheel(r.imageRect(3).center(), -120);
        QVERIFY(r.relocatedTo(u"6"_s, from));
        QCOMPARE(r.shownImages(), (QList<int>{5, 6}));
        from = r.count();
        r.key(Qt::Key_PageUp);
        QVERIFY(r.relocatedTo(u"3"_s, from));
        r.key(Qt::Key_PageDown);
        QVERIFY(r.relocatedTo(u"6"_s, from));
        QTRY_COMPARE_WITH_TIMEOUT(r.storedEpisodeLocation(u"E1"_s), u"6"_s, kReaderTimeoutMs);

        // The next opening starts as the member left it.
        awaitTask(r.h.viewers->closeViewer());
        from = r.count();
        awaitTask(r.h.viewers->openEpisodeViewer(u"E1"_s, QString(), r.h.host));
        QVERIFY(r.waitFor(u"ready"_s, from));
        QVERIFY(r.h.run(QLatin1String(kPaged)).toBool());
        QCOMPARE(r.shownImages(), (QList<int>{5, 6}));
        QCOMPARE(r.h.run(u"document.getElementById('two-page').getAttribute('aria-pressed')"_s).toString(), u"true"_s);

        // Back to the strip, the pairs kept side by side.
        const std::optional<SentMessage> strip = changed(u"paging"_s);
        QVERIFY(strip);
        QCOMPARE(strip->object().value(u"comic"_s).toObject().value(u"flow"_s).toString(), u"scrolled"_s);
        QVERIFY(!r.h.run(QLatin1String(kPaged)).toBool());
        QCOMPARE(r.imageTop(3), r.imageTop(4));
        QVERIFY(r.imageTop(5) > r.imageTop(3));
    }

    // The controls' tracking events, through the client's handler to the service, in the
    // content group of the reader.
    void trackingEvents_data()
    {
        QTest::addColumn<FileTypeCode>("type");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("contentValue");
        QTest::addColumn<QString>("path");
        const QString webtoon = u"/viewer/storyWebtoon"_s;
        QTest::addRow("webtoon episode list") << FileTypeCode::storyWebtoon << true << QString() << u"episodes"_s
                                              << u"episode_list"_s << u"null"_s << webtoon;
        QTest::addRow("webtoon paging") << FileTypeCode::storyWebtoon << true << QString() << u"paging"_s << u"paging"_s
                                        << u"page"_s << webtoon;
        QTest::addRow("webtoon two pages") << FileTypeCode::storyWebtoon << true << QString() << u"two-page"_s
                                           << u"two_page"_s << u"true"_s << webtoon;
        QTest::addRow("webtoon full screen") << FileTypeCode::storyWebtoon << true << QString() << u"fullscreen"_s
                                             << u"fullscreen"_s << u"null"_s << webtoon;
        QTest::addRow("webtoon next episode") << FileTypeCode::storyComic << true << u"window.__BRIDGE__.display('3')"_s
                                              << u"next"_s << u"next"_s << u"null"_s << webtoon;
        QTest::addRow("story episode list") << FileTypeCode::epub << true << QString() << u"episodes"_s
                                            << u"episode_list"_s << QString() << u"/viewer/storyEpub"_s;
        QTest::addRow("audio track list") << FileTypeCode::mp3AudioBook << false << QString() << u"contents"_s
                                          << u"contents"_s << u"Y"_s << QString();
    }
    void trackingEvents()
    {
        QFETCH(FileTypeCode, type);
        QFETCH(bool, episode);
        QFETCH(QString, before);
        QFETCH(QString, control);
        QFETCH(QString, contentType);
        QFETCH(QString, contentValue);
        QFETCH(QString, path);
        ComicRun r;
        const QString item = episode ? u"E1"_s : u"A1"_s;
        const BookModel book = r.h.saveBook(episode ? u"B1"_s : item, type);
        if (type == FileTypeCode::mp3AudioBook)
            writeMp3Book(r.booksFolder(u"epub"_s, item));
        else if (type == FileTypeCode::epub)
            writeEpub(r.booksFolder(u"epub"_s, item));
        else
            writeImageEpisode(r.booksFolder(u"image"_s, item));
        r.h.service.on(FakeHost::apis, "GET", u"/contents/viewer/episode/next/E1/"_s,
                       FakeReply::json(QJsonObject{{u"next"_s, QJsonObject{{u"episode_uuid"_s, u"E2"_s}}}}));
        if (episode) {
            r.h.saveEpisode(item, book);
            awaitTask(r.h.viewers->openEpisodeViewer(item, QString(), r.h.host));
        } else {
            awaitTask(r.h.viewers->openBookViewer(item, QString(), r.h.host));
        }
        QVERIFY(r.waitFor(u"ready"_s));
        if (!before.isEmpty()) {
            const qsizetype from = r.count();
            r.h.run(before);
            QVERIFY(r.waitFor(u"relocated"_s, from));
        }

        const qsizetype from = r.count();
        QVERIFY(r.click(control));
        QVERIFY(r.waitFor(u"ma"_s, from));
        const auto found = [&]() -> std::optional<QJsonObject> {
            for (const QJsonObject &event : r.trackingEvents()) {
                const QJsonObject query = event.value(u"query"_s).toObject();
                if (query.value(u"content_type"_s).toString() == contentType)
                    return event;
            }
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(found(), kReaderTimeoutMs);
        const QJsonObject event = *found();
        const QJsonObject query = event.value(u"query"_s).toObject();
        QCOMPARE(query.value(u"content_value"_s).toString(), contentValue);
        if (!path.isEmpty())
            QVERIFY2(event.value(u"url"_s).toString().endsWith(path), qPrintable(event.value(u"url"_s).toString()));
    }

    // Space plays and pauses, wherever the focus is, and never moves to another track.
    void audioSpacePlaysAndPauses()
    {
        ComicRun r;
        r.h.saveBook(u"A1"_s, FileTypeCode::mp3AudioBook);
        writeMp3Book(r.booksFolder(u"epub"_s, u"A1"_s));
        awaitTask(r.h.viewers->openBookViewer(u"A1"_s, QString(), r.h.host));
        QVERIFY(r.waitFor(u"ready"_s));
        const auto stateAfter = [&r](qsizetype from, const QString &state) {
            return r.waitFor(u"audioState"_s, from,
                             [&](const QJsonObject &body) { return body.value(u"state"_s).toString() == state; });
        };

        // With the page focused, then with a toolbar button focused (which space would press).
        for (const QString &focus : {u"title"_s, u"contents"_s}) {
            QVERIFY(r.click(focus));
            qsizetype from = r.count();
            r.key(Qt::Key_Space);
            QVERIFY2(stateAfter(from, u"play"_s), qPrintable(focus));
            from = r.count();
            r.key(Qt::Key_Space);
            QVERIFY2(stateAfter(from, u"pause"_s), qPrintable(focus));
            QVERIFY(!r.names().mid(from).contains(u"audio.load"_s));
            QVERIFY(
                r.h.run(u"document.getElementById('player').currentSrc"_s).toString().endsWith(u"/A1/audio/01.mp3"_s));
        }
        // The list the button opened stays as it was: space did not press it.
        QCOMPARE(r.h.run(u"document.getElementById('tracks').hidden"_s).toBool(), false);
    }

    // At the end of the last track the next volume of the series is offered; taking it closes the
    // viewer and opens that book.
    void audioOffersTheNextVolume()
    {
        ComicRun r;
        r.h.saveBook(u"A1"_s, FileTypeCode::mp3AudioBook);
        writeMp3Book(r.booksFolder(u"epub"_s, u"A1"_s));
        const QJsonObject next{
            {u"book_id"_s, u"B2"_s}, {u"book_seq"_s, u"B2"_s}, {u"book_name"_s, u"<b>다음</b> 권"_s}};
        r.h.service.on(FakeHost::apis, "GET", u"/v3/viewer/next/A1/"_s,
                       FakeReply::json(QJsonObject{{u"data"_s, QJsonObject{{u"after_book"_s, next}}}}));
        auto owner = std::make_shared<RecordingOwner>(r.h);
        awaitTask(r.h.viewers->openBookViewer(u"A1"_s, QString(), owner));
        QVERIFY(r.waitFor(u"ready"_s));

        // The last track, played to its end.
        qsizetype from = r.count();
        QVERIFY(r.click(u"next"_s));
        QVERIFY(r.waitFor(u"audio.load"_s, from));
        QVERIFY(r.h.run(u"document.getElementById('end-bar').hidden"_s).toBool());
        from = r.count();
        r.h.run(u"(function () { var p = document.getElementById('player'); p.currentTime = p.duration - 0.2;"
                " p.play(); })()"_s);
        QVERIFY(r.waitFor(u"audioState"_s, from,
                          [](const QJsonObject &body) { return body.value(u"state"_s).toString() == u"ended"; }));
        QVERIFY(r.waitUntil(u"document.getElementById('end-bar').hidden === false"_s));
        QCOMPARE(r.h.run(u"document.getElementById('end-text').textContent"_s).toString(), u"<b>다음</b> 권"_s);
        QVERIFY(!r.screenshot(u"audio_end"_s).isNull());

        from = r.count();
        QVERIFY(r.click(u"end-action"_s));
        const std::optional<SentMessage> asked = r.waitFor(u"nextSeries"_s, from);
        QVERIFY(asked);
        QCOMPARE(asked->object().value(u"book_id"_s).toString(), u"B2"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!r.h.viewers->window(), kReaderTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(owner->calls, QStringList{u"openBookBySeq B2"_s}, kReaderTimeoutMs);
    }
};

QTEST_MAIN(tst_readers_comic)

#include "tst_readers_comic.moc"
