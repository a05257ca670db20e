// The pages' viewer functions over the script channel, end to end: whether a viewer is open, and
// opening a book through the open-book flow, one at a time.

#include "web_message_rows.h"

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

class tst_web_messages_viewer : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void pageFunctions_data()
    {
        addPageFunctionColumns();

        // Whether a viewer window is open.
        QTest::newRow("webviewVisibility no viewer")
            << ""
            << "webviewVisibility" << QByteArray("{id: '%ID%'}") << "" << QByteArray(R"("{null}")") << "%ID%";
        QTest::newRow("webviewVisibility viewer open") << "viewerOpen"
                                                       << "webviewVisibility" << QByteArray("{id: '%ID%'}") << ""
                                                       << QByteArray(R"("{ViewerWindow 101}")") << "%ID%";

        // Opening through the open-book flow.
        QTest::newRow("openBook fresh open")
            << "readable"
            << "openBook" << QByteArray("{id: '%ID%', book_seq: ['101']}") << "call:viewer.openBook 101 "
            << QByteArray(R"({"book_seq":"101"})") << "%ID%";
        QTest::newRow("openBook location jump")
            << "viewerOpen"
            << "openBook" << QByteArray("{id: '%ID%', book_seq: ['101'], location: \"it's/6!\"}")
            << "call:viewer.display it's/6!" << QByteArray(R"({"book_seq":"101"})") << "%ID%";
        QTest::newRow("openBook without location opens again")
            << "viewerOpen"
            << "openBook" << QByteArray("{id: '%ID%', book_seq: ['101']}") << "call:viewer.openBook 101 "
            << QByteArray(R"({"book_seq":"101"})") << "%ID%";
        QTest::newRow("openBook without book")
            << ""
            << "openBook" << QByteArray("{id: '%ID%', book_seq: []}") << "" << QByteArray("false") << "%ID%";
        QTest::newRow("openBook parameter without id")
            << ""
            << "openBook" << QByteArray("{book_seq: []}") << "" << kNoReply << "%ID%";
        QTest::newRow("reading") << "readable"
                                 << "reading" << QByteArray("{id: '%ID%', content_seq: '101'}")
                                 << "call:viewer.openBook 101 " << kNoReply << "%ID%";
    }

    void pageFunctions() { checkPageFunction(); }

    // A second openBook while the first runs is ignored; with the queue busy the member is told why.
    void openBookWhileBusy_data()
    {
        QTest::addColumn<bool>("queueRunning");
        QTest::newRow("queue downloading") << true;
        QTest::newRow("queue idle") << false;
    }

    void openBookWhileBusy()
    {
        QFETCH(bool, queueRunning);
        MessageFixture f;
        f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/content/summary/book/101/"), FakeReply::stalled());
        QVERIFY(f.start());
        f.post(u"openBook"_s, "{id: 'first', book_seq: ['101']}");
        QTRY_VERIFY_WITH_TIMEOUT(f.handler->isProcessing(), kTimeoutMs);
        if (queueRunning)
            f.queueBook(QStringLiteral("900"), BookDownloadState::downloading);

        f.post(u"openBook"_s, "{id: 'second', book_seq: ['102']}");
        QVERIFY(f.settle());

        const QString toast = u"overlay.toast 다운로드 중인 파일이 있습니다.\\n완료후에 다시 시도해주세요"_s;
        QCOMPARE(f.calls.count(toast), queueRunning ? 1 : 0);
        QVERIFY(f.repliesTo(u"second"_s).isEmpty());
        QVERIFY(f.service.requests(FakeHost::apis, u"/v3/content/summary/book/102/"_s).isEmpty());
    }

    // A failed open replies false and leaves the flag down: the next open goes through.
    void failedOpenDoesNotBlockLaterOpens()
    {
        MessageFixture f;
        f.scriptReadableBook(kOpenBookId);
        QVERIFY(f.start());
        f.post(u"openBook"_s, "{id: 'broken', book_seq: []}");
        QTRY_COMPARE_WITH_TIMEOUT(f.repliesTo(u"broken"_s).size(), 1, kTimeoutMs);
        QCOMPARE(f.repliesTo(u"broken"_s).first().value(u"data"_s), QJsonValue(false));
        // The flag goes down once the reply's script has run: the page may report the reply first.
        QTRY_VERIFY_WITH_TIMEOUT(!f.handler->isProcessing(), kTimeoutMs);

        f.post(u"openBook"_s, "{id: 'next', book_seq: ['101']}");
        QTRY_VERIFY_WITH_TIMEOUT(f.calls.contains(u"viewer.openBook 101 "_s), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.repliesTo(u"next"_s).size(), 1, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.handler->isProcessing(), kTimeoutMs);
    }
};

QTEST_MAIN(tst_web_messages_viewer)

#include "tst_web_messages_viewer.moc"
