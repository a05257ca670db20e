// The installers as the splash sequence reaches them: through the library's registration, on a
// real application-support folder and the fake install host.

#include "install_fixture.h"
#include "library/install/reader_installer.h"
#include "library/library_registration.h"
#include "service/neighbours/splash_installers.h"
#include "support/await_task.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

class TestSplashInstallers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A first start: the shipped readers are installed, and the install host's empty listing
    // leaves them as they are.
    void registeredInstallersPutTheReadersInPlace()
    {
        InstallFixture f;
        f.service.on(FakeHost::install, "GET", u"/fpcv-reader/version.json"_s,
                     FakeReply::json(readerVersionFile(u"production"_s, {})));
        library::registerLibrary(f.container);
        SplashInstallers *installers = f.container.find<SplashInstallers>();
        QVERIFY(installers);

        for (const QString &name : library::ReaderInstaller::defaultNames())
            QVERIFY(!f.readers().isReaderInstalled(name));
        awaitTask(installers->installReaders());
        for (const QString &name : library::ReaderInstaller::defaultNames())
            QVERIFY2(f.readers().isReaderInstalled(name), qPrintable(name));

        awaitTask(installers->downloadViewerZip());
        QCOMPARE(f.requestsTo(u"/fpcv-reader/version.json"_s), 1);
        for (const QString &name : library::ReaderInstaller::defaultNames())
            QVERIFY2(f.readers().isReaderInstalled(name), qPrintable(name));
    }

    // The reader scripts ask the install host's script list, each call once.
    void scriptCallsReachTheInstallHost()
    {
        InstallFixture f;
        f.service.on(FakeHost::install, "GET", u"/lib/version.json"_s,
                     FakeReply::json(scriptVersionFile(u"production"_s, {})));
        library::registerLibrary(f.container);
        SplashInstallers *installers = f.container.find<SplashInstallers>();
        QVERIFY(installers);
        awaitTask(installers->downloadJsFiles());
        QCOMPARE(f.requestsTo(u"/lib/version.json"_s), 1);
        awaitTask(installers->downloadComicJsFiles());
        QCOMPARE(f.requestsTo(u"/lib/version.json"_s), 2);
    }
};

QTEST_MAIN(TestSplashInstallers)

#include "tst_splash_installers.moc"
