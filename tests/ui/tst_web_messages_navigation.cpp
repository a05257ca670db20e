// The pages' navigation functions over the script channel, end to end: tabs, routes, the browser,
// full screen, the member's data and session, and the tracker.

#include "web_message_rows.h"

#include "ui/ui_registration.h"

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

// Runs page calls whose result is mostly an effect in the client and seldom a reply. The effect
// column carries it: call: for a recorded call such as the browser or logout, state: for something
// to be read from the client afterwards, request: for a request that must arrive. Most rows
// therefore expect kNoReply, and the getFirstOpenTab rows are the ones that compare reply data. A
// separate test checks that the UI registration alone provides the message handler, without the
// fixture.
class tst_web_messages_navigation : public QObject
{
    Q_OBJECT

public:
    // Has to happen before the application object exists, which is when Qt Test calls initMain().
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void pageFunctions_data()
    {
        addPageFunctionColumns();

        // Pages, screens and the browser.
        QTest::newRow("share") << ""
                               << "share" << QByteArray("{url: 'https://share.example/s?a=1'}")
                               << "call:browser https://share.example/s?a=1" << kNoReply << "%ID%";
        // Plain http is accepted as well as https, and the address reaches the browser unchanged.
        QTest::newRow("newWindow") << ""
                                   << "newWindow" << QByteArray("{url: 'http://news.example/'}")
                                   << "call:browser http://news.example/" << kNoReply << "%ID%";
        // The address is a path on the service's own host, and the sso setup goes with it.
        QTest::newRow("payment") << "sso"
                                 << "payment" << QByteArray("{url: '/v3/pay?plan=1'}") << "state:payment" << kNoReply
                                 << "%ID%";
        QTest::newRow("logout") << ""
                                << "logout" << QByteArray("{}") << "call:logout" << kNoReply << "%ID%";
        // Accepted without any effect or reply.
        QTest::newRow("barcodeScan") << ""
                                     << "barcodeScan" << QByteArray("{}") << "" << kNoReply << "%ID%";
        QTest::newRow("youtubePlayed") << ""
                                       << "youtubePlayed" << QByteArray("{}") << "state:full screen" << kNoReply
                                       << "%ID%";
        QTest::newRow("bookDetailBack") << ""
                                        << "bookDetailBack" << QByteArray("{}") << "state:back" << kNoReply << "%ID%";
        QTest::newRow("webviewClose") << ""
                                      << "webviewClose" << QByteArray("{}") << "state:home page" << kNoReply << "%ID%";
        QTest::newRow("myshelf") << ""
                                 << "myshelf" << QByteArray("{library_seq: '900'}") << "state:shelf tab" << kNoReply
                                 << "%ID%";
        // The odd spelling is the name the pages send, and names are matched exactly, so it must
        // not be corrected here.
        QTest::newRow("closeingLibrary") << ""
                                         << "closeingLibrary" << QByteArray("{}") << "state:shelf tab" << kNoReply
                                         << "%ID%";
        QTest::newRow("themeSetting") << ""
                                      << "themeSetting" << QByteArray("{}") << "state:route /dark_mode_setting"
                                      << kNoReply << "%ID%";
        // Without a member the user data is still handed over, just without values; the next row
        // expects the member's three.
        QTest::newRow("getUserData without member")
            << ""
            << "getUserData" << QByteArray("{}") << "state:user data" << kNoReply << "%ID%";
        QTest::newRow("getUserData with member")
            << "member"
            << "getUserData" << QByteArray("{}") << "state:user data 90321 41017 N" << kNoReply << "%ID%";
        // The nested object and the number check that a body of mixed JSON types is taken, not
        // just flat texts.
        QTest::newRow("ma") << ""
                            << "ma" << QByteArray("{body: {event: 'view', n: 1, nested: {k: 'v'}}}") << "request:/"
                            << kNoReply << "%ID%";

        // The tab the client opens first.
        QTest::newRow("getFirstOpenTab last read an episode")
            << "lastReadEpisode"
            << "getFirstOpenTab" << QByteArray("{id: '%ID%'}") << "" << QByteArray(R"({"menu_id":"story"})") << "%ID%";
        QTest::newRow("getFirstOpenTab last read a book") << "lastReadBook"
                                                          << "getFirstOpenTab" << QByteArray("{id: '%ID%'}") << ""
                                                          << QByteArray(R"({"menu_id":"viewfinder"})") << "%ID%";
        // Gives the same tab as a last-read book, so viewfinder is also the default when nothing
        // has been read; only an episode leads to story.
        QTest::newRow("getFirstOpenTab no last-read book") << ""
                                                           << "getFirstOpenTab" << QByteArray("{id: '%ID%'}") << ""
                                                           << QByteArray(R"({"menu_id":"viewfinder"})") << "%ID%";
    }

    void pageFunctions() { checkPageFunction(); }

    // The client as main() assembles it answers the pages from start-up on.
    void registrationAttachesTheRootHandler()
    {
        // A fresh container filled by registerUi() alone, so a handler found in it can come from
        // nowhere else.
        Container container;
        ui::registerUi(container);
        // QVERIFY leaves the function on failure, so the next line dereferences the handler only
        // when it was found.
        QVERIFY(container.find<ui::webview::PageMessageHandler>());
        QVERIFY(!container.find<ui::webview::PageMessageHandler>()->isProcessing());
    }
};

QTEST_MAIN(tst_web_messages_navigation)

#include "tst_web_messages_navigation.moc"
