// The webtoon, spin-off and audio readers as the build assembles them, in real viewer windows
// served by the real content server: the webtoon reader shows an image episode's images in its
// package's order and pages with its own control; the spin-off reader frames the docent page the
// client names, and only a page of the content server; the audio reader plays an mp3 book's
// tracks over the Range route and reports them.

#include "readers/reader_books.h"
#include "readers/reader_run.h"

#include <QElapsedTimer>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <httplib.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;

namespace {

constexpr auto kStripImages = "Array.prototype.map.call(document.querySelectorAll('#content img.comic-page'),"
                              " function (i) { return i.getAttribute('src').split('/').pop() + ':' + i.naturalWidth; })"
                              ".join(',')";

// Whether the colour of the screenshot's pixel is near `expected`.
bool near(const QImage &image, QPoint at, const QColor &expected)
{
    if (image.isNull() || !image.rect().contains(at))
        return false;
    const QColor seen = image.pixelColor(at);
    return qAbs(seen.red() - expected.red()) < 16 && qAbs(seen.green() - expected.green()) < 16
        && qAbs(seen.blue() - expected.blue()) < 16;
}

// Grabs the window until the pixel at `at` (a fraction of the size) shows `expected`; the last
// grab is kept as the screenshot `name`.
bool showsColour(ReaderRun &r, const QString &name, QPointF at, const QColor &expected)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kReaderTimeoutMs) {
        const QImage shot = r.screenshot(name);
        if (near(shot, QPoint(int(shot.width() * at.x()), int(shot.height() * at.y())), expected))
            return true;
    }
    return false;
}

} // namespace

class tst_readers_media : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void webtoonShowsTheEpisodesImagesInOrder()
    {
        ReaderRun r;
        const BookModel book = r.h.saveBook(QStringLiteral("B1"), FileTypeCode::storyWebtoon);
        r.h.saveEpisode(QStringLiteral("E1"), book);
        writeImageEpisode(r.booksFolder(QStringLiteral("image"), QStringLiteral("E1")));
        awaitTask(r.h.viewers->openEpisodeViewer(QStringLiteral("E1"), QString(), r.h.host));
        QCOMPARE(r.h.viewers->window()->currentUrl().port(), r.h.server->port(PortKey::webtoon));

        const std::optional<SentMessage> ready = r.waitFor(QStringLiteral("ready"));
        QVERIFY2(ready, qPrintable(r.names().join(u',')));
        QCOMPARE(ready->object().value(u"images").toInt(), 3);
        QCOMPARE(r.h.run(QLatin1String(kStripImages)).toString(),
                 QStringLiteral("001.png:360,002.png:360,003.png:360"));
        const std::optional<SentMessage> first = r.waitFor(QStringLiteral("relocated"));
        QVERIFY(first);
        QCOMPARE(first->object().value(u"location").toString(), QStringLiteral("1"));
        QCOMPARE(first->object().value(u"location_percent").toDouble(), 33.3);
        QVERIFY(showsColour(r, QStringLiteral("webtoon"), QPointF(0.5, 0.15), kEpisodeColours.at(0)));

        const qsizetype from = r.count();
        QVERIFY(r.click(QStringLiteral("next")));
        const std::optional<SentMessage> moved = r.waitFor(QStringLiteral("relocated"), from);
        QVERIFY(moved);
        QCOMPARE(moved->object().value(u"location").toString(), QStringLiteral("2"));
        QCOMPARE(moved->object().value(u"location_percent").toDouble(), 66.7);
        QVERIFY(showsColour(r, QStringLiteral("webtoon-next"), QPointF(0.5, 0.15), kEpisodeColours.at(1)));

        // The last image is reached though it cannot scroll to the top of the view.
        const qsizetype before = r.count();
        QVERIFY(r.click(QStringLiteral("next")));
        const std::optional<SentMessage> last = r.waitFor(QStringLiteral("relocated"), before);
        QVERIFY(last);
        QCOMPARE(last->object().value(u"location").toString(), QStringLiteral("3"));
        QCOMPARE(last->object().value(u"location_percent").toDouble(), 100.0);
        QVERIFY(r.h.run(QStringLiteral("document.getElementById('next').disabled")).toBool());
    }

    void spinoffFramesTheDocentPage()
    {
        ReaderRun r;
        r.h.saveBook(QStringLiteral("D1"), FileTypeCode::docentBook);
        writeDocentPage(r.booksFolder(QStringLiteral("epub"), QStringLiteral("D1")));
        awaitTask(r.h.viewers->openBookViewer(QStringLiteral("D1"), QString(), r.h.host));
        QCOMPARE(r.h.viewers->window()->currentUrl().port(), r.h.server->port(PortKey::docent));
        QVERIFY2(r.waitFor(QStringLiteral("ready")), qPrintable(r.names().join(u',')));

        const QString docent
            = QStringLiteral("http://127.0.0.1:%1/D1/index.html").arg(r.h.server->port(PortKey::local));
        QVERIFY(r.waitUntil(QStringLiteral("document.getElementById('docent').src === '%1'").arg(docent)));
        QVERIFY(showsColour(r, QStringLiteral("spinoff"), QPointF(0.5, 0.5), kDocentColour));

        // A page of any other origin is never framed.
        r.h.run(QStringLiteral("window.loadDocentView({host: 'http://127.0.0.1:9/elsewhere.html'});"
                               "window.loadDocentView({host: 'javascript:alert(1)'});"));
        QVERIFY(r.waitFor(QStringLiteral("viewer.error")));
        QCOMPARE(r.h.run(QStringLiteral("document.getElementById('docent').src")).toString(), docent);
    }

    void audioPlaysTheBooksTracksOverRanges()
    {
        ReaderRun r;
        r.h.saveBook(QStringLiteral("A1"), FileTypeCode::mp3AudioBook);
        writeMp3Book(r.booksFolder(QStringLiteral("epub"), QStringLiteral("A1")));
        awaitTask(r.h.viewers->openBookViewer(QStringLiteral("A1"), QString(), r.h.host));
        QCOMPARE(r.h.viewers->window()->currentUrl().port(), r.h.server->port(PortKey::reader));

        QVERIFY2(r.waitFor(QStringLiteral("ready")), qPrintable(r.names().join(u',')));
        QVERIFY(r.h.viewers->window()->currentUrl().path().endsWith(QStringLiteral("/audio/index.html")));
        const std::optional<SentMessage> loaded = r.waitFor(QStringLiteral("audio.load"));
        QVERIFY(loaded);
        QCOMPARE(loaded->object().value(u"location").toString(), QStringLiteral("0:0"));
        QCOMPARE(loaded->object().value(u"location_percent").toDouble(), 0.0);
        QVERIFY(r.h.run(QStringLiteral("document.getElementById('player').duration > 1")).toBool());

        // The player's address answers its ranges with 206 and the exact bytes.
        const QUrl track(r.h.run(QStringLiteral("document.getElementById('player').currentSrc")).toString());
        QCOMPARE(track.port(), r.h.server->port(PortKey::local));
        QCOMPARE(track.path(), QStringLiteral("/A1/audio/01.mp3"));
        httplib::Client client("127.0.0.1", track.port());
        const httplib::Result part = client.Get(track.path().toStdString(), {{"Range", "bytes=100-199"}});
        QVERIFY(part);
        QCOMPARE(part->status, 206);
        QCOMPARE(QByteArray::fromStdString(part->body), toneMp3().mid(100, 100));
        QCOMPARE(QString::fromStdString(part->get_header_value("Content-Range")),
                 QStringLiteral("bytes 100-199/%1").arg(toneMp3().size()));

        // Playing and pausing are reported, a seek included (it needs a range).
        qsizetype from = r.count();
        r.h.run(QStringLiteral("document.getElementById('player').play()"));
        const std::optional<SentMessage> playing
            = r.waitFor(QStringLiteral("audioState"), from,
                        [](const QJsonObject &body) { return body.value(u"state").toString() == u"play"; });
        QVERIFY2(playing, qPrintable(r.names().join(u',')));
        r.h.run(QStringLiteral("document.getElementById('player').currentTime = 1.2"));
        QVERIFY(r.waitUntil(QStringLiteral("document.getElementById('player').currentTime >= 1.2")));
        r.h.run(QStringLiteral("document.getElementById('player').pause()"));
        const std::optional<SentMessage> paused
            = r.waitFor(QStringLiteral("audioState"), from,
                        [](const QJsonObject &body) { return body.value(u"state").toString() == u"pause"; });
        QVERIFY(paused);
        QVERIFY(paused->object().value(u"location").toString().startsWith(QStringLiteral("0:1")));
        r.screenshot(QStringLiteral("audio"));

        // The next track, from the reader's own control.
        from = r.count();
        QVERIFY(r.click(QStringLiteral("next")));
        const std::optional<SentMessage> second = r.waitFor(QStringLiteral("audio.load"), from);
        QVERIFY(second);
        QCOMPARE(second->object().value(u"location").toString(), QStringLiteral("1:0"));
        QCOMPARE(second->object().value(u"location_percent").toDouble(), 50.0);
        QCOMPARE(QUrl(r.h.run(QStringLiteral("document.getElementById('player').currentSrc")).toString()).path(),
                 QStringLiteral("/A1/audio/02.mp3"));
    }
};

QTEST_MAIN(tst_readers_media)

#include "tst_readers_media.moc"
