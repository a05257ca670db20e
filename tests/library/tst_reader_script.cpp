/*
 * Runs the update of a reader script against a fake install host and checks what is left on disk
 * and in the preferences. The tests are table driven, so one body mostly serves the epub and the
 * comic script alike. The order is the same throughout: build the fixture, put the starting state
 * in place, program the host's replies, run the update to its end, then compare. The script file
 * and its stored version are checked as a pair, since a version without its file, or the reverse,
 * would mislead the next update. Request counts show what was fetched and what was not.
 */
#include "library/install/reader_installer.h"
#include "library/install/reader_script_updater.h"
#include "service/http/service_hosts.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/fake_install_host.h"
#include "support/test_env.h"

#include "install_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

// The version the fake host offers. It differs from the one stored beforehand, so an update is due
// unless a test stores this same value first.
const QString kListed = QStringLiteral("3.0.0");
const QString kStored = QStringLiteral("2.0.0");
// 43 bytes long. The length also serves as the listed size, and the text differs from the old
// script, so reading the file back tells which of the two is in place.
const QByteArray kNewScript = "// the listed script\nwindow.listed = true;\n";
const QByteArray kOldScript = "// the script in use\n";

const ReaderScript &scriptOf(bool isComic)
{
    return isComic ? ReaderScriptUpdater::comicScript() : ReaderScriptUpdater::epubScript();
}

// Takes the updater from the fixture's container, so it works on the preferences and the fake
// service the test has set up. It waits for the task to end, which lets callers check files and
// preferences straight afterwards.
void runUpdate(InstallFixture &f, bool isComic)
{
    ReaderScriptUpdater &scripts = f.container.read<ReaderScriptUpdater>();
    awaitTask(isComic ? scripts.downloadComicJsFiles() : scripts.downloadJsFiles());
}

// Readers installed, the script at its old content and version.
void installOldScript(InstallFixture &f, bool isComic)
{
    // The readers go in first because the script lives inside a reader; the write below then
    // replaces whatever script the installation brought.
    awaitTask(f.readers().installReaders());
    const ReaderScript &script = scriptOf(isComic);
    InstallFixture::writeFile(ReaderScriptUpdater::scriptPath(script), kOldScript);
    f.prefs->saveData(script.versionKey, kStored);
}

// The order of the columns must match the order in which addBothScripts streams its values.
void addScriptColumns()
{
    QTest::addColumn<bool>("isComic");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("hostName");
}

// Adds the same situation once per script. The key is the script's entry in the version file, the
// host name the file name it is served under.
void addBothScripts(const char *situation)
{
    QTest::addRow("epub, %s", situation) << false << "epubjs"
                                         << "ePub.js";
    QTest::addRow("comic, %s", situation) << true << "comic"
                                          << "comic.js";
}

} // namespace

// Lets a whole reply travel through a test data column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(tindral::test::FakeReply)

class TestReaderScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listedScriptReplacesTheOldOne_data()
    {
        addScriptColumns();
        addBothScripts("new version");
    }
    void listedScriptReplacesTheOldOne()
    {
        QFETCH(bool, isComic);
        QFETCH(QString, key);
        QFETCH(QString, hostName);
        InstallFixture f;
        installOldScript(f, isComic);
        FakeInstallHost host(f.service);
        // The listed size is the true length of the body, so the download passes the size check.
        host.listScripts(envnames::production, {{key, hostName, kListed, kNewScript.size()}});
        host.serveScript(hostName, FakeInstallHost::script(kNewScript));

        runUpdate(f, isComic);

        const ReaderScript &script = scriptOf(isComic);
        const QString target = ReaderScriptUpdater::scriptPath(script);
        QCOMPARE(InstallFixture::readFile(target), kNewScript);
        QCOMPARE(f.prefs->getString(script.versionKey), std::optional<QString>(kListed));
        QCOMPARE(f.prefs->getString(script.pathKey), std::optional<QString>(target));
        QVERIFY(f.readers().isReaderInstalled(script.reader));
        // Neither a partial download nor a file waiting to be moved into place may remain.
        QCOMPARE(f.filesNamed({"*.incoming", "*.part"}), QStringList());
    }

    // Whatever goes wrong with the new script, the one in use stays and its version with it.
    void failedUpdateKeepsTheOldScript_data()
    {
        QTest::addColumn<bool>("isComic");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<qint64>("listedSize");
        QTest::addColumn<FakeReply>("reply");
        // Each failure is tried on both scripts with the same listed size and reply.
        const auto rows = [](const char *situation, qint64 size, const FakeReply &reply) {
            QTest::addRow("epub, %s", situation) << false << "epubjs"
                                                 << "ePub.js" << size << reply;
            QTest::addRow("comic, %s", situation) << true << "comic"
                                                  << "comic.js" << size << reply;
        };
        // Listed as 42 bytes while 43 arrive.
        rows("size larger than listed", kNewScript.size() - 1, FakeInstallHost::script(kNewScript));
        // Listed as 53 bytes while only 43 arrive, over a connection that ends normally.
        rows("size smaller than listed", kNewScript.size() + 10, FakeInstallHost::script(kNewScript));
        // The listed size is right here, so the 404 alone makes the update fail.
        rows("missing on the host", kNewScript.size(), FakeReply::empty(404));
        StreamOptions cut;
        // The connection breaks after 10 of the 43 bytes.
        cut.cutAfterBytes = 10;
        rows("dropped connection", kNewScript.size(), FakeReply::stream(kNewScript, cut));
    }
    void failedUpdateKeepsTheOldScript()
    {
        QFETCH(bool, isComic);
        QFETCH(QString, key);
        QFETCH(QString, hostName);
        QFETCH(qint64, listedSize);
        QFETCH(FakeReply, reply);
        InstallFixture f;
        installOldScript(f, isComic);
        FakeInstallHost host(f.service);
        host.listScripts(envnames::production, {{key, hostName, kListed, listedSize}});
        host.serveScript(hostName, reply);
        // Has to exist before the update runs, or the error text checked below would be missed.
        ConsoleCapture console;

        runUpdate(f, isComic);

        const ReaderScript &script = scriptOf(isComic);
        QCOMPARE(InstallFixture::readFile(ReaderScriptUpdater::scriptPath(script)), kOldScript);
        QCOMPARE(f.prefs->getString(script.versionKey), std::optional<QString>(kStored));
        QVERIFY(console.contains(script.errorText));
        QCOMPARE(f.filesNamed({"*.incoming", "*.part"}), QStringList());
    }

    void storedVersionDecidesTheDownload_data()
    {
        QTest::addColumn<bool>("isComic");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("filePresent");
        // The number of requests expected for the script itself; the version file is not counted.
        QTest::addColumn<int>("requests");
        for (const bool isComic : {false, true}) {
            const char *which = isComic ? "comic" : "epub";
            QTest::addRow("%s, current", which) << isComic << kListed << true << 0;
            // A matching version is not enough: with 3.0.0 stored and listed, the missing file
            // still causes one download.
            QTest::addRow("%s, current but file gone", which) << isComic << kListed << false << 1;
            QTest::addRow("%s, other version", which) << isComic << kStored << true << 1;
            QTest::addRow("%s, empty version", which) << isComic << QString() << true << 1;
        }
    }
    void storedVersionDecidesTheDownload()
    {
        QFETCH(bool, isComic);
        QFETCH(QString, stored);
        QFETCH(bool, filePresent);
        QFETCH(int, requests);
        InstallFixture f;
        installOldScript(f, isComic);
        const ReaderScript &script = scriptOf(isComic);
        // Overwrites the 2.0.0 that installOldScript stored, so the row alone decides the version.
        f.prefs->saveData(script.versionKey, stored);
        if (!filePresent)
            QVERIFY(QFile::remove(ReaderScriptUpdater::scriptPath(script)));
        const QString hostName = isComic ? QStringLiteral("comic.js") : QStringLiteral("ePub.js");
        FakeInstallHost host(f.service);
        host.listScripts(envnames::production, {{isComic ? "comic" : "epubjs", hostName, kListed, kNewScript.size()}});
        host.serveScript(hostName, FakeInstallHost::script(kNewScript));

        runUpdate(f, isComic);

        QCOMPARE(f.requestsTo(FakeInstallHost::scriptPath(hostName)), requests);
        // The count doubles as a yes or no: 1 means the new script is in place, 0 means the old
        // one was left alone.
        QCOMPARE(InstallFixture::readFile(ReaderScriptUpdater::scriptPath(script)), requests ? kNewScript : kOldScript);
        QCOMPARE(f.prefs->getString(script.versionKey), std::optional<QString>(requests ? kListed : stored));
    }

    // No script to be had: the reader that holds it comes from the shipped archive when missing,
    // and one that is installed stays as it is.
    void noListedScriptInstallsOnlyAMissingReader_data()
    {
        QTest::addColumn<bool>("isComic");
        QTest::addColumn<FakeReply>("versionFile");
        // Wraps the version file as a JSON reply and adds it for both scripts.
        const auto rows = [](const char *situation, const QJsonObject &file) {
            QTest::addRow("epub, %s", situation) << false << FakeReply::json(file);
            QTest::addRow("comic, %s", situation) << true << FakeReply::json(file);
        };
        rows("entry without version",
             scriptVersionFile(envnames::production,
                               {{"epubjs", QStringLiteral("ePub.js"), std::nullopt, 10},
                                {"comic", QStringLiteral("comic.js"), std::nullopt, 10}}));
        rows("entry without name",
             scriptVersionFile(envnames::production,
                               {{"epubjs", std::nullopt, kListed, 10}, {"comic", std::nullopt, kListed, 10}}));
        // The entry is complete but filed under development, while the other tests list theirs
        // under production. It must not be picked up as a substitute.
        rows("no entry for the environment",
             scriptVersionFile(envnames::development, {{"epubjs", "ePub.js", kListed, 10}}));
        // There is no JSON body to wrap here, so these rows bypass the helper.
        QTest::newRow("epub, version file unreachable") << false << FakeReply::empty(500);
        QTest::newRow("comic, version file unreachable") << true << FakeReply::empty(500);
    }
    void noListedScriptInstallsOnlyAMissingReader()
    {
        QFETCH(bool, isComic);
        QFETCH(FakeReply, versionFile);
        InstallFixture f;
        const ReaderScript &script = scriptOf(isComic);
        // The other reader is installed and must stay untouched.
        const QString other = isComic ? QStringLiteral("epub") : QStringLiteral("webtoon");
        // Installs just this one reader, which leaves the script's own reader missing.
        awaitTask(f.readers().installReaders({other}));
        // A marker that the installation did not write. Finding it afterwards shows that the
        // folder was not replaced.
        InstallFixture::writeFile(ReaderInstaller::readerFolder(other) + "/mine.txt", "mine");
        // Registered directly on the service, because some rows need a version file that is broken
        // or not served at all.
        f.service.on(FakeHost::install, "GET", FakeInstallHost::kScriptVersionPath, versionFile);

        runUpdate(f, isComic);

        QVERIFY(f.readers().isReaderInstalled(script.reader));
        QCOMPARE(InstallFixture::readFile(ReaderInstaller::readerFolder(other) + "/mine.txt"), QByteArray("mine"));
        QCOMPARE(f.prefs->getString(script.versionKey), std::nullopt);
        // Every request went to the version file, so the missing reader was installed without a
        // download and no script was asked for.
        QCOMPARE(f.service.requests().size(), f.requestsTo(FakeInstallHost::kScriptVersionPath));
    }

    // The script goes into an installed reader: one that is missing comes first, so that its
    // installation cannot sweep the new script away afterwards.
    void scriptForAMissingReaderLandsInTheInstalledReader_data()
    {
        addScriptColumns();
        addBothScripts("reader missing");
    }
    void scriptForAMissingReaderLandsInTheInstalledReader()
    {
        QFETCH(bool, isComic);
        QFETCH(QString, key);
        QFETCH(QString, hostName);
        InstallFixture f;
        // No installOldScript here: the update starts with neither reader nor stored version.
        FakeInstallHost host(f.service);
        host.listScripts(envnames::production, {{key, hostName, kListed, kNewScript.size()}});
        host.serveScript(hostName, FakeInstallHost::script(kNewScript));

        runUpdate(f, isComic);
        // Must come after the update. It has to find the reader already in place and leave it
        // alone, or the new script would be gone in the checks below.
        awaitTask(f.readers().installReaders());

        const ReaderScript &script = scriptOf(isComic);
        QVERIFY(f.readers().isReaderInstalled(script.reader));
        QCOMPARE(InstallFixture::readFile(ReaderScriptUpdater::scriptPath(script)), kNewScript);
        QCOMPARE(f.prefs->getString(script.versionKey), std::optional<QString>(kListed));
    }

    // The listed name climbs out of its folder with "../". It has to be turned down before any
    // download, so the version file is the only thing requested and the old script stays.
    void scriptNameThatIsNotBareIsRefused()
    {
        InstallFixture f;
        installOldScript(f, false);
        FakeInstallHost host(f.service);
        host.listScripts(envnames::production, {{"epubjs", QStringLiteral("../fpcv-reader/version.json"), kListed, 5}});

        runUpdate(f, false);

        QCOMPARE(InstallFixture::readFile(ReaderScriptUpdater::scriptPath(ReaderScriptUpdater::epubScript())),
                 kOldScript);
        QCOMPARE(f.service.requests().size(), f.requestsTo(FakeInstallHost::kScriptVersionPath));
    }
};

// Runs on a core application without a GUI. The moc include below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestReaderScript)
#include "tst_reader_script.moc"
