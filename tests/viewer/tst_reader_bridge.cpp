// The reader page's bridge over a real page: named messages and web messages reach their handlers
// by name, with their bodies as posted (also those posted before the channel was up, in order),
// the four requests are answered on the web channel, and nothing gets through once the main
// frame no longer shows a reader.

#include "support/await_task.h"
#include "support/viewer_window_fixture.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;

class tst_reader_bridge : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void messagesReachTheirHandlers()
    {
        ViewerHarness h;
        QList<QPair<QString, QJsonValue>> received;
        for (const char *name : {"ready", "audioState", "relocated", "hideTaskbar"}) {
            h.viewers->bridge().setHandler(
                QLatin1String(name),
                [&received, name](ViewerWindow &, ViewerWindowContext &context, const QJsonValue &body) {
                    received.append({QLatin1String(name), body});
                    QCOMPARE(context.bookId(), QStringLiteral("B1"));
                });
        }
        h.viewers->bridge().setHandler(
            QStringLiteral("throws"),
            [](ViewerWindow &, ViewerWindowContext &, const QJsonValue &) { throw std::runtime_error("bad"); });
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.waitForReader());

        // Posted while the page started, before the channel was up: kept, in order, as posted.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 10000);
        QCOMPARE(received.at(0).first, QStringLiteral("ready"));
        QCOMPARE(received.at(0).second.toObject().value(u"page").toString(), QStringLiteral("ready"));
        QVERIFY(received.at(0).second.toObject().value(u"at").toString().startsWith(QStringLiteral("?bookSeq=B1")));
        QCOMPARE(received.at(1), qMakePair(QStringLiteral("audioState"), QJsonValue(QStringLiteral("text body"))));
        // A web message's body is its array's second member.
        QCOMPARE(received.at(2).first, QStringLiteral("relocated"));
        QCOMPARE(received.at(2).second.toObject().value(u"cfi").toString(), QStringLiteral("epubcfi(/6/2)"));

        // Any name, any body; a handler that throws does not stop the next message; unhandled
        // names are dropped.
        h.run(QStringLiteral("window.webkit.messageHandlers.throws.postMessage(1);"
                             "window.webkit.messageHandlers.nobody.postMessage(2);"
                             "window.webkit.messageHandlers.hideTaskbar.postMessage(false);"
                             "window.webkit.messageHandlers.ready.postMessage();"));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 5, 10000);
        QCOMPARE(received.at(3), qMakePair(QStringLiteral("hideTaskbar"), QJsonValue(false)));
        QCOMPARE(received.at(4), qMakePair(QStringLiteral("ready"), QJsonValue(QJsonValue::Null)));

        // The window closes: posts that reach its channel object afterwards (the page's last
        // messages in flight) reach no handler, named or web message.
        ViewerWindow *window = h.viewers->window();
        QObject *channelObject = nullptr;
        for (QObject *child : window->findChildren<QObject *>()) {
            if (child->metaObject()->indexOfMethod("postWebMessage(QString)") >= 0)
                channelObject = child;
        }
        QVERIFY(channelObject);
        QSignalSpy named(window, &ViewerWindow::namedMessage);
        QSignalSpy web(window, &ViewerWindow::webMessage);
        QCoro::Task<void> closing = h.viewers->closeViewer();
        QVERIFY(window->isClosed());
        QVERIFY(QMetaObject::invokeMethod(channelObject, "post", Q_ARG(QString, QStringLiteral("ready")),
                                          Q_ARG(QJsonValue, QJsonValue(1))));
        QVERIFY(QMetaObject::invokeMethod(channelObject, "postWebMessage",
                                          Q_ARG(QString, QStringLiteral(R"(["relocated",{"cfi":"late"}])"))));
        awaitTask(std::move(closing));
        QCOMPARE(named.size(), 0);
        QCOMPARE(web.size(), 0);
        QCOMPARE(received.size(), 5);
    }

    // A handler can tell the two channels apart while it runs; outside a delivery there is no
    // channel.
    void handlersSeeTheChannel()
    {
        ViewerHarness h;
        QList<std::optional<PageChannel>> channels;
        h.viewers->bridge().setHandler(QStringLiteral("relocated"),
                                       [&channels](ViewerWindow &window, ViewerWindowContext &, const QJsonValue &) {
                                           channels.append(window.deliveringChannel());
                                       });
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.waitForReader());
        // The fixture page's own "relocated" at start is a web message.
        QTRY_COMPARE_WITH_TIMEOUT(channels.size(), 1, 10000);
        h.run(QStringLiteral("window.webkit.messageHandlers.relocated.postMessage('{}');"
                             "window.chrome.webview.postMessage(JSON.stringify(['relocated', '{}']));"
                             "window.webkit.messageHandlers.relocated.postMessage('{}');"));
        QTRY_COMPARE_WITH_TIMEOUT(channels.size(), 4, 10000);
        const QList<std::optional<PageChannel>> expected{PageChannel::webMessage, PageChannel::namedInterface,
                                                         PageChannel::webMessage, PageChannel::namedInterface};
        QCOMPARE(channels, expected);
        QCOMPARE(h.viewers->window()->deliveringChannel(), std::nullopt);
        awaitTask(h.viewers->closeViewer());
    }

    void nothingPassesOnceTheReaderPortMoved()
    {
        ViewerHarness h;
        int received = 0;
        h.viewers->bridge().setHandler(
            QStringLiteral("ready"),
            [&received](ViewerWindow &, ViewerWindowContext &, const QJsonValue &) { ++received; });
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.waitForReader());
        QTRY_COMPARE_WITH_TIMEOUT(received, 1, 10000);
        QVERIFY(h.run(QStringLiteral("window.__ask('getPath') !== null")).toBool());

        // The server starts again on other ports: the page's port is no reader's any more.
        const int pagePort = h.viewers->window()->currentUrl().port();
        QVERIFY(awaitTask(h.server->killServer()).has_value());
        QVERIFY(awaitTask(h.server->startServer()));
        QVERIFY(h.server->port(PortKey::reader) != pagePort);
        // The prompt after the post in the same script: the page's post goes out first, and the
        // frame's messages to the client are taken in order, so the answer comes after the post
        // was dealt with.
        QVERIFY(h.run(QStringLiteral("window.webkit.messageHandlers.ready.postMessage(1);"
                                     "window.__ask('getPath') === null"))
                    .toBool());
        QCOMPARE(received, 1);
        awaitTask(h.viewers->closeViewer());
    }
};

QTEST_MAIN(tst_reader_bridge)

#include "tst_reader_bridge.moc"
