#include "library/install/voice_installer.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/zip_fixtures.h"

#include "install_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;
using shell::AppUpdateStatus;

namespace {

// Every file and folder below `folder`, relative, folders ending in "/", with their content;
// the log folder, which every error line writes to, is left out.
ZipTree treeOf(const QString &folder)
{
    ZipTree tree;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = base.relativeFilePath(path);
        if (relative == QLatin1String("log") || relative.startsWith(QLatin1String("log/")))
            continue;
        tree.insert(info.isDir() ? relative + u'/' : relative,
                    info.isDir() ? QByteArray() : InstallFixture::readFile(path));
    }
    return tree;
}

// The archive a test installs from, written into `folder`; empty for none at all.
using ArchiveMaker = std::function<QString(const ZipFixtures &)>;

// The support folder as a member's client leaves it: a database, a reader, a book.
void populateSupport(InstallFixture &f)
{
    InstallFixture::writeFile(f.path("epub_reader/index.html"), "reader");
    InstallFixture::writeFile(f.path("books/epub/B1/page.xhtml"), "page");
}

} // namespace

Q_DECLARE_METATYPE(ArchiveMaker)

class TestVoiceInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshInstallPutsOnlyTheVoicesBesideTheSupportFolder_data()
    {
        QTest::addColumn<ArchiveMaker>("archive");
        QTest::newRow("voices with other entries") << ArchiveMaker([](const ZipFixtures &z) { return z.voices(); });
    }
    void freshInstallPutsOnlyTheVoicesBesideTheSupportFolder()
    {
        QFETCH(ArchiveMaker, archive);
        InstallFixture f;
        QTemporaryDir archives;
        const QString source = archive(ZipFixtures(archives.path()));
        populateSupport(f);
        const ZipTree supportBefore = treeOf(f.support);
        VoiceInstaller voices(f.container, source);
        // Entries stream out of the archive where it lies: no copy of it appears while they do.
        QStringList copiesSeen;
        QObject::connect(&f.container.read<shell::FileDownloadPercentState>(),
                         &shell::FileDownloadPercentState::changed, &f.context, [&] {
                             copiesSeen += f.filesNamed({"*.zip"});
                             if (QFileInfo::exists(f.root.path() + ".zip"))
                                 copiesSeen.append(f.root.path() + ".zip");
                         });

        QVERIFY(awaitTask(voices.installVoices()));

        QCOMPARE(copiesSeen, QStringList());
        QCOMPARE(VoiceInstaller::getSupportParentPath(), f.root.path());
        // The root holds the support folder and the voices, nothing else: no copy, no staging.
        QCOMPARE(InstallFixture::entriesOf(f.root.path()), (QStringList{"support", "voices"}));
        QVERIFY(!QFileInfo::exists(f.root.path() + ".zip"));
        ZipTree expected;
        const ZipTree shipped = ZipFixtures::voicesFiles();
        for (auto it = shipped.cbegin(); it != shipped.cend(); ++it) {
            if (it.key() != QLatin1String("voices/"))
                expected.insert(it.key().mid(QStringLiteral("voices/").size()), it.value());
        }
        QCOMPARE(treeOf(QDir(f.root.path()).filePath("voices")), expected);
        QCOMPARE(treeOf(f.support), supportBefore);
        QCOMPARE(f.statuses(), QList<AppUpdateStatus>{AppUpdateStatus::voiceUnZip});
        const QList<int> percents = f.percentsDuring(AppUpdateStatus::voiceUnZip);
        QVERIFY(!percents.isEmpty());
        QVERIFY(std::ranges::is_sorted(percents));
        QCOMPARE(percents.last(), 100);
        QVERIFY(QFileInfo::exists(source)); // streamed from where it lies, left there
    }

    void presentVoicesFolderIsNeverExtractedAgain_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty folder") << true;
        QTest::newRow("folder with voices") << false;
    }
    void presentVoicesFolderIsNeverExtractedAgain()
    {
        QFETCH(bool, empty);
        InstallFixture f;
        QTemporaryDir archives;
        const QString voicesFolder = QDir(f.root.path()).filePath("voices");
        QVERIFY(QDir().mkpath(voicesFolder));
        if (!empty)
            InstallFixture::writeFile(voicesFolder + "/ko/mine.bin", "mine");
        const ZipTree before = treeOf(voicesFolder);
        VoiceInstaller voices(f.container, ZipFixtures(archives.path()).voices());

        QVERIFY(awaitTask(voices.installVoices()));

        QCOMPARE(treeOf(voicesFolder), before);
        QVERIFY(f.steps.isEmpty());
    }

    // The voices could not be had: the failure is reported and the client's own files stay.
    void failedInstallLeavesTheClientAsItWas_data()
    {
        QTest::addColumn<ArchiveMaker>("archive");
        QTest::newRow("no archive shipped")
            << ArchiveMaker([](const ZipFixtures &) { return QStringLiteral(":/voices/none.zip"); });
        QTest::newRow("damaged archive") << ArchiveMaker([](const ZipFixtures &z) { return z.truncated(); });
        QTest::newRow("hostile entry outside voices")
            << ArchiveMaker([](const ZipFixtures &z) { return z.voices(/*hostileOutside=*/true); });
        QTest::newRow("no voices folder") << ArchiveMaker([](const ZipFixtures &z) { return z.normalTree(); });
        QTest::newRow("climbing voice entry") << ArchiveMaker(
            [](const ZipFixtures &z) { return z.withHostileName("voices-climb", "voices/../../../escaped.bin"); });
    }
    void failedInstallLeavesTheClientAsItWas()
    {
        QFETCH(ArchiveMaker, archive);
        InstallFixture f;
        QTemporaryDir archives;
        const QString source = archive(ZipFixtures(archives.path()));
        populateSupport(f);
        const ZipTree supportBefore = treeOf(f.support);
        VoiceInstaller voices(f.container, source);
        ConsoleCapture console;

        QVERIFY(!awaitTask(voices.installVoices()));

        QVERIFY(console.contains("downloadReaderMap error"));
        QCOMPARE(InstallFixture::entriesOf(f.root.path()), QStringList{"support"});
        QCOMPARE(treeOf(f.support), supportBefore);
        QVERIFY(f.prefs->isInitialised());
        for (const SplashStep &step : std::as_const(f.steps))
            QVERIFY(step.percent >= 0 && step.percent <= 100);
    }
};

QTEST_GUILESS_MAIN(TestVoiceInstaller)
#include "tst_voice_installer.moc"
