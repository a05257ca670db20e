/*
 * Asks NetworkUtil for sign-on and deep links against a fake HTTP service, then checks both the
 * returned link and the recorded requests. A sign-on link takes two requests in a row: a GET on
 * the apis host yields an address, and a POST on the api host stores that address under a random
 * key. The finished link carries the key, not the address. Each test builds its own HttpHarness,
 * registers its replies before the call, waits with awaitTask and then reads what was sent.
 */
#include "service/http/network_util.h"

#include "support/await_task.h"
#include "support/http_harness.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

using namespace tindral;
using namespace tindral::test;

namespace {
const QString kSsoPath = QStringLiteral("/v1/member/sso/pagora/");
const QString kDeepPath = QStringLiteral("/v3/content/deep");
// The page has a query of its own, so it must be percent-encoded when it travels as "next". Left
// plain, "&from=viewer" would split off as a separate parameter and the comparison in signOnLinks
// would fail.
const QString kProductPage = QStringLiteral("https://web.example/v3/product?plan=premium&from=viewer");
// The log test searches for the "a1b2" in this address, so the two must change together or that
// check proves nothing.
const QString kSignOnAddress = QStringLiteral("https://auth.example/sso/login?code=a1b2&next=%2Fv3%2Fproduct");
} // namespace

class TestSsoLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signOnLinks_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FakeReply>("ssoReply");
        QTest::addColumn<FakeReply>("deepReply");
        QTest::addColumn<bool>("linkMade");
        // linkMade is about the result and deepSent about the second request. They differ in the
        // "deep link not stored" row, where the POST goes out but no link comes back.
        QTest::addColumn<bool>("deepSent");

        const FakeReply ssoOk = FakeReply::json(QJsonObject{{QStringLiteral("sso_auth_url"), kSignOnAddress}});
        const FakeReply deepOk = FakeReply::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")}});
        QTest::newRow("signed in") << true << ssoOk << deepOk << true << true;
        // The key is already in the request, so a link needs nothing from the body of this reply.
        QTest::newRow("deep-link reply without a body") << true << ssoOk << FakeReply::empty() << true << true;
        QTest::newRow("sign-on reply is a list")
            << true << FakeReply::json(QJsonArray{kSignOnAddress}) << deepOk << false << false;
        QTest::newRow("sign-on reply is text")
            << true << FakeReply::text(kSignOnAddress.toUtf8()) << deepOk << false << false;
        QTest::newRow("sign-on reply is empty") << true << FakeReply::empty() << deepOk << false << false;
        QTest::newRow("no sign-on address")
            << true << FakeReply::json(QJsonObject{{QStringLiteral("next"), kProductPage}}) << deepOk << false << false;
        // The number is not turned into the text "42"; it counts as no address, and the second
        // request is not made.
        QTest::newRow("sign-on address is not text")
            << true << FakeReply::json(QJsonObject{{QStringLiteral("sso_auth_url"), 42}}) << deepOk << false << false;
        QTest::newRow("sign-on refused")
            << true << FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("forbidden")}}, 403)
            << deepOk << false << false;
        QTest::newRow("deep link not stored") << true << ssoOk << FakeReply::empty(500) << false << true;
        // Both replies would succeed here, so the lack of a link can come only from the lack of a
        // session.
        QTest::newRow("signed out") << false << ssoOk << deepOk << false << false;
    }
    void signOnLinks()
    {
        QFETCH(bool, signedIn);
        QFETCH(FakeReply, ssoReply);
        QFETCH(FakeReply, deepReply);
        QFETCH(bool, linkMade);
        QFETCH(bool, deepSent);
        HttpHarness h;
        if (signedIn)
            h.prefs.sessionId = QStringLiteral("S-7f3a");
        h.service.on(FakeHost::apis, "GET", kSsoPath, ssoReply);
        h.service.on(FakeHost::api, "POST", kDeepPath, deepReply);

        const std::optional<QString> link = awaitTask(NetworkUtil::getSsoUrl(h.container, kProductPage));

        QCOMPARE(link.has_value(), linkMade);
        const RecordedRequest sso = h.service.lastRequest(FakeHost::apis, kSsoPath);
        // A request that was not made reads back as a record with an empty method, which is how
        // this test tells sent from not sent.
        QCOMPARE(sso.method.isEmpty(), !signedIn);
        if (signedIn)
            QCOMPARE(sso.queryValue(QStringLiteral("next")), kProductPage);
        const RecordedRequest deep = h.service.lastRequest(FakeHost::api, kDeepPath);
        QCOMPARE(!deep.method.isEmpty(), deepSent);
        if (!deepSent)
            return;
        const QJsonObject body = QJsonDocument::fromJson(deep.body).object();
        QCOMPARE(body.value(QStringLiteral("value")).toString(), kSignOnAddress);
        const QString key = body.value(QStringLiteral("key")).toString();
        // The key is random and has no fixed expected value, so its UUID version is checked and
        // the same key is then looked for in the link.
        QCOMPARE(QUuid::fromString(key).version(), QUuid::Random);
        // In the row where storing fails, link is empty and must not be dereferenced.
        if (linkMade)
            QCOMPARE(*link, h.service.baseUrl(FakeHost::web) + QStringLiteral("/v3/oauth/redirect?token=") + key);
    }

    // The stored value redeems a signed-in page: a failed store must not write it to the log.
    void aFailedDeepLinkKeepsTheSignOnAddressOutOfTheLog()
    {
        HttpHarness h;
        // The capture has to exist before the call, or the lines logged by the failing request
        // would be missed.
        const ConsoleCapture console;
        h.service.on(FakeHost::api, "POST", kDeepPath,
                     FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("bad")}}, 400));
        QVERIFY(!awaitTask(NetworkUtil::getContentDeepUrl(h.container, kSignOnAddress)));
        const QString key = QJsonDocument::fromJson(h.service.lastRequest(FakeHost::api, kDeepPath).body)
                                .object()
                                .value(QStringLiteral("key"))
                                .toString();
        const QString logged = console.lines().join(QLatin1Char('\n'));
        // Shows that the request data did get a log line. Without this, the two checks below would
        // also pass on an empty log.
        QVERIFY(logged.contains(QStringLiteral("- Request Data: <")));
        QVERIFY(!logged.contains(QStringLiteral("a1b2")));
        QVERIFY(!logged.contains(key));
    }

    // The deep-link store needs no session, and every call makes a new key.
    void deepLinksNeedNoSessionAndTakeNewKeys()
    {
        HttpHarness h;
        h.service.on(FakeHost::api, "POST", kDeepPath, FakeReply::json(QJsonObject{}));
        const std::optional<QString> first = awaitTask(NetworkUtil::getContentDeepUrl(h.container, kSignOnAddress));
        // The same address is stored twice, so a key derived from the address would give two equal
        // links and fail below.
        const std::optional<QString> second = awaitTask(NetworkUtil::getContentDeepUrl(h.container, kSignOnAddress));
        QVERIFY(first && second);
        QVERIFY(*first != *second);
        // The last recorded request belongs to the second call, which is why its key is compared
        // with second and not with first.
        const RecordedRequest sent = h.service.lastRequest(FakeHost::api, kDeepPath);
        QCOMPARE(sent.header("Session"), QByteArray("false"));
        const QString key = QJsonDocument::fromJson(sent.body).object().value(QStringLiteral("key")).toString();
        QVERIFY(second->endsWith(QStringLiteral("?token=") + key));
    }
};

QTEST_GUILESS_MAIN(TestSsoLinks)
#include "tst_sso_links.moc"
