// The address of the browser login: the uid made from this computer's id, the web host and the
// version, and what the sign-in screen's action hands to the URL launcher.

#include "platform/device_info.h"
#include "platform/url_launcher.h"
#include "service/container/container.h"
#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/url_launcher.h"
#include "shell/auth/browser_login.h"
#include "shell/window/package_info.h"
#include "support/recording_launcher.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

#include <memory>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kWebHost = "https://web.example.test";

struct LoginFixture
{
    LoginFixture()
    {
        container.read<FlavorConfig>().configure(envnames::production, {{hostkeys::webHost, QLatin1String(kWebHost)}});
        auto recording = std::make_unique<test::RecordingLauncher>();
        // No browser: the action goes on regardless of the answer.
        recording->answer = false;
        launcher = recording.get();
        container.put<platform::UrlLauncher>(std::move(recording));
    }
    ~LoginFixture() { platform::DeviceInfo::setSystemGuidOverride(std::nullopt); }

    // The uid of one browser login, as its address carries it (percent-encoding kept).
    QString openOnce()
    {
        auth::startBrowserLogin(container);
        const QString address = launcher->opened.last().toString(QUrl::FullyEncoded);
        static const QRegularExpression uid(u"[?&]uid=([^&]*)"_s);
        return uid.match(address).captured(1);
    }

    test::RecordingLauncher *launcher = nullptr;
    Container container;
};

} // namespace

class TestBrowserLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uidIsPaddedBase64UrlOfTheId_data()
    {
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("uid");
        QTest::newRow("three bytes") << u"ABC"_s << u"QUJD"_s;
        QTest::newRow("four bytes: two =") << u"ABCD"_s << u"QUJDRA=="_s;
        QTest::newRow("five bytes: one =") << u"ABCDE"_s << u"QUJDREU="_s;
        // Bytes that the standard alphabet would write as + and /.
        QTest::newRow("URL-safe alphabet") << u"\u00ff\u00fe"_s << u"w7_Dvg=="_s;
    }

    // Through the whole action: the uid as it stands in the opened address, "=" unencoded.
    void uidIsPaddedBase64UrlOfTheId()
    {
        QFETCH(QString, guid);
        QFETCH(QString, uid);
        QCOMPARE(auth::browserLoginUid(guid), uid);

        LoginFixture f;
        platform::DeviceInfo::setSystemGuidOverride(guid);
        QCOMPARE(f.openOnce(), uid);
    }

    void addressCarriesHostPathAndVersion()
    {
        LoginFixture f;
        platform::DeviceInfo::setSystemGuidOverride(u"ABCD"_s);
        f.openOnce();
        QCOMPARE(f.launcher->opened.size(), 1);
        QCOMPARE(f.launcher->opened.last().toString(QUrl::FullyEncoded),
                 QLatin1String(kWebHost) + u"/v3/logout/?callback=login&from=tindralpcviewer&uid=QUJDRA==&ver="_s
                     + PackageInfo::current().version);
        QVERIFY(platform::isBrowsableUrl(f.launcher->opened.last()));
    }

    // No system id: a new random version-4 UUID for each login, never stored or reused.
    void withoutSystemIdEachLoginTakesAFreshUuid()
    {
        LoginFixture f;
        platform::DeviceInfo::setSystemGuidOverride(QString());
        const QString first = f.openOnce();
        const QString second = f.openOnce();
        QVERIFY(first != second);
        for (const QString &uid : {first, second}) {
            const QUuid id(QString::fromUtf8(QByteArray::fromBase64(uid.toLatin1(), QByteArray::Base64UrlEncoding)));
            QVERIFY(!id.isNull());
            QCOMPARE(id.version(), QUuid::Random);
        }
    }

    // On a machine with an id, what leaves is derived from it, never the id itself.
    void rawMachineIdNeverInTheAddress()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"machine-id"_s);
        const QByteArray machineId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(machineId + '\n');
        file.close();

        LoginFixture f;
        const QString guid = platform::DeviceInfo::systemGuidOf(path, "key");
        platform::DeviceInfo::setSystemGuidOverride(guid);
        f.openOnce();
        const QString address = f.launcher->opened.last().toString(QUrl::FullyEncoded);
        for (const QByteArray &form :
             {machineId, machineId.toBase64(), machineId.toBase64(QByteArray::Base64UrlEncoding), machineId.toUpper()})
            QVERIFY(!address.contains(QString::fromLatin1(form), Qt::CaseInsensitive));
    }
};

QTEST_GUILESS_MAIN(TestBrowserLogin)
#include "tst_browser_login.moc"
