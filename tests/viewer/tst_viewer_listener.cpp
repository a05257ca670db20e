// The reader page's messages as the running client answers them, over a real reader page posting
// on both channels: positions, display settings, window state, the page call of "audio.load", the
// reading log, the browser opener, and the rejection of malformed messages (one info line, nothing
// stored or sent, and the next message still works).

#include "listener_fixture.h"
#include "service/models/viewer/viewer_log_models.h"
#include "shell/window/key_util.h"
#include "support/fake_viewer_window.h"
#include "viewer/reports/viewer_log_util.h"

#include <QJsonArray>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

// The compact JSON text of an object, the form in which the named channel's tests hand over a
// body.
QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Bytes that are not a JSON object become an empty object, so a missing field fails its comparison
// instead of crashing the test.
QJsonObject bodyOf(const RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

// Counts logs of every mode on both hosts. The tests here read it before they close the viewer, so
// a close log does not mix in.
QList<RecordedRequest> readingLogs(FakeService &service)
{
    return service.requests(FakeHost::api, QStringLiteral("/v3/viewer/readingbooklog/"))
        + service.requests(FakeHost::apis, QStringLiteral("/v3/viewer/readingbooklog/"));
}

// The values need converting: the percent is text with a sign and a fraction, and the time has a
// fraction. They are expected back as 37.5 and 1700000000.
const QJsonObject kPosition{{QStringLiteral("location"), QStringLiteral("epubcfi(/6/8!/4/2)")},
                            {QStringLiteral("location_percent"), QStringLiteral("37.5%")},
                            {QStringLiteral("updated_at"), 1700000000.9}};

} // namespace

// Each test builds its own ListenerHarness, opens a viewer, posts messages as the page would,
// waits on handled() and then looks at the stores, the requests and the window.
class tst_viewer_listener : public QObject
{
    Q_OBJECT

public:
    // Runs before Qt Test creates the application object, because Qt WebEngine cannot be set up
    // once it exists.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // The two switches are crossed, giving four rows: either channel must lead to the same stored
    // position, for a book as for an episode.
    void relocatedStoresThePosition_data()
    {
        QTest::addColumn<bool>("webMessage");
        QTest::addColumn<bool>("episode");
        QTest::newRow("book, named interface") << false << false;
        QTest::newRow("book, web message") << true << false;
        QTest::newRow("episode, named interface") << false << true;
        QTest::newRow("episode, web message") << true << true;
    }
    void relocatedStoresThePosition()
    {
        QFETCH(bool, webMessage);
        QFETCH(bool, episode);
        ListenerHarness l;
        const BookModel book = l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        if (episode) {
            l.h.saveEpisode(QStringLiteral("E1"), book);
            QVERIFY(l.openEpisode(QStringLiteral("E1")));
        } else {
            QVERIFY(l.openBook(QStringLiteral("B1")));
        }
        QVERIFY(l.handled());
        // Cleared only after the opening's own messages are handled. Otherwise their overlay calls
        // could be counted with the one expected from "relocated".
        l.h.overlays.calls.clear();

        // The channels differ in shape. A web message is one text holding a pair of name and body
        // object, while the named channel takes the name apart from the body, here as JSON text.
        if (webMessage)
            l.postWeb(QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("relocated"), kPosition}).toJson()));
        else
            l.postNamedText(QStringLiteral("relocated"), jsonText(kPosition));
        QVERIFY(l.handled());

        QCOMPARE(l.h.overlays.calls, QStringList{QStringLiteral("hide")});
        const ViewerLogUtil &log = l.h.container.read<ViewerLogUtil>();
        QCOMPARE(log.location, QStringLiteral("epubcfi(/6/8!/4/2)"));
        QCOMPARE(log.viewPercent, std::nullopt); // 37.5 is no whole percent
        if (episode) {
            const std::optional<EpisodeHistoryModel> stored = l.h.db().getEpisodeHistory(QStringLiteral("E1"));
            QVERIFY(stored);
            QCOMPARE(stored->location, QStringLiteral("epubcfi(/6/8!/4/2)"));
            QCOMPARE(stored->locationPercent, 37.5);
            // The fraction of 1700000000.9 is dropped, not rounded up to 1700000001.
            QCOMPARE(stored->updatedAt, 1700000000);
            // An episode's position must not spill over into a history row of the book it belongs
            // to.
            QVERIFY(!l.h.db().getHistory(QStringLiteral("B1")));
        } else {
            const std::optional<History> stored = l.h.db().getHistory(QStringLiteral("B1"));
            QVERIFY(stored);
            QCOMPARE(stored->location, QStringLiteral("epubcfi(/6/8!/4/2)"));
            QCOMPARE(stored->locationPercent, 37.5);
            QCOMPARE(stored->updatedAt, 1700000000);
            QCOMPARE(stored->lastDateMs, 1700000000);
            QCOMPARE(stored->memSeq, 99);
            // The open window's own copy of the history follows the stored row, so code that reads
            // the context sees the new position without going to the database.
            QCOMPARE(l.h.viewers->context()->viewerSetting.history->location, stored->location);
        }
        awaitTask(l.h.viewers->closeViewer());
    }

    // Web message rows leave the name empty because it belongs inside their text. Each body
    // carries a SECRET marker, which the test then looks for in the log line: the line may say
    // what was wrong but not repeat the member's data.
    void malformedMessagesAreRejected_data()
    {
        QTest::addColumn<bool>("webMessage");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");

        QTest::newRow("updated_at as text") << false << "relocated"
                                            << R"({"location":"SECRET-1","updated_at":"1700000000"})"
                                            << R"(Reader message rejected: relocated: "updated_at" is not a number)";
        QTest::newRow("relocated without its location")
            << false << "relocated"
            << R"({"location_percent":"SECRET-2","updated_at":1700000000})"
            << R"(Reader message rejected: relocated: "location" is missing)";
        QTest::newRow("relocated body not an object")
            << false << "relocated"
            << "[\"SECRET-3\"]"
            << "Reader message rejected: relocated: the body is not the JSON text of an object";
        QTest::newRow("highlight colour a number")
            << false << "insertHighlight"
            << R"({"cfi":"SECRET-4","color":5,"updated_at":1700000000})"
            << R"(Reader message rejected: insertHighlight: "color" is not text)";
        QTest::newRow("highlight updated_at as text")
            << false << "insertHighlight"
            << R"({"cfi":"SECRET-5","color":"red","updated_at":"now"})"
            << R"(Reader message rejected: insertHighlight: "updated_at" is not a number)";
        // Pasted unchecked into {"x": ..., "y": 3}, this x would still give valid JSON, with a
        // second y and a foreign key. Text as such is not refused, as "12" is taken elsewhere in
        // these tests; this one is refused because it is no whole number.
        QTest::newRow("window position spliced into text")
            << false << "getWindowPosition"
            << "{\"x\":\"1, \\\"y\\\": 2, \\\"SECRET-6\\\": 0\",\"y\":3}"
            << R"(Reader message rejected: getWindowPosition: "x" and "y" are not whole numbers)";
        QTest::newRow("not JSON") << true << ""
                                  << "SECRET-7 [\"relocated\""
                                  << "Reader web message dropped: not JSON";
        QTest::newRow("not an array") << true << ""
                                      << R"({"relocated":"SECRET-8"})"
                                      << "Reader web message dropped: not an array";
        QTest::newRow("one-element array") << true << ""
                                           << R"(["SECRET-9"])"
                                           << "Reader web message dropped: not a pair of name and body";
        // The pair has the right length and a proper body, so the name's type is the one thing
        // wrong with it.
        QTest::newRow("name a number") << true << ""
                                       << R"([5,{"location":"SECRET-10","updated_at":1}])"
                                       << "Reader web message dropped: its name is not text";
    }
    void malformedMessagesAreRejected()
    {
        QFETCH(bool, webMessage);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, line);
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        QVERIFY(l.openBook(QStringLiteral("B1")));
        QVERIFY(l.handled());
        // The reading log that the page starts by itself must be in before the counts are taken,
        // or it would look like a request caused by the malformed message.
        QTRY_COMPARE_WITH_TIMEOUT(readingLogs(l.h.service).size(), 1, 10000);
        const int rejectedBefore = int(l.rejectionLines().size());
        // Tracking records of the opening may still go out meanwhile; nothing else may.
        const auto sentToService = [&l] {
            int count = 0;
            for (const RecordedRequest &request : l.h.service.requests())
                count += request.host == FakeHost::userAct ? 0 : 1;
            return count;
        };
        // Both messages posted below are covered by this count: the malformed one sends nothing,
        // and neither does a good "relocated".
        const int requestsBefore = sentToService();
        // Created after the opening, so it sees just the changes made from here on. The single one
        // expected below belongs to the good message.
        QSignalSpy changes(&l.h.db(), &storage::DatabaseStateNotifier::tableChanged);

        if (webMessage)
            l.postWeb(text);
        else
            l.postNamedText(name, text);
        // The next good message is handled as usual.
        l.postNamedText(QStringLiteral("relocated"),
                        R"({"location":"good","location_percent":10,"updated_at":1700000001})");
        QVERIFY(l.handled());

        // The good message was posted right behind the bad one, so its position being stored shows
        // that the rejection did not stop the handling of later messages.
        QCOMPARE(l.h.db().getHistory(QStringLiteral("B1"))->location, QStringLiteral("good"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("history_drift"));
        QCOMPARE(l.sql(QStringLiteral("SELECT COUNT(*) FROM highlight_drift")), QStringLiteral("0"));
        QVERIFY(!l.h.prefs->getViewerWindowPosition());
        QCOMPARE(sentToService(), requestsBefore);

        // Leaves out the lines written during the opening, so the one that remains is about the
        // message under test.
        const QStringList rejected = l.rejectionLines().mid(rejectedBefore);
        QCOMPARE(rejected.size(), 1);
        QVERIFY2(rejected.at(0).contains(line), qPrintable(rejected.at(0)));
        QVERIFY(rejected.at(0).contains(QStringLiteral("[INFO]")));
        QVERIFY2(!rejected.at(0).contains(QStringLiteral("SECRET")), qPrintable(rejected.at(0)));
        awaitTask(l.h.viewers->closeViewer());
    }

    void readyAndOpacity()
    {
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        QVERIFY(l.openBook(QStringLiteral("B1")));
        QVERIFY(l.handled());
        QQuickWindow *window = l.h.viewers->window()->window();

        // Nothing stored: the page's "ready" makes the window fully opaque and hides the overlay.
        window->setOpacity(0.3);
        // The opening may have hidden the overlay already. Clearing the list ties the "hide"
        // checked below to this "ready" alone.
        l.h.overlays.calls.clear();
        l.postWeb(QStringLiteral(R"(["ready", ""])"));
        QVERIFY(l.handled());
        QCOMPARE(window->opacity(), 1.0);
        QCOMPARE(l.h.overlays.calls, QStringList{QStringLiteral("hide")});

        // The preference holds a percent and the window takes a fraction, so 40 becomes 0.4. The
        // body does not matter to "ready": empty text worked above, and undefined works here.
        l.h.prefs->setViewerOpacity(40);
        l.postNamed(QStringLiteral("ready"), QStringLiteral("undefined"));
        QVERIFY(l.handled());
        QCOMPARE(window->opacity(), 0.4);

        l.postNamedText(QStringLiteral("opacity"), QStringLiteral("55"));
        QVERIFY(l.handled());
        QCOMPARE(window->opacity(), 0.55);
        // The "opacity" message has two effects, the window's fraction and the stored percent, so
        // the next viewer's "ready" finds the same value.
        QCOMPARE(l.h.prefs->getViewerOpacity(), 55.0);

        l.postNamedText(QStringLiteral("opacity"), QStringLiteral("abc"));
        QVERIFY(l.handled());
        // Text that is no number falls back to full opacity, and 100 replaces the 55 stored
        // before.
        QCOMPARE(window->opacity(), 1.0);
        QCOMPARE(l.h.prefs->getViewerOpacity(), 100.0);
        awaitTask(l.h.viewers->closeViewer());
    }

    // An opacity not above 0 would leave this viewer and every later one invisible: it counts as no
    // number (full opacity, and 100 stored); one past 100 is limited to 100. "ready" takes a value
    // stored before the same way.
    void opacityOutOfRange()
    {
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        QVERIFY(l.openBook(QStringLiteral("B1")));
        QVERIFY(l.handled());
        QQuickWindow *window = l.h.viewers->window()->window();

        // One row of the table below. For an "opacity" row the stored field is not used; for a
        // "ready" row the body is not.
        struct Case
        {
            const char *name;
            QString message;
            QString body; // for "opacity"
            double stored; // before "ready"
            double opacity;
            double storedAfter;
        };
        const QString opacity = QStringLiteral("opacity");
        const QString ready = QStringLiteral("ready");
        // The lower bound is 0 itself, not one percent: 0.5 is kept, stored as 0.5 and shown as
        // 0.5 / 100 = 0.005. Past the top, 250 and 180 both end as 100 and full opacity.
        const Case cases[] = {
            {"opacity 0", opacity, QStringLiteral("0"), 0, 1.0, 100},
            {"negative opacity", opacity, QStringLiteral("-20"), 0, 1.0, 100},
            {"opacity past 100", opacity, QStringLiteral("250"), 0, 1.0, 100},
            {"opacity just above 0", opacity, QStringLiteral("0.5"), 0, 0.005, 0.5},
            {"ready with 0 stored", ready, QString(), 0, 1.0, 100},
            {"ready with a negative value stored", ready, QString(), -5, 1.0, 100},
            {"ready with a value past 100 stored", ready, QString(), 180, 1.0, 100},
            {"ready with a value in range stored", ready, QString(), 35, 0.35, 35},
        };
        for (const Case &c : cases) {
            // No row expects 0.3, so a message that left the window alone fails its row. All rows
            // share one window, which makes this reset necessary.
            window->setOpacity(0.3);
            if (c.message == ready) {
                l.h.prefs->setViewerOpacity(c.stored);
                l.postWeb(QStringLiteral(R"(["ready", ""])"));
            } else {
                l.postNamedText(opacity, c.body);
            }
            QVERIFY2(l.handled(), c.name);
            // The comparison is relative, which absorbs rounding of the fraction. It works here
            // because no row expects 0.
            QVERIFY2(qFuzzyCompare(window->opacity(), c.opacity),
                     qPrintable(QStringLiteral("%1: window opacity %2").arg(c.name).arg(window->opacity())));
            // An empty preference never equals a number, so a value that was not stored fails
            // here. The -1 in the text stands for that case.
            QVERIFY2(l.h.prefs->getViewerOpacity() == c.storedAfter,
                     qPrintable(
                         QStringLiteral("%1: stored %2").arg(c.name).arg(l.h.prefs->getViewerOpacity().value_or(-1))));
        }
        awaitTask(l.h.viewers->closeViewer());
    }

    // The quoting in the body column matters: a quoted text posts JSON text, bare braces post a
    // script object, and undefined posts no body.
    void storedPreferences_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("body"); // a script expression; undefined for none
        QTest::addColumn<QStringList>("expected"); // key=value per written preference

        // Each of the two keys leads to a preference of its own, and both receive the whole text,
        // not just their own section.
        const QString both = QStringLiteral(R"({"epub":{"fontSize":3},"comic":{"flow":"S"}})");
        QTest::newRow("view settings: empty pdf stores nothing") << "viewSettings"
                                                                 << R"('{"pdf":{}}')" << QStringList();
        QTest::newRow("view settings: pdf not an object stores nothing") << "viewSettings"
                                                                         << R"('{"pdf":"x"}')" << QStringList();
        QTest::newRow("view settings: one text under two keys")
            << "viewSettings" << json::literal(both)
            << QStringList{u"epub_viewer_setting="_s + both, u"story_image_viewer_setting="_s + both};
        QTest::newRow("view settings: pdf")
            << "viewSettings"
            << R"('{"pdf":{"zoom":2}}')" << QStringList{R"(pdf_viewer_setting={"pdf":{"zoom":2}})"};
        // The position is written anew from its two numbers, so the blanks of the message are gone
        // in the stored text. The negative y is accepted.
        QTest::newRow("position inside the displays")
            << "getWindowPosition"
            << R"('{"x": 10, "y": -20}')" << QStringList{R"(viewer_window_position={"x":10,"y":-20})"};
        // Whole numbers sent as text are taken too, but stored as numbers: "12" becomes 12.
        QTest::newRow("position as whole-number texts")
            << "getWindowPosition"
            << R"({"x": "12", "y": "7"})" << QStringList{R"(viewer_window_position={"x":12,"y":7})"};
        // Nothing is stored, instead of a corrected position.
        QTest::newRow("position off the displays") << "getWindowPosition"
                                                   << R"('{"x": 99999, "y": 10}')" << QStringList();
        QTest::newRow("position not whole") << "getWindowPosition"
                                            << R"('{"x": 1.5, "y": 10}')" << QStringList();
        // Unlike the position, the size keeps the text of the message, blanks included.
        QTest::newRow("size as sent") << "resize"
                                      << R"('{"width": 900, "height": 700}')"
                                      << QStringList{R"(webview_size={"width": 900, "height": 700})"};
        // Without a body the message still stores something, the default of 1080 by 730. A body
        // with a size that is not whole, as in the next row, stores nothing.
        QTest::newRow("size without a body: the default")
            << "resize"
            << "undefined" << QStringList{R"(webview_size={"width": 1080, "height": 730})"};
        QTest::newRow("size not whole") << "resize"
                                        << R"('{"width": 900, "height": 700.5}')" << QStringList();
    }
    void storedPreferences()
    {
        QFETCH(QString, name);
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        QVERIFY(l.openBook(QStringLiteral("B1")));
        // Their order sets the order of the expected lists, epub before story image. All five are
        // read in every row, so a message that wrote to a wrong preference fails too.
        const QStringList keys{u"pdf_viewer_setting"_s, u"epub_viewer_setting"_s, u"story_image_viewer_setting"_s,
                               u"viewer_window_position"_s, u"webview_size"_s};
        l.postNamed(name, body);
        QVERIFY(l.handled());
        QStringList written;
        // A preference that was never written gives no value and adds no entry, so an empty
        // expected list means that none of the five was touched.
        for (const QString &key : keys) {
            if (const std::optional<QString> value = l.h.prefs->getString(key))
                written.append(key + u'=' + *value);
        }
        QCOMPARE(written, expected);
        awaitTask(l.h.viewers->closeViewer());
    }

    void externalLinkOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // "" for nothing
        // The & and # after the question mark are escaped as %26 and %23, so "b=1&c=2#top" stays
        // in the query: the address opened has neither a second parameter nor a fragment.
        QTest::newRow("https, & and # kept in the query") << "https://example.com/a?b=1&c=2#top"
                                                          << "https://example.com/a?b=1%26c=2%23top";
        QTest::newRow("http") << "http://example.com/"
                              << "http://example.com/";
        QTest::newRow("local file") << "file:///etc/passwd"
                                    << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "";
        // Any scheme but http and https is refused. Passing this one on could start another
        // program with text chosen by the page.
        QTest::newRow("other program's scheme") << "tindralpcviewer://login?x=1"
                                                << "";
        QTest::newRow("no body") << ""
                                 << "";
    }
    void externalLinkOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        QVERIFY(l.openBook(QStringLiteral("B1")));
        l.postNamedText(QStringLiteral("externalLink"), address);
        QVERIFY(l.handled());
        // handled() has returned by now, so an empty list means the address was refused, not that
        // it is still under way.
        if (opened.isEmpty()) {
            QVERIFY(l.launcher.opened.isEmpty());
        } else {
            QCOMPARE(l.launcher.opened.size(), 1);
            // Compared in fully encoded form, so the escapes %26 and %23 are checked as they are
            // and not in a decoded display form.
            QCOMPARE(l.launcher.opened.at(0).toString(QUrl::FullyEncoded), opened);
        }
        awaitTask(l.h.viewers->closeViewer());
    }

    void fullScreenKeepsOneEscapeKeyPerWindow()
    {
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        shell::KeyUtil &keys = l.h.container.read<shell::KeyUtil>();
        keys.registerHotKeys();
        QVERIFY(l.openBook(QStringLiteral("B1")));
        QQuickWindow *window = l.h.viewers->window()->window();
        ViewerWebviewListenerUtil *listener = l.listener();
        QVERIFY(listener);
        // Escape does nothing before the page asked for full screen.
        QVERIFY(keys.handleKeyPress(Qt::Key_Escape, Qt::NoModifier));
        // The key press is reported as handled even so; what matters is that it changed nothing.
        QVERIFY(!listener->isFullScreen());

        // An odd number of toggles, off to on to off to on, ends in full screen. It also enters
        // full screen twice, which would leave two Escape keys if each entry added one.
        for (int i = 0; i < 3; ++i)
            l.postNamed(QStringLiteral("toggleFullScreen"), QStringLiteral("null"));
        QVERIFY(l.handled());
        QVERIFY(listener->isFullScreen());
        QVERIFY(window->windowStates() & Qt::WindowFullScreen);
        QVERIFY(listener->hasEscapeHotKey());

        // One press, one toggle, however many requests came before.
        QVERIFY(keys.handleKeyPress(Qt::Key_Escape, Qt::NoModifier));
        // Two registered keys would toggle twice on one press and end in full screen again, so
        // leaving it here rules that out.
        QVERIFY(!listener->isFullScreen());
        QVERIFY(!(window->windowStates() & Qt::WindowFullScreen));
        // Escape toggles rather than just leaves: the key stays registered after full screen ends,
        // and the second press goes back in.
        QVERIFY(keys.handleKeyPress(Qt::Key_Escape, Qt::NoModifier));
        QVERIFY(listener->isFullScreen());

        // Closing removes the key with the window.
        const std::shared_ptr<ViewerWindowContext> context = l.h.viewers->context();
        // The listener is still asked after the close. The shared context taken above is held for
        // that, as the raw pointer does not keep anything alive.
        awaitTask(l.h.viewers->closeViewer());
        QVERIFY(listener->isDisposed());
        QVERIFY(!listener->hasEscapeHotKey());
        // A disposed listener turns the key down and changes nothing: full screen still reads as
        // the last press left it.
        QVERIFY(!listener->onHotKey(Qt::Key_Escape));
        QVERIFY(listener->isFullScreen());
    }

    void hideTaskbarUpdatesTheStoredSetting()
    {
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        QVERIFY(l.openBook(QStringLiteral("B1")));
        // The starting value has to be true, or the "false" posted next would prove nothing.
        QCOMPARE(l.h.db().getViewerSetting(QStringLiteral("B1"))->hideTaskbar, true);
        l.postNamedText(QStringLiteral("hideTaskbar"), QStringLiteral("false"));
        QVERIFY(l.handled());
        QCOMPARE(l.h.db().getViewerSetting(QStringLiteral("B1"))->hideTaskbar, false);
        // The first message carried the text "false", this one a script boolean. Both forms have
        // to reach the stored setting.
        l.postNamed(QStringLiteral("hideTaskbar"), QStringLiteral("true"));
        QVERIFY(l.handled());
        QCOMPARE(l.h.db().getViewerSetting(QStringLiteral("B1"))->hideTaskbar, true);
        awaitTask(l.h.viewers->closeViewer());
    }

    void audioLoadHandsTheOpeningLocationOverEncoded()
    {
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        // Quotes and a closing parenthesis: pasted between quotes this would end the call.
        const QString location = QStringLiteral(R"(epubcfi(/6/4!/2'),alert("x"),(')");
        QVERIFY(l.openBook(QStringLiteral("B1"), location));
        // Gives the page a display function that notes its argument in window.__calls, so the test
        // can see exactly what text arrived after the trip through a script call.
        l.h.run(QStringLiteral(
            "window.__BRIDGE__ = { display: function (at) { window.__calls.push(['display', at]); } };"));
        l.postNamedText(QStringLiteral("audio.load"),
                        QStringLiteral(R"({"location":"here","location_percent":"40%"})"));
        QVERIFY(l.handled());
        QTRY_COMPARE_WITH_TIMEOUT(l.h.run(QStringLiteral("window.__calls.length")).toInt(), 1, 10000);
        // Equality character for character shows that the quotes and the parenthesis arrived as
        // data. The argument is the location given at the opening, not the "here" of the message,
        // which goes to the log.
        QCOMPARE(l.h.run(QStringLiteral("window.__calls[0][1]")).toString(), location);
        const ViewerLogUtil &log = l.h.container.read<ViewerLogUtil>();
        QCOMPARE(log.location, QStringLiteral("here"));
        // "40%" is a whole percent once the sign is dropped, so it is kept, unlike the 37.5 of the
        // "relocated" test.
        QCOMPARE(log.viewPercent, 40);
        awaitTask(l.h.viewers->closeViewer());
    }

    void setHistoryPostsThePosition()
    {
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        // The reply has to be in place before the viewer opens, and it covers the POST alone.
        l.h.service.on(FakeHost::api, "POST", QStringLiteral("/v3/viewer/history/B1"),
                       FakeReply::json(QJsonObject{{QStringLiteral("RESP_CD"), QStringLiteral("0000")}}));
        QVERIFY(l.openBook(QStringLiteral("B1")));
        // Needs the decoded object: its text form is rejected.
        l.postNamedText(QStringLiteral("setHistory"), QStringLiteral(R"({"body":{"location":"L1"}})"));
        // Posted after the text form. Both name a location, so the single post expected below,
        // with this one's location, shows that the first was refused.
        l.postNamed(QStringLiteral("setHistory"), QStringLiteral(R"({body: {location: 'epubcfi(/6/2)'}})"));
        QVERIFY(l.handled());
        // The opening also asked for the service's history (a GET); only the page's position is posted.
        const auto posts = [&l] {
            QList<RecordedRequest> found;
            for (const RecordedRequest &request : l.h.service.requests(FakeHost::api, u"/v3/viewer/history/B1"_s)) {
                if (request.method == "POST")
                    found.append(request);
            }
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(posts().size(), 1, 10000);
        const QJsonObject sent
            = bodyOf(l.h.service.lastRequest(FakeHost::api, QStringLiteral("/v3/viewer/history/B1")));
        QCOMPARE(sent.value(u"location").toString(), QStringLiteral("epubcfi(/6/2)"));
        // The page's message has no time of its own; updated_at is added before the position is
        // sent.
        QVERIFY(sent.value(u"updated_at").toDouble() > 1700000000);
        awaitTask(l.h.viewers->closeViewer());
    }

    // The log goes out after the book's own push, also when the window holds one of its episodes:
    // it carries the book's percent, not the episode's.
    void audioStateSendsTheReadingLog_data()
    {
        // The docent book is the one type here with a method name of its own; the audio types are
        // opened through an episode.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("method");
        QTest::newRow("epub") << int(FileTypeCode::epub) << false << "readingbooklog";
        QTest::newRow("docentBook") << int(FileTypeCode::docentBook) << false << "docentbooklog";
        QTest::newRow("mp3AudioBook episode") << int(FileTypeCode::mp3AudioBook) << true << "readingbooklog";
        QTest::newRow("pdfReadingBook episode") << int(FileTypeCode::pdfReadingBook) << true << "readingbooklog";
    }
    void audioStateSendsTheReadingLog()
    {
        QFETCH(int, type);
        QFETCH(bool, episode);
        QFETCH(QString, method);
        ListenerHarness l;
        const BookModel book = l.h.saveBook(QStringLiteral("B1"), FileTypeCode(type));
        History bookPosition;
        bookPosition.location = QStringLiteral("12");
        // 40 for the book and 70 for the episode below: different numbers, so the percent in the
        // log tells whose position was used.
        bookPosition.locationPercent = 40;
        l.h.db().saveHistory(QStringLiteral("B1"), bookPosition);
        if (episode) {
            l.h.saveEpisode(QStringLiteral("E1"), book);
            EpisodeHistoryModel episodePosition;
            episodePosition.location = QStringLiteral("7");
            episodePosition.locationPercent = 70;
            l.h.db().saveEpisodeHistory(QStringLiteral("E1"), episodePosition);
        }
        QVERIFY(episode ? l.openEpisode(QStringLiteral("E1")) : l.openBook(QStringLiteral("B1")));
        // The reader posts "audioState" as it starts.
        QTRY_COMPARE_WITH_TIMEOUT(readingLogs(l.h.service).size(), 1, 10000);
        const QJsonObject log = bodyOf(readingLogs(l.h.service).at(0));
        QCOMPARE(log.value(u"method").toString(), method);
        QCOMPARE(log.value(u"view_percent").toInt(), 40);
        QCOMPARE(log.value(u"mode").toString(), QStringLiteral("open"));
        // For the episode rows too, the log names the book and not E1.
        QCOMPARE(log.value(u"book_seq").toString(), QStringLiteral("B1"));
        QCOMPARE(log.value(u"os_div").toString(), QStringLiteral("F"));
        // Nineteen characters fit a date of ten, one separator and a time of eight, so there is
        // neither a fraction of a second nor a time zone.
        QVERIFY(log.value(u"read_at").toString().size() == 19);
        awaitTask(l.h.viewers->closeViewer());
    }

    void windowMessages()
    {
        ListenerHarness l;
        // Created before the page error is posted and not handed to anything: while it exists,
        // reports reach it.
        RecordingCrashReporter reporter;
        l.h.saveBook(QStringLiteral("P1"), FileTypeCode::pdf);
        QVERIFY(l.openBook(QStringLiteral("P1")));
        // A PDF book's path is "pdf_path", never stored: the empty JSON string.
        QCOMPARE(l.h.run(QStringLiteral("window.__replies[1]")).toString(), QStringLiteral("\"\""));

        // A reference, not a copy, so the checks below see what later messages change without
        // reading the container again.
        ViewerLogUtil &log = l.h.container.read<ViewerLogUtil>();
        // Losing the focus comes over the named channel and gaining it over web messages, so this
        // pair covers both ways in.
        l.postNamed(QStringLiteral("onWindowUnfocus"), QStringLiteral("null"));
        QVERIFY(l.handled());
        QVERIFY(log.isBackground);
        l.postWeb(QStringLiteral(R"(["onWindowFocus", {}])"));
        QVERIFY(l.handled());
        QVERIFY(!log.isBackground);

        l.postNamedText(QStringLiteral("viewer.error"), QStringLiteral("page broke"));
        QVERIFY(l.handled());
        QVERIFY(l.console.contains(QStringLiteral("Viewer error: page broke")));
        // The console line has a prefix, while the report carries the page's text alone.
        QCOMPARE(reporter.events.size(), 1);
        QCOMPARE(reporter.events.at(0).text, QStringLiteral("page broke"));

        // Names of other features and names outside the table are handled quietly.
        const qsizetype rejectedBefore = l.rejectionLines().size();
        // Unknown names differ from malformed messages: the pair itself is well formed, so no
        // rejection line is due.
        for (const char *name : {"window.focus", "onWindowMinimize", "initTts", "getEpisodes", "noSuchName"})
            l.postWeb(QStringLiteral(R"(["%1", {}])").arg(QLatin1String(name)));
        QVERIFY(l.handled());
        QCOMPARE(l.rejectionLines().size(), rejectedBefore);

        l.postNamed(QStringLiteral("closeWindow"), QStringLiteral("null"));
        // The page's message starts the close and gives the test no task to await, so it polls
        // twice: for the window to go, then for the sequence behind it to end before the harness
        // is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!l.h.viewers->isAnyOpen(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(l.h.viewers->runningCloses(), 0, 10000);
    }

    void trackingMessages()
    {
        ListenerHarness l;
        l.h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        QVERIFY(l.openBook(QStringLiteral("B1")));
        const auto highlightEvents = [&l] {
            int count = 0;
            // Filtered by the event's key, since the opening sends tracking records of its own to
            // the same host.
            for (const RecordedRequest &request : l.h.service.requests(FakeHost::userAct, QStringLiteral("/"))) {
                if (request.body.contains("fpcv_highlights_detail"))
                    ++count;
            }
            return count;
        };
        // An unknown key goes first. The known one behind it must still be sent, and the count of
        // one below leaves no room for a duplicate.
        l.postNamedText(QStringLiteral("ma"), QStringLiteral(R"({"key":"unknown","value":1})"));
        l.postNamed(QStringLiteral("ma"), QStringLiteral(R"({key: 'fpcv_highlights_detail'})"));
        QVERIFY(l.handled());
        QTRY_COMPARE_WITH_TIMEOUT(highlightEvents(), 1, 10000);
        awaitTask(l.h.viewers->closeViewer());
    }
};

// Supplies main(), which also calls initMain(). The moc include below is needed because the class
// with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(tst_viewer_listener)

#include "tst_viewer_listener.moc"
