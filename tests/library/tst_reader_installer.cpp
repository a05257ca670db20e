/*
 * Runs the reader installer against a fixture installation and a scripted install host, then
 * checks the files on disk, the stored versions, the splash steps and the request log. Most update
 * tests put a reader in place, script the version listing and the package, call
 * downloadViewerZip() and compare. The scripting has to come before the call, because the replies
 * must be ready when the installer asks. A marker file that only the old reader has tells a
 * complete swap from a kept reader or a mixture of both. The last test unpacks archives directly
 * and looks at the reported progress.
 */
#include "library/install/install_host.h"
#include "library/install/reader_installer.h"
#include "library/install/reader_script_updater.h"
#include "service/http/service_hosts.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/fake_install_host.h"
#include "support/test_env.h"
#include "support/zip_fixtures.h"

#include "install_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;
using shell::AppUpdateStatus;

namespace {

// The listing and the served route both use this name; if they differed, the update would ask for
// a package that nobody serves.
const QString kPackage = QStringLiteral("epub_reader.zip");
const QString kOldVersion = QStringLiteral("1.0.0");
const QString kNewVersion = QStringLiteral("2.0.0");
// Only in the reader that was there before an update.
const QString kOldMarker = QStringLiteral("epub_reader/old-reader.txt");

// The files each shipped reader must bring.
const QList<QPair<QString, QStringList>> kShippedFiles{
    {QStringLiteral("epub"), {QStringLiteral("index.html"), QStringLiteral("lib/ePub.js")}},
    {QStringLiteral("pspdf"), {QStringLiteral("index.html"), QStringLiteral("lib/PSPDF.es.js")}},
    {QStringLiteral("spinoff"), {QStringLiteral("index.html")}},
    {QStringLiteral("story"), {QStringLiteral("index.html")}},
    {QStringLiteral("webtoon"), {QStringLiteral("index.html"), QStringLiteral("lib/comic.js")}},
};

// Equal neighbours are allowed: 0, 40, 40, 100 passes and 40, 30 fails. An empty list passes too,
// so callers check for that first.
bool isRising(const QList<int> &percents)
{
    return std::ranges::is_sorted(percents) && std::ranges::all_of(percents, [](int p) { return p >= 0 && p <= 100; });
}

// An installed EPUB reader at the old version, with a file only the old one has.
void installOldEpub(InstallFixture &f)
{
    // The marker is written after the install, because installReaders() replaces an incomplete
    // folder as a whole and would take the marker with it. The saved version then differs from the
    // listed one, which makes an update due.
    awaitTask(f.readers().installReaders());
    InstallFixture::writeFile(f.path(kOldMarker), "old");
    f.readers().saveReaderVersion(QStringLiteral("epub"), kOldVersion);
}

// Sets up the install host for one update that must fail.
using Script = std::function<void(InstallFixture &, const QString &archives)>;

// Reads the archive at the moment of the call, so the file must already have been written.
FakeReply fixtureZip(const QString &path) { return FakeInstallHost::zip(InstallFixture::readFile(path)); }

} // namespace

Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(tindral::test::ReaderListing)
Q_DECLARE_METATYPE(tindral::test::FakeReply)

class TestReaderInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- Shipped readers ---

    void freshOfflineInstallsEveryShippedReaderWithoutACopy()
    {
        InstallFixture f;
        // Without arguments every shipped reader is installed. No listing is scripted, as this
        // step has to work without any host.
        awaitTask(f.readers().installReaders());

        for (const auto &[reader, files] : kShippedFiles) {
            QVERIFY2(f.readers().isReaderInstalled(reader), qPrintable(reader));
            for (const QString &file : files) {
                QCOMPARE(InstallFixture::readFile(f.path(reader + QStringLiteral("_reader/") + file)),
                         builtReaderFile(reader, file));
            }
        }
        // Streamed out of the resource: no archive copy, no staging folder left anywhere.
        QCOMPARE(f.filesNamed({QStringLiteral("*.zip"), QStringLiteral("*.package"), QStringLiteral("*.part")}),
                 QStringList());
        // Names without a leading dot are dropped, so the comparison sees only hidden entries,
        // which is where a forgotten staging folder would show.
        QStringList leftovers = InstallFixture::entriesOf(f.support);
        leftovers.removeIf([](const QString &name) { return !name.startsWith(u'.'); });
        QCOMPARE(leftovers, QStringList());
        // Counts the requests to all hosts, not just to the install host.
        QCOMPARE(f.service.requests().size(), 0);
    }

    void installReadersReplacesOnlyWhatIsIncomplete_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QStringList>("present"); // files written before, each holding "mine"
        QTest::addColumn<bool>("replaced");
        QTest::newRow("complete epub kept") << "epub" << QStringList{"index.html", "lib/ePub.js"} << false;
        // The index alone is not enough for this reader: without lib/ePub.js it counts as
        // incomplete and is installed again.
        QTest::newRow("epub without its script") << "epub" << QStringList{"index.html"} << true;
        // Only the EPUB reader needs a script beside its index.
        QTest::newRow("webtoon with only its index kept") << "webtoon" << QStringList{"index.html"} << false;
        QTest::newRow("pdf with only its index kept") << "pspdf" << QStringList{"index.html"} << false;
        // A folder with files but no index is incomplete. app.js must be gone afterwards, which
        // shows that the folder was replaced and not merely filled up.
        QTest::newRow("story without index") << "story" << QStringList{"app.js"} << true;
        QTest::newRow("complete story kept") << "story" << QStringList{"index.html"} << false;
    }
    void installReadersReplacesOnlyWhatIsIncomplete()
    {
        QFETCH(QString, reader);
        QFETCH(QStringList, present);
        QFETCH(bool, replaced);
        InstallFixture f;
        const QString folder = reader + QStringLiteral("_reader/");
        for (const QString &file : present)
            InstallFixture::writeFile(f.path(folder + file), "mine");

        awaitTask(f.readers().installReaders({reader}));

        QVERIFY(f.readers().isReaderInstalled(reader));
        const QByteArray index = InstallFixture::readFile(f.path(folder + QStringLiteral("index.html")));
        // Files written beforehand hold "mine", so the index equals the built one exactly when the
        // folder was replaced. The check after it covers the first file written: in a replaced
        // folder it may exist only if it is index.html, which the new reader brings itself.
        QCOMPARE(index == builtReaderFile(reader, QStringLiteral("index.html")), replaced);
        // A replaced folder goes whole: nothing of the incomplete one stays.
        QCOMPARE(QFileInfo::exists(f.path(folder + present.first())), !replaced || present.first() == "index.html");
    }

    // --- Updates from the install host ---

    void listedUpdateReplacesTheReaderOnlyAtTheSwap()
    {
        InstallFixture f;
        installOldEpub(f);
        FakeInstallHost host(f.service);
        host.listReaders(envnames::production, {{"epub", kPackage, kNewVersion}});
        // Small chunks with a pause between them spread the download over several percent steps.
        // With a single step there would be hardly a moment at which to look at the old reader.
        StreamOptions slow;
        slow.chunkBytes = 128;
        slow.delayPerChunk = std::chrono::milliseconds(2);
        host.servePackage(kPackage, {FakeReply::stream(builtReaderPackage("epub"), slow)});
        // What the splash showed, and whether the old reader was still whole at that moment.
        QList<bool> oldPresentDuringDownload;
        // Connected before the update starts, so that no step is missed. Tied to f.context, the
        // connection ends with that object.
        QObject::connect(&f.container.read<shell::FileDownloadPercentState>(),
                         &shell::FileDownloadPercentState::changed, &f.context, [&] {
                             // Steps of the unzip phase are left out: the old reader has to be
                             // whole during the download, but it is replaced later.
                             if (f.container.read<shell::AppUpdateStatusState>().value()
                                 == AppUpdateStatus::epubReaderDownload)
                                 oldPresentDuringDownload.append(QFileInfo::exists(f.path(kOldMarker))
                                                                 && f.readers().isReaderInstalled("epub"));
                         });

        awaitTask(f.readers().downloadViewerZip());

        // Exactly one change to each status is expected, in this order.
        QCOMPARE(f.statuses(),
                 (QList<AppUpdateStatus>{AppUpdateStatus::epubReaderDownload, AppUpdateStatus::epubReaderUnZip}));
        const QList<int> downloading = f.percentsDuring(AppUpdateStatus::epubReaderDownload);
        const QList<int> unzipping = f.percentsDuring(AppUpdateStatus::epubReaderUnZip);
        // The emptiness check comes first because isRising() accepts an empty list and last() must
        // not be called on one.
        QVERIFY2(!downloading.isEmpty() && isRising(downloading) && downloading.last() == 100,
                 qPrintable(QDebug::toString(downloading)));
        QVERIFY2(!unzipping.isEmpty() && isRising(unzipping) && unzipping.last() == 100,
                 qPrintable(QDebug::toString(unzipping)));
        // Without this, the next check would pass even if no step had been observed.
        QVERIFY(!oldPresentDuringDownload.isEmpty());
        QVERIFY(!oldPresentDuringDownload.contains(false));
        // Swapped in whole: the new reader, and nothing of the old one.
        QVERIFY(!QFileInfo::exists(f.path(kOldMarker)));
        QCOMPARE(InstallFixture::readFile(f.path("epub_reader/lib/ePub.js")), builtReaderFile("epub", "lib/ePub.js"));
        QCOMPARE(f.prefs->getEpubZip(), std::optional<QString>(kNewVersion));
        QCOMPARE(f.filesNamed({"*.zip", "*.package", "*.part"}), QStringList());
        // The package request must go out without a Session header.
        QVERIFY(f.service.lastRequest(FakeHost::install, FakeInstallHost::packagePath(kPackage)).header("Session")
                == std::nullopt);
    }

    void listedVersionDecidesTheDownload_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("devNetwork");
        QTest::addColumn<bool>("indexPresent");
        QTest::addColumn<int>("packageRequests");
        QTest::newRow("same version") << kNewVersion << false << true << 0;
        // On the developer network the package is fetched even though the stored version equals
        // the listed one.
        QTest::newRow("same version, developer network") << kNewVersion << true << true << 1;
        QTest::newRow("same version, index gone") << kNewVersion << false << false << 1;
        // Any difference counts, not only a higher number: with 3.0.0 stored and 2.0.0 listed the
        // package is still fetched, and 2.0.0 is stored afterwards.
        QTest::newRow("older listed than stored") << QStringLiteral("3.0.0") << false << true << 1;
        // An empty string here means that the test saves no version at all.
        QTest::newRow("nothing stored") << QString() << false << true << 1;
    }
    void listedVersionDecidesTheDownload()
    {
        QFETCH(QString, stored);
        QFETCH(bool, devNetwork);
        QFETCH(bool, indexPresent);
        QFETCH(int, packageRequests);
        InstallFixture f;
        // Gives each row a complete reader to start from, so that only the stored version, the
        // network setting and the removed index differ.
        awaitTask(f.readers().installReaders());
        if (!stored.isEmpty())
            f.readers().saveReaderVersion("epub", stored);
        if (devNetwork)
            f.prefs->setDevNetwork();
        // Only the index goes; the stored version still matches, so the missing file alone has to
        // cause the download.
        if (!indexPresent)
            QVERIFY(QFile::remove(f.path("epub_reader/index.html")));
        FakeInstallHost host(f.service);
        host.listReaders(envnames::production, {{"epub", kPackage, kNewVersion}});
        host.serveBuiltPackage(kPackage, "epub");

        awaitTask(f.readers().downloadViewerZip());

        QCOMPARE(f.requestsTo(FakeInstallHost::packagePath(kPackage)), packageRequests);
        QVERIFY(f.readers().isReaderInstalled("epub"));
        // Holds in every row: either the listed version was already stored or the download stored
        // it.
        QCOMPARE(f.prefs->getEpubZip(), std::optional<QString>(kNewVersion));
        // No download means no splash status either, so an up-to-date start shows the user
        // nothing.
        QCOMPARE(f.statuses().isEmpty(), packageRequests == 0);
    }

    // A listed update stays what the install host gave, whatever files it brings beside its index,
    // until a later version is listed; only an EPUB reader without lib/ePub.js is incomplete.
    void listedUpdateWithOnlyAnIndexStays_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("kept");
        QTest::newRow("pdf") << "pspdf" << true;
        QTest::newRow("webtoon") << "webtoon" << true;
        QTest::newRow("story") << "story" << true;
        QTest::newRow("epub") << "epub" << false;
    }
    void listedUpdateWithOnlyAnIndexStays()
    {
        QFETCH(QString, reader);
        QFETCH(bool, kept);
        InstallFixture f;
        QTemporaryDir archives;
        awaitTask(f.readers().installReaders());
        const QString package = reader + QStringLiteral(".zip");
        const QString archive = QDir(archives.path()).filePath(package);
        // The package brings an index and nothing else: enough for three of the readers, but not
        // for epub, which also needs its script.
        writeZip(archive, {{QStringLiteral("index.html"), "update"}});
        FakeInstallHost host(f.service);
        host.listReaders(envnames::production, {{reader, package, kNewVersion}});
        host.servePackage(package, {fixtureZip(archive)});

        // The first call swaps the update in. installReaders() then keeps it, or for epub finds
        // the script missing and puts the shipped reader back. The last call finds the listed
        // version stored and an index present, so it fetches nothing in either case.
        awaitTask(f.readers().downloadViewerZip());
        awaitTask(f.readers().installReaders());
        awaitTask(f.readers().downloadViewerZip());

        const QString index = f.path(reader + QStringLiteral("_reader/index.html"));
        QCOMPARE(InstallFixture::readFile(index) == "update", kept);
        QVERIFY(f.readers().isReaderInstalled(reader));
        // The version check sees the index and the stored version: the update is fetched once.
        QCOMPARE(f.requestsTo(FakeInstallHost::packagePath(package)), 1);
    }

    void environmentChoosesTheEntry_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("listedUnder");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("production reads release") << envnames::production << envnames::production << true;
        QTest::newRow("stage reads stage") << envnames::stage << envnames::stage << true;
        QTest::newRow("development reads dev") << envnames::development << envnames::development << true;
        // Only the production entry is listed, and a stage run must not fall back to it. The same
        // goes for an environment name that is not known.
        QTest::newRow("stage ignores release") << envnames::stage << envnames::production << false;
        QTest::newRow("unknown environment") << QStringLiteral("qa") << envnames::production << false;
    }
    void environmentChoosesTheEntry()
    {
        QFETCH(QString, environment);
        QFETCH(QString, listedUnder);
        QFETCH(bool, fetched);
        InstallFixture f;
        // Set before the run, since the environment decides which entry of the version file is
        // read.
        f.prefs->setEnv(environment);
        FakeInstallHost host(f.service);
        host.listReaders(listedUnder, {{"story", "story.zip", kNewVersion}});
        host.serveBuiltPackage("story.zip", "story");

        awaitTask(f.readers().downloadViewerZip());

        QCOMPARE(f.requestsTo(FakeInstallHost::packagePath("story.zip")), fetched ? 1 : 0);
        // Nothing was stored beforehand, so a value can come only from a completed update.
        QCOMPARE(f.prefs->getStoryZip().has_value(), fetched);
    }

    void refusedPackageLeavesTheOldReader_data()
    {
        QTest::addColumn<Script>("script");
        // Wraps a reply builder into a Script. The builder runs when the test calls the script and
        // not while the rows are made, because the folder the archives are written to exists only
        // inside the test.
        const auto serve = [](std::function<FakeReply(const QString &archives)> reply) {
            return Script([reply](InstallFixture &f, const QString &archives) {
                FakeInstallHost(f.service).servePackage(kPackage, {reply(archives)});
            });
        };
        QTest::newRow("truncated") << serve([](const QString &a) { return fixtureZip(ZipFixtures(a).truncated()); });
        QTest::newRow("damaged entry") << serve(
            [](const QString &a) { return fixtureZip(ZipFixtures(a).corruptEntry()); });
        // This row and the next two carry entries that point outside the target folder or are no
        // plain file. One such entry has to make the whole package fail.
        QTest::newRow("climbing name") << serve(
            [](const QString &a) { return fixtureZip(ZipFixtures(a).withHostileName("climb", "../../escaped.txt")); });
        QTest::newRow("absolute name") << serve([](const QString &a) {
            return fixtureZip(ZipFixtures(a).withHostileName("absolute", "/tmp/escaped.txt"));
        });
        QTest::newRow("symbolic link") << serve(
            [](const QString &a) { return fixtureZip(ZipFixtures(a).specialEntry("link", kZipModeSymlink)); });
        QTest::newRow("not an archive") << serve([](const QString &) { return FakeReply::text("<html>busy</html>"); });
        QTest::newRow("empty body") << serve([](const QString &) { return FakeInstallHost::zip(QByteArray()); });
        QTest::newRow("missing package") << serve([](const QString &) { return FakeReply::empty(404); });
        // The body breaks off after 100 bytes, so the transfer itself fails and no complete
        // archive arrives.
        QTest::newRow("dropped connection") << serve([](const QString &) {
            StreamOptions cut;
            cut.cutAfterBytes = 100;
            return FakeReply::stream(builtReaderPackage("epub"), cut);
        });
    }
    void refusedPackageLeavesTheOldReader()
    {
        QFETCH(Script, script);
        InstallFixture f;
        QTemporaryDir archives;
        installOldEpub(f);
        FakeInstallHost(f.service).listReaders(envnames::production, {{"epub", kPackage, kNewVersion}});
        // Runs after installOldEpub() and before the update, so the bad package meets a complete
        // old reader.
        script(f, archives.path());

        awaitTask(f.readers().downloadViewerZip());

        QCOMPARE(InstallFixture::readFile(f.path(kOldMarker)), QByteArray("old"));
        QVERIFY(f.readers().isReaderInstalled("epub"));
        // The old version has to stay stored. It still differs from the listed one, so a later
        // start tries the update again.
        QCOMPARE(f.prefs->getEpubZip(), std::optional<QString>(kOldVersion));
        QCOMPARE(f.filesNamed({"*.package", "*.part", "escaped.txt"}), QStringList());
        // Also looks directly in the fixture's root, as a climbing name could land above the
        // readers' folder.
        QVERIFY(!QFileInfo::exists(QDir(f.root.path()).filePath("escaped.txt")));
        // A failed update must not report percents outside 0 to 100 either. std::as_const keeps
        // the loop from detaching the list.
        for (const SplashStep &step : std::as_const(f.steps))
            QVERIFY2(step.percent >= 0 && step.percent <= 100, qPrintable(QString::number(step.percent)));
    }

    void entryWithoutNameOrVersionIsSkipped_data()
    {
        QTest::addColumn<ReaderListing>("broken");
        QTest::newRow("no name") << ReaderListing{"pspdf", std::nullopt, kNewVersion};
        QTest::newRow("no version") << ReaderListing{"pspdf", QStringLiteral("pspdf.zip"), std::nullopt};
        QTest::newRow("neither") << ReaderListing{"pspdf", std::nullopt, std::nullopt};
    }
    void entryWithoutNameOrVersionIsSkipped()
    {
        QFETCH(ReaderListing, broken);
        InstallFixture f;
        installOldEpub(f);
        // installOldEpub() has installed all shipped readers, so pspdf is complete at this point.
        // The extra file shows later whether its folder was touched.
        InstallFixture::writeFile(f.path("pspdf_reader/mine.txt"), "mine");
        FakeInstallHost host(f.service);
        // pspdf comes before epub in the walk.
        host.listReaders(envnames::production, {broken, {"epub", kPackage, kNewVersion}});
        host.serveBuiltPackage(kPackage, "epub");
        // Served although it must not be asked for: the 0 requests below then mean that the entry
        // was skipped, not that a route was missing.
        host.serveBuiltPackage("pspdf.zip", "pspdf");

        awaitTask(f.readers().downloadViewerZip());

        QCOMPARE(InstallFixture::readFile(f.path("pspdf_reader/mine.txt")), QByteArray("mine"));
        QVERIFY(f.readers().isReaderInstalled("pspdf"));
        QCOMPARE(f.requestsTo(FakeInstallHost::packagePath("pspdf.zip")), 0);
        QCOMPARE(f.prefs->getPdfZip(), std::nullopt);
        // The broken entry must not end the walk: the epub entry after it is still updated.
        QCOMPARE(f.prefs->getEpubZip(), std::optional<QString>(kNewVersion));
        QVERIFY(!QFileInfo::exists(f.path(kOldMarker)));
    }

    void unreachableVersionFileKeepsInstalledReaders_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("server error") << FakeReply::empty(500);
        QTest::newRow("not found") << FakeReply::empty(404);
        QTest::newRow("not JSON") << FakeReply::text("<html>maintenance</html>");
        // Valid JSON, but a list where an object is needed, so parsing alone does not make the
        // reply usable.
        QTest::newRow("JSON list") << FakeReply::rawJson("[1, 2]");
    }
    void unreachableVersionFileKeepsInstalledReaders()
    {
        QFETCH(FakeReply, reply);
        InstallFixture f;
        // Both files an epub reader needs are written, so it counts as complete and must survive.
        // The other readers are not there at all.
        InstallFixture::writeFile(f.path("epub_reader/index.html"), "mine");
        InstallFixture::writeFile(f.path("epub_reader/lib/ePub.js"), "mine");
        f.service.on(FakeHost::install, "GET", FakeInstallHost::kReaderVersionPath, reply);
        // Has to exist before the call, or the message would be printed without being captured.
        ConsoleCapture console;

        awaitTask(f.readers().downloadViewerZip());

        QVERIFY(console.contains("downloadReaderMap error"));
        QCOMPARE(InstallFixture::readFile(f.path("epub_reader/index.html")), QByteArray("mine"));
        // The missing readers are there after the call, so downloadViewerZip() installs the
        // shipped ones even when the version file cannot be used.
        for (const QString &reader : ReaderInstaller::defaultNames())
            QVERIFY2(f.readers().isReaderInstalled(reader), qPrintable(reader));
        QVERIFY(f.statuses().isEmpty());
    }

    // --- The install host's address ---

    void installHostRefusals_data()
    {
        QTest::addColumn<bool>("plainHttpAllowed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("redirectElsewhere");
        QTest::addColumn<int>("packageRequests"); // -1: no request reaches the install host at all
        QTest::newRow("http without override") << false << kPackage << false << -1;
        // The first request does reach the install host; it is the redirect that must not be
        // followed.
        QTest::newRow("redirect to another host") << true << kPackage << true << 1;
        QTest::newRow("name with a folder") << true << QStringLiteral("sub/epub_reader.zip") << false << 0;
        QTest::newRow("name climbing out") << true << QStringLiteral("..") << false << 0;
    }
    void installHostRefusals()
    {
        QFETCH(bool, plainHttpAllowed);
        QFETCH(QString, name);
        QFETCH(bool, redirectElsewhere);
        QFETCH(int, packageRequests);
        InstallFixture f;
        installOldEpub(f);
        // Changes the host object the container holds, after the old reader is in place and before
        // anything is asked for.
        f.container.find<InstallHost>()->plainHttpAllowed = plainHttpAllowed;
        FakeInstallHost host(f.service);
        host.listReaders(envnames::production, {{"epub", name, kNewVersion}});
        // The other host would hand out a package; the client must not take it.
        const QString elsewhere = f.service.baseUrl(FakeHost::web) + FakeInstallHost::packagePath(kPackage);
        f.service.on(FakeHost::web, "GET", FakeInstallHost::packagePath(kPackage),
                     FakeInstallHost::zip(builtReaderPackage("epub")));
        // The package is served only under kPackage, whatever name the row lists. The two rows
        // with an unusable name therefore expect no request there.
        if (redirectElsewhere) {
            FakeReply moved = FakeReply::empty(302);
            moved.headers.append({"Location", elsewhere.toUtf8()});
            host.servePackage(kPackage, {moved});
        } else {
            host.serveBuiltPackage(kPackage, "epub");
        }

        awaitTask(f.readers().downloadViewerZip());

        // With plain http refused not even the version file may be requested, so the check is on
        // that path. Otherwise only "none" or "at least one" is compared, not the exact number.
        if (packageRequests < 0)
            QCOMPARE(f.service.requests(FakeHost::install, FakeInstallHost::kReaderVersionPath).size(), 0);
        else
            QCOMPARE(f.requestsTo(FakeInstallHost::packagePath(kPackage)) > 0, packageRequests > 0);
        QCOMPARE(f.service.requests(FakeHost::web, FakeInstallHost::packagePath(kPackage)).size(), 0);
        QCOMPARE(InstallFixture::readFile(f.path(kOldMarker)), QByteArray("old"));
        // The version stays as it was in all rows, so a refused host or name is not recorded as an
        // update.
        QCOMPARE(f.prefs->getEpubZip(), std::optional<QString>(kOldVersion));
    }

    // The local run: the hosts override names the fake (plain http), which lists a newer reader
    // and the scripts, all of them this build's own.
    void hostsOverrideReachesTheLocalInstallHost()
    {
        // The fixture is told not to set up an install host, so that the address has to come from
        // the hosts override.
        InstallFixture f(/*withInstallHost=*/false);
        answerInstallHost(f.service);
        // A named object, so that the override lasts through all the downloads below. It is set up
        // before the readers are first used.
        const HostsFileOverride hosts(f.service);
        awaitTask(f.readers().installReaders());
        // The shipped reader lacks this file, so its absence later proves that a newer reader was
        // swapped in.
        InstallFixture::writeFile(f.path(kOldMarker), "old");

        awaitTask(f.readers().downloadViewerZip());
        awaitTask(f.container.read<ReaderScriptUpdater>().downloadJsFiles());
        awaitTask(f.container.read<ReaderScriptUpdater>().downloadComicJsFiles());

        QVERIFY(f.container.read<InstallHost>().plainHttpAllowed);
        QVERIFY(!QFileInfo::exists(f.path(kOldMarker)));
        // Only the presence of the three versions is checked, as the test does not choose which
        // ones the host lists.
        QVERIFY(f.prefs->getEpubZip().has_value());
        QVERIFY(f.prefs->getEpub().has_value());
        QVERIFY(f.prefs->getComic().has_value());
        QCOMPARE(InstallFixture::readFile(f.path("epub_reader/lib/ePub.js")), builtReaderFile("epub", "lib/ePub.js"));
        QCOMPARE(InstallFixture::readFile(f.path("webtoon_reader/lib/comic.js")),
                 builtReaderFile("webtoon", "lib/comic.js"));
    }

    void configuredHostIsHttpsWithoutOverride()
    {
        const InstallHost host = InstallHost::configured();
        QVERIFY(!host.plainHttpAllowed);
        QCOMPARE(QUrl(host.base).scheme(), QStringLiteral("https"));
        // A loopback address gets no exception: with the flag off, url() throws for any http base.
        // The outer parentheses are needed because the preprocessor would split the macro argument
        // at the comma inside the braces.
        QVERIFY_THROWS_EXCEPTION(InstallHostError,
                                 (InstallHost{QStringLiteral("http://127.0.0.1:1"), false}.url("/lib/version.json")));
    }

    void redirectOnTheSameHostIsFollowed()
    {
        InstallFixture f;
        installOldEpub(f);
        FakeInstallHost host(f.service);
        host.listReaders(envnames::production, {{"epub", kPackage, kNewVersion}});
        FakeReply moved = FakeReply::empty(302);
        // An absolute address on the same host. Its path must be the one under which moved.zip is
        // served below, or the redirect would lead nowhere.
        moved.headers.append({"Location", (f.service.baseUrl(FakeHost::install) + "/fpcv-reader/moved.zip").toUtf8()});
        host.servePackage(kPackage, {moved});
        host.serveBuiltPackage("moved.zip", "epub");

        awaitTask(f.readers().downloadViewerZip());

        // The version stored is the listed one, even though the file came from another path.
        QCOMPARE(f.prefs->getEpubZip(), std::optional<QString>(kNewVersion));
        QVERIFY(!QFileInfo::exists(f.path(kOldMarker)));
    }

    // The package name comes from the version file: it names the address only, never a file of ours.
    void packageNamedLikeOurFilesTouchesNone_data()
    {
        // Each name also exists in the fixture's own folder, so using it as a local file name
        // would hit the database, another reader or the books.
        QTest::addColumn<QString>("name");
        QTest::newRow("database") << QStringLiteral("db.sqlite");
        QTest::newRow("reader folder") << QStringLiteral("story_reader");
        QTest::newRow("books folder") << QStringLiteral("books");
    }
    void packageNamedLikeOurFilesTouchesNone()
    {
        QFETCH(QString, name);
        InstallFixture f;
        awaitTask(f.readers().installReaders());
        QVERIFY(QDir().mkpath(f.path("books/epub/B1")));
        InstallFixture::writeFile(f.path("books/epub/B1/page.xhtml"), "page");
        const QByteArray database = InstallFixture::readFile(f.path("db.sqlite"));
        // Makes sure that a real database is there before the update; SQLite files begin with this
        // text. Otherwise the same check afterwards would prove little.
        QVERIFY(database.startsWith("SQLite format 3"));
        FakeInstallHost host(f.service);
        host.listReaders(envnames::production, {{"epub", name, kNewVersion}});
        host.serveBuiltPackage(name, "epub");

        awaitTask(f.readers().downloadViewerZip());

        // The odd name does not stop the update; it is fetched and installed like any other.
        QCOMPARE(f.prefs->getEpubZip(), std::optional<QString>(kNewVersion));
        QVERIFY(InstallFixture::readFile(f.path("db.sqlite")).startsWith("SQLite format 3"));
        QVERIFY(f.readers().isReaderInstalled("story"));
        QCOMPARE(InstallFixture::readFile(f.path("books/epub/B1/page.xhtml")), QByteArray("page"));
        // A download saved under the listed name would show up as a plain file. The path may be
        // absent or a folder, as with story_reader and books; db.sqlite is the one name that is
        // rightly a file, and its content is checked above.
        QVERIFY(!QFileInfo::exists(f.path(name)) || QFileInfo(f.path(name)).isDir() || name == "db.sqlite");
    }

    // --- Extraction with progress ---

    void unzipWithProgress_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("four entries") << 4 << false;
        QTest::newRow("many entries") << 200 << false;
        // No end record the reader accepts: as damaged as a cut one.
        QTest::newRow("empty archive") << 0 << true;
        QTest::newRow("damaged archive") << 4 << true;
    }
    void unzipWithProgress()
    {
        QFETCH(int, entries);
        QFETCH(bool, damaged);
        InstallFixture f;
        QTemporaryDir archives;
        const ZipFixtures zips(archives.path());
        // 0 entries is tested first, because that row is marked as damaged too and would otherwise
        // get the truncated archive. In the last row the 4 has no effect.
        const QString archive = entries == 0 ? zips.emptyArchive()
            : damaged                        ? zips.truncated()
                                             : zips.manyEntries(entries);
        const QString target = f.path("target");
        // Something must be in the target beforehand, to see whether it is kept on failure and
        // removed on success.
        InstallFixture::writeFile(target + "/before.txt", "before");
        QList<double> fractions;

        // Failure is reported by the return value and not by an exception, so the damaged rows can
        // go on to check the folder.
        const bool ok
            = awaitTask(f.readers().unzipWithProgress(archive, target, [&](double x) { fractions.append(x); }));

        QCOMPARE(ok, !damaged);
        QVERIFY(std::ranges::is_sorted(fractions));
        // The range leaves out 0 and includes 1. With damaged archives the list may be empty, and
        // both checks then pass.
        QVERIFY(std::ranges::all_of(fractions, [](double x) { return x > 0.0 && x <= 1.0; }));
        if (damaged) {
            // A fraction of 1.0 stands for a finished extraction, so a failed one must not report
            // it, even if it got part of the way.
            QVERIFY(!fractions.contains(1.0));
            QCOMPARE(InstallFixture::readFile(target + "/before.txt"), QByteArray("before"));
        } else {
            QCOMPARE(fractions.last(), 1.0);
            // On success the target is replaced as a whole: the new entries are not added to what
            // was there.
            QVERIFY(!QFileInfo::exists(target + "/before.txt"));
        }
        QVERIFY(QFileInfo::exists(archive)); // the caller's archive stays
    }
};

// Creates a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestReaderInstaller)
#include "tst_reader_installer.moc"
