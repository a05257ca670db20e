// The data resets on a real application-support folder: what stays, that nothing outside the
// folder goes (links are removed, never followed), that a folder that is not ours is left
// alone, and that downloads and viewers are stopped before anything is deleted.

#include "platform/app_paths.h"
#include "service/neighbours/downloaded_content.h"
#include "service/neighbours/viewer_windows.h"
#include "shell/splash/data_resets.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/recording_users.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

using Reset = std::function<QCoro::Task<void>(Container &)>;
// QTest stores column values as QVariant, so the function type must be a registered metatype. Both
// resets have this signature, and one column can therefore hold either.
Q_DECLARE_METATYPE(Reset)

namespace {

// Parent folders are made first, so a nested path needs no preparation. A QVERIFY that fails here
// marks the test as failed but returns from this helper only; the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Names of one level only, without descending. Hidden and system entries are listed too, so a
// leftover dot file or dangling link would show up, and sorting lets the result be compared with a
// literal list.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace

class TestSplashResets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resetsKeepWhatTheyMust_data()
    {
        QTest::addColumn<Reset>("reset");
        QTest::addColumn<bool>("keepsDatabase"); // db.sqlite and its companions (write-ahead log…)
        QTest::newRow("all data") << Reset(&resetAllData) << false;
        QTest::newRow("downloaded data") << Reset(&resetDownloadedData) << true;
    }

    void resetsKeepWhatTheyMust()
    {
        QFETCH(Reset, reset);
        QFETCH(bool, keepsDatabase);

        test::TempAppDir dir;
        QTemporaryDir outside;
        // This file lies behind the link made below. If a reset followed the link instead of
        // removing it, this file would be gone at the end.
        writeFile(outside.filePath(u"precious.txt"_s));
        Container container;
        auto &prefs = container.put(std::make_unique<storage::PrefHelper>());
        prefs.init();
        prefs.setSessionId(u"S-1"_s);
        prefs.setUUID(u"d-1"_s);
        // Reading the notifier and querying it puts the database in use before the reset. The test
        // never writes db.sqlite itself, so the row that expects the file afterwards depends on
        // this.
        auto &database = container.read<storage::DatabaseStateNotifier>();
        QVERIFY(database.getBooks().isEmpty());

        QVERIFY(QFileInfo::exists(dir.filePath(u"preferences.ini"_s)));
        writeFile(dir.filePath(u"db.sqlite.bak-not-ours"_s));
        writeFile(dir.filePath(u"log/1700000000000"_s));
        writeFile(dir.filePath(u"books/epub/101/book.epub"_s));
        writeFile(dir.filePath(u"cover_images/101.png"_s));
        writeFile(dir.filePath(u"epub_reader/index.html"_s));
        QVERIFY(QFile::link(outside.path(), dir.filePath(u"linked_out"_s)));
        QStringList calls;
        // One object stands in for both interfaces and writes into one list, which makes the order
        // between stopping downloads and closing viewers comparable.
        test::RecordingUsers users(calls, dir.filePath(u"books"_s));
        container.registerRef<DownloadedContent>(users);
        container.registerRef<ViewerWindows>(users);

        test::awaitTask(reset(container));

        const QStringList left = entries(dir.path());
        QStringList others = left;
        // The database's companions may or may not exist at this moment, so names with its prefix
        // are taken out and checked separately. What remains must match exactly: books,
        // cover_images, epub_reader and linked_out must all be gone in both rows.
        others.removeIf([](const QString &name) { return name.startsWith(u"db.sqlite"_s); });
        QCOMPARE(others, (QStringList{u"log"_s, u"preferences.ini"_s}));
        QCOMPARE(left.contains(u"db.sqlite"_s), keepsDatabase);
        // Every name holding the database's name stays with it.
        QCOMPARE(left.contains(u"db.sqlite.bak-not-ours"_s), keepsDatabase);
        QVERIFY(QFileInfo::exists(dir.filePath(u"log/1700000000000"_s)));
        QVERIFY(QFileInfo::exists(outside.filePath(u"precious.txt"_s)));
        QCOMPARE(calls, (QStringList{u"downloads.clearAll before"_s, u"viewer.closeAll before"_s}));
        QCOMPARE(prefs.getUUID(), std::optional(u"d-1"_s));
        // The same database object must still answer after the reset, but only where its file was
        // kept.
        if (keepsDatabase)
            QVERIFY(database.getBooks().isEmpty());
    }

    // A folder that does not hold our database (and is not empty) is not ours: nothing goes.
    void foreignFolderIsLeftAlone_data()
    {
        QTest::addColumn<Reset>("reset");
        QTest::newRow("all data") << Reset(&resetAllData);
        QTest::newRow("downloaded data") << Reset(&resetDownloadedData);
    }

    // The folder holds files but no db.sqlite, and the container gets no downloads or viewers
    // registered. Both resets must come back without deleting anything.
    void foreignFolderIsLeftAlone()
    {
        QFETCH(Reset, reset);
        test::TempAppDir dir;
        writeFile(dir.filePath(u"Documents/thesis.txt"_s));
        writeFile(dir.filePath(u"notes.txt"_s));
        Container container;

        test::awaitTask(reset(container));

        QStringList left = entries(dir.path());
        left.removeAll(u"log"_s); // the refusal's own log line
        QCOMPARE(left, (QStringList{u"Documents"_s, u"notes.txt"_s}));
        // The listing above sees only the top level, so the nested file is checked on its own.
        QVERIFY(QFileInfo::exists(dir.filePath(u"Documents/thesis.txt"_s)));
    }

    void supportFolderChecks_data()
    {
        QTest::addColumn<QString>("folder"); // "support", "home", "root" or "other"
        QTest::addColumn<bool>("own");
        QTest::newRow("ours") << u"support"_s << true;
        QTest::newRow("home") << u"home"_s << false;
        QTest::newRow("root") << u"root"_s << false;
        QTest::newRow("another folder") << u"other"_s << false;
    }

    // A folder counts as ours only if it is the configured one and is neither the home nor the
    // root folder.
    void supportFolderChecks()
    {
        QFETCH(QString, folder);
        QFETCH(bool, own);
        test::TempAppDir dir;
        QTemporaryDir other;
        writeFile(dir.filePath(u"db.sqlite"_s));
        QString path = dir.path();
        if (folder == u"home"_s)
            path = QDir::homePath();
        else if (folder == u"root"_s)
            path = QDir::rootPath();
        else if (folder == u"other"_s)
            path = other.path();
        // For home and root the setting itself is moved there, so the refusal can't come from a
        // mere mismatch of paths. For "other" the setting stays on the temporary folder, and the
        // mismatch is what is tested.
        if (folder != u"support"_s && folder != u"other"_s)
            platform::setAppSupportDirOverride(path);
        QCOMPARE(isOwnSupportFolder(path), own);
        platform::setAppSupportDirOverride(dir.path());
    }

    // The web cache goes whole; a setting that points it at the home or the support folder does not.
    void webCacheReset_data()
    {
        QTest::addColumn<QString>("cache"); // "own", "support", "above support"
        QTest::addColumn<bool>("removed");
        QTest::newRow("own cache folder") << u"own"_s << true;
        QTest::newRow("support folder") << u"support"_s << false;
        QTest::newRow("a folder holding the support folder") << u"above support"_s << false;
    }

    void webCacheReset()
    {
        QFETCH(QString, cache);
        QFETCH(bool, removed);
        test::TempAppDir dir;
        QTemporaryDir caches;
        QString path = caches.filePath(u"WebEngine"_s);
        writeFile(path + u"/Cache/data_0"_s);
        // The support folder sits beside WebEngine in one temporary folder, so caches.path() is a
        // parent of both and serves as the "above support" case.
        writeFile(caches.filePath(u"support/db.sqlite"_s));
        platform::setAppSupportDirOverride(caches.filePath(u"support"_s));
        if (cache == u"support"_s)
            path = caches.filePath(u"support"_s);
        else if (cache == u"above support"_s)
            path = caches.path();
        platform::setWebCacheDirOverride(path);
        Container container;

        test::awaitTask(clearWebKitCache(container));

        // The override is dropped before the comparisons, because a failing QCOMPARE returns at
        // once and would leave it set for the next row.
        platform::setWebCacheDirOverride({});
        // For the cache's own folder the folder itself must go, not just its contents. In the
        // other two rows it must still exist.
        QCOMPARE(!QFileInfo::exists(path), removed);
        QVERIFY(QFileInfo::exists(caches.filePath(u"support/db.sqlite"_s)));
    }
};

QTEST_MAIN(TestSplashResets)

#include "tst_splash_resets.moc"
