// Hostile pages and texts on the script channel, end to end: a fake service page in an offscreen
// main web view, or another origin's, posts what no page of the service would.

#include "web_message_fixture.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

// Posts one message per data row and then compares the client's state with what it was before. A
// row names the route its text takes: the service page itself, a page of another origin, or an
// iframe inside the service page. The body starts the client, takes its snapshots of the request
// count and the info log, posts, and calls settle() before it checks anything. That order matters,
// because the snapshots keep start-up traffic out of the comparison and settle() gives a late
// effect time to show.
constexpr int kTimeoutMs = MessageFixture::kTimeoutMs;

} // namespace

class tst_web_messages_hostile : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain() before it creates the application object, and
    // QtWebEngineQuick::initialize() has to run that early.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // What a hostile page or text achieves: nothing but one log line. No request to the service, no
    // row removed, no browser, no reply.
    void hostileMessages_data()
    {
        // A third value, "frame", delivers the text through an iframe of another origin.
        QTest::addColumn<QString>("how"); // "text": posted by a web-host page; "other": by another origin's page
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logLine"); // expected once in the info log; "": no line at all

        const QString refused = u"message refused"_s;
        const QString unreadable = u"message ignored: not a readable message"_s;
        // The text is well formed and names a stored book, so the sender's origin is the one thing
        // left to refuse it for.
        QTest::newRow("another origin's page")
            << "other"
            << R"({"function":"deleteBookFile","parameter":{"books":[{"book_seq":"11"}]}})" << refused;
        QTest::newRow("cross-origin frame")
            << "frame"
            << R"({"function":"deleteBookFile","parameter":{"books":[{"book_seq":"11"}]}})" << QString();
        QTest::newRow("not JSON") << "text"
                                  << "function parameter {" << unreadable;
        QTest::newRow("JSON array") << "text"
                                    << R"(["function","parameter"])" << unreadable;
        QTest::newRow("no parameter") << "text"
                                      << R"({"function":"logout"})" << u"message ignored: not a function call"_s;
        QTest::newRow("case-different name")
            << "text"
            << R"({"function":"Logout","parameter":{}})" << u"not a function of the pages"_s;
        // The books list is fine and names stored book 11; one member of the wrong type still
        // makes the whole message unreadable.
        QTest::newRow("book_seq an object")
            << "text"
            << R"({"function":"deleteBookFile","parameter":{"book_seq":{"a":1},"books":[{"book_seq":"11"}]}})"
            << unreadable;
        QTest::newRow("page a text") << "text"
                                     << R"({"function":"getBookDownloadInfoList","parameter":{"id":"p","page":"two"}})"
                                     << unreadable;
        // The address starts with https, so only the length (300 * 1024 = 307200 letters plus the
        // JSON around them) stands in the way of a share.
        QTest::newRow("300 KiB") << "text"
                                 << u"{\"function\":\"share\",\"parameter\":{\"url\":\"https://x.example/"_s
                + QString(qsizetype{300} * 1024, u'a') + u"\"}}"_s
                                 << u"dropped: over"_s;
        QTest::newRow("payment to another host")
            << "text"
            << R"({"function":"payment","parameter":{"url":"//evil.test"}})" << u"payment refused"_s;
        // JSON decodes the two backslashes to one, and browsers read a backslash in a web address
        // as a slash, which gives //evil.test again.
        QTest::newRow("payment backslash")
            << "text"
            << R"({"function":"payment","parameter":{"url":"/\\evil.test"}})" << u"payment refused"_s;
        QTest::newRow("payment user part")
            << "text"
            << R"({"function":"payment","parameter":{"url":"/@evil.test"}})" << u"payment refused"_s;
        // The delimiter j is needed because the text itself contains a closing parenthesis
        // followed by a quote, which would end a plain raw string.
        QTest::newRow("share script") << "text"
                                      << R"j({"function":"share","parameter":{"url":"javascript:alert(1)"}})j"
                                      << u"only http and https"_s;
        QTest::newRow("newWindow file") << "text"
                                        << R"({"function":"newWindow","parameter":{"url":"file:///etc/passwd"}})"
                                        << u"only http and https"_s;
        QTest::newRow("deleteBookFile ../x")
            << "text"
            << R"({"function":"deleteBookFile","parameter":{"id":"d","books":[{"book_seq":"../x"}]}})"
            << u"web message deleteBookFile failed"_s;
        // The first entry is valid and stored, yet it must survive too: one bad entry stops the
        // whole call before anything is removed.
        QTest::newRow("deleteBookFile episode ../11")
            << "text"
            << R"({"function":"deleteBookFile","parameter":{"id":"d","books":[{"book_seq":"11"},{"book_seq":"13","episode_uuid":"../11"}]}})"
            << u"web message deleteBookFile failed"_s;
    }

    void hostileMessages()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, logLine);
        MessageFixture f;
        f.storeBook(QStringLiteral("11"));
        f.storeBook(QStringLiteral("13"));
        f.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/member/sso/pagora/"),
                     FakeReply::json(QJsonObject{{u"sso_auth_url"_s, u"https://auth.example/sso"_s}}));
        QVERIFY(f.start());
        // Created by hand so that a deletion on disk would show as well as one in the database.
        const QString bookFolder = f.appDir.filePath(u"books/epub/11"_s);
        QVERIFY(QDir().mkpath(bookFolder));
        const qsizetype requestsBefore = f.serviceRequests();
        const QStringList infoBefore = f.console.lines();

        if (how == u"other") {
            QVERIFY(f.open(f.otherOrigin(u"/other"_s), u"/other"_s));
            f.postText(text);
            // Wait for the line before leaving the page, so that the navigation cannot overtake
            // the message.
            QTRY_COMPARE_WITH_TIMEOUT(f.console.lines().filter(logLine).size(), 1, kTimeoutMs);
            QVERIFY(f.open(f.web(u"/v3/feed"_s), u"/v3/feed"_s));
        } else if (how == u"frame") {
            const QString frame
                = f.otherOrigin(u"/frame?autopost="_s + QString::fromUtf8(QUrl::toPercentEncoding(text)));
            // The address is full of percent codes such as %22, which a second chained arg() would
            // take for place markers.
            awaitTask(f.controller->runJavaScript(
                u"var frame = document.createElement('iframe'); frame.src = %1; document.body.appendChild(frame);"_s
                    .arg(json::literal(frame))));
            // The script returns once the frame is added, not once it has loaded, so the outcome
            // is awaited as an event from the frame's page.
            QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, u"autopost"_s).size(), 1, kTimeoutMs);
            QCOMPARE(pageEvents(f.service, u"autopost"_s).first(), QJsonValue(u"SecurityError"_s));
        } else {
            f.postText(text);
        }
        QVERIFY(f.settle());

        QCOMPARE(f.serviceRequests(), requestsBefore);
        QCOMPARE(f.database().getBooks().size(), 2);
        QVERIFY(QDir(bookFolder).exists());
        QVERIFY2(f.calls.filter(u"browser"_s).isEmpty(), qPrintable(f.calls.join(u'|')));
        QVERIFY2(f.calls.filter(u"logout"_s).isEmpty(), qPrintable(f.calls.join(u'|')));
        // No row posts getBookDownloadCount, so a reply under that name does not come from the
        // row's text.
        for (const QJsonObject &reply : f.replies())
            QCOMPARE(reply.value(u"name"_s).toString(), u"getBookDownloadCount"_s);
        const QStringList newLines = f.console.lines().mid(infoBefore.size());
        // An empty filter matches every line, so the rows that expect silence need their own
        // check.
        if (logLine.isEmpty()) {
            QVERIFY2(newLines.isEmpty(), qPrintable(newLines.join(u'|')));
        } else {
            // The two checks differ: with one expected and one stray line this one passes and the
            // next fails, printing both.
            QCOMPARE(newLines.filter(logLine).size(), 1);
            QVERIFY2(newLines.size() == 1, qPrintable(newLines.join(u'|')));
        }
    }
};

QTEST_MAIN(tst_web_messages_hostile)

#include "tst_web_messages_hostile.moc"
