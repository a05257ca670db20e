// The holder's viewer and text-to-speech settings, table reset, row wipe and close.

#include "holder_fixture.h"

#include "storage/schema/schema_ops.h"

#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::storage;
using namespace tindral::test;
using namespace Qt::StringLiterals;

// Lets QTest store these types in data columns and QFETCH read them back. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The book and episode form the key. `name` is what tells two saves under one key apart, since the
// other values are the same in each.
ViewerSettingModel settingFor(const QString &bookId, std::optional<QString> episodeUuid, const QString &name)
{
    ViewerSettingModel setting;
    setting.bookId = bookId;
    setting.episodeUuid = std::move(episodeUuid);
    setting.viewSetting = QStringLiteral("{\"fontSize\":3}");
    setting.bookName = name;
    setting.hideTaskbar = false;
    setting.viewPercent = QStringLiteral("37.5");
    setting.localPort = 51000;
    return setting;
}

// Every table of the file with its rows, for "nothing else changed" checks.
QMap<QString, TableRows> everyTable(HolderFixture &f)
{
    // Takes the table names from the file itself rather than from AppDatabase::tables(), so a
    // table left over or lost shows up as well.
    QMap<QString, TableRows> all;
    for (const QString &table : tableNames(f.db()))
        all.insert(table, f.rows(table));
    return all;
}

} // namespace

class TestDatabaseSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // storedEpisode is an SQL literal: '' in quotes is empty text, which a NULL would not equal.
    // An asked episode of nullopt and one of "" must both find the book-level row.
    void viewerSettingKeys_data()
    {
        QTest::addColumn<std::optional<QString>>("savedEpisode");
        QTest::addColumn<std::optional<QString>>("askedEpisode");
        QTest::addColumn<QString>("storedEpisode");

        QTest::newRow("book level") << std::optional<QString>(u""_s) << std::optional<QString>() << "''";
        QTest::newRow("book level asked with \"\"")
            << std::optional<QString>(u""_s) << std::optional<QString>(u""_s) << "''";
        QTest::newRow("episode") << std::optional<QString>(u"e1"_s) << std::optional<QString>(u"e1"_s) << "'e1'";
        // Stored under NULL it could never be read back, and each save added a row.
        QTest::newRow("viewerSettingWithoutEpisodeIsFoundAgain")
            << std::optional<QString>() << std::optional<QString>() << "''";
    }

    void viewerSettingKeys()
    {
        QFETCH(std::optional<QString>, savedEpisode);
        QFETCH(std::optional<QString>, askedEpisode);
        QFETCH(QString, storedEpisode);
        HolderFixture f;
        // Saves twice under one key. The row count of 1 and the second name read back show that
        // the later save replaced the earlier one.
        f.holder->saveViewerSetting(settingFor(u"100"_s, savedEpisode, u"첫 저장"_s));
        f.holder->saveViewerSetting(settingFor(u"100"_s, savedEpisode, u"둘째 저장"_s));

        QCOMPARE(f.rowCount(u"viewer_setting"_s), 1);
        QCOMPARE(f.value(u"SELECT episode_uuid FROM viewer_setting;"_s), storedEpisode);
        const std::optional<ViewerSettingModel> read = f.holder->getViewerSetting(u"100"_s, askedEpisode);
        // Stops the test before the lines below dereference an empty result.
        QVERIFY(read);
        QCOMPARE(read->bookName, u"둘째 저장"_s);
        QCOMPARE(read->viewPercent, u"37.5"_s);
        QCOMPARE(read->localPort, 51000);
    }

    void bookAndEpisodeSettingsLiveSideBySide()
    {
        HolderFixture f;
        f.holder->saveViewerSetting(settingFor(u"100"_s, u""_s, u"책"_s));
        f.holder->saveViewerSetting(settingFor(u"100"_s, u"e1"_s, u"회차"_s));
        QCOMPARE(f.holder->getViewerSetting(u"100"_s)->bookName, u"책"_s);
        QCOMPARE(f.holder->getViewerSetting(u"100"_s, u"e1"_s)->bookName, u"회차"_s);
        // An episode without a setting of its own gets nothing, although the book-level one
        // exists: the read has no fallback.
        QVERIFY(!f.holder->getViewerSetting(u"100"_s, u"e2"_s));
        QVERIFY(!f.holder->getViewerSetting(u"200"_s));
    }

    void saveViewerSettingWithoutBookIdWritesNothing()
    {
        HolderFixture f;
        ViewerSettingModel setting = settingFor(u"100"_s, u""_s, u"책"_s);
        // Half of the key is gone. The save must neither throw nor leave a row under NULL.
        setting.bookId.reset();
        f.holder->saveViewerSetting(setting);
        QCOMPARE(f.rowCount(u"viewer_setting"_s), 0);
    }

    // The cases differ in whether a write is due: the same value writes nothing, a stored NULL
    // counts as different from false and becomes 0, and a missing row is not created.
    void updateHideTaskbar_data()
    {
        QTest::addColumn<std::optional<bool>>("stored");
        QTest::addColumn<bool>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("another value") << std::optional<bool>(false) << true << "1";
        QTest::newRow("same value") << std::optional<bool>(true) << true << "1";
        QTest::newRow("stored NULL") << std::optional<bool>() << false << "0";
        QTest::newRow("no row") << std::optional<bool>() << true << "(no row)";
    }

    void updateHideTaskbar()
    {
        QFETCH(std::optional<bool>, stored);
        QFETCH(bool, value);
        QFETCH(QString, expected);
        HolderFixture f;
        // Taken from the row's tag because `stored` cannot tell: it is nullopt both for "stored
        // NULL" and for "no row". Renaming that tag changes the test.
        const bool hasRow = QString::fromLatin1(QTest::currentDataTag()) != QLatin1String("no row");
        if (hasRow) {
            ViewerSettingModel setting = settingFor(u"100"_s, u"e1"_s, u"회차"_s);
            setting.hideTaskbar = stored;
            f.holder->saveViewerSetting(setting);
        }
        f.holder->saveViewerSetting(settingFor(u"100"_s, u""_s, u"책"_s)); // another key of the same book
        // Taken after both saves, as is the spy, so only updateHideTaskbar can cause a difference
        // or a signal.
        const TableRows before = f.rows(u"viewer_setting"_s);
        QSignalSpy changes(f.holder.get(), &DatabaseStateNotifier::tableChanged);

        f.holder->updateHideTaskbar(u"100"_s, u"e1"_s, value);

        QCOMPARE(f.value(u"SELECT hide_taskbar FROM viewer_setting WHERE episode_uuid = 'e1';"_s), expected);
        // Compares as optionals, so NULL against false is a change: nullopt differs from an
        // optional holding false, and one signal is expected. Stored true against true expects
        // none.
        const bool written = hasRow && stored != std::optional<bool>(value);
        QCOMPARE(changes.size(), written ? 1 : 0);
        TableRows after = f.rows(u"viewer_setting"_s);
        // Puts the old hide_taskbar back into each row, so the comparison covers the other columns
        // and which rows exist. The new value itself was checked above.
        for (auto it = after.begin(); it != after.end(); ++it)
            it.value()[u"hide_taskbar"_s] = before.value(it.key()).value(u"hide_taskbar"_s);
        QCOMPARE(after, before); // only hide_taskbar of that row may change
    }

    void ttsPlayerPerMember()
    {
        HolderFixture f;
        QVERIFY(!f.holder->getTtsPlayer(u"7"_s));
        f.holder->saveTtsPlayer(u"7"_s,
                                {.speaker = TTSSpeaker::sarah, .isReadBracket = true, .speed = 1.5, .isLoop = false});
        f.holder->saveTtsPlayer(u"8"_s, TTSPlayerModel::defaults());
        // The speaker is stored as a number, 5 for sarah. Renumbering the enum would change the
        // meaning of rows already saved.
        QCOMPARE(f.value(u"SELECT speaker FROM t_t_s_player WHERE member_seq = '7';"_s), u"5"_s);

        // Changes all four values for member 7, so a field that the second save missed would still
        // show the old one. The count stays 2: one row for 7 and one for 8.
        f.holder->saveTtsPlayer(u"7"_s,
                                {.speaker = TTSSpeaker::minjun, .isReadBracket = false, .speed = 0.8, .isLoop = true});
        QCOMPARE(f.rowCount(u"t_t_s_player"_s), 2);
        const TTSPlayerModel expected{
            .speaker = TTSSpeaker::minjun, .isReadBracket = false, .speed = 0.8, .isLoop = true};
        QCOMPARE(f.holder->getTtsPlayer(u"7"_s), std::optional<TTSPlayerModel>(expected));
        QCOMPARE(f.holder->getTtsPlayer(u"8"_s), std::optional<TTSPlayerModel>(TTSPlayerModel::defaults()));
    }

    void resetTablesRebuildsTheContentTables()
    {
        HolderFixture f;
        fillEveryTable(f.db(), 3);
        const QMap<QString, QString> schemaBefore = normalisedSchema(f.db());
        // The tables whose rows outlast the reset. Any other table in AppDatabase::tables() must
        // come back empty, so a new table has to be listed here if the reset is to spare it.
        const QStringList kept{u"member_info"_s, u"shelf_book_filters"_s, u"book_badge"_s, u"t_t_s_player"_s,
                               u"preferences_drift"_s};
        const QMap<QString, TableRows> before = everyTable(f);
        QSignalSpy changes(f.holder.get(), &DatabaseStateNotifier::tableChanged);

        f.holder->resetTables();

        QCOMPARE(normalisedSchema(f.db()), schemaBefore); // the unique annotation keys are back too
        for (const TableSchema &table : AppDatabase::tables())
            QCOMPARE(f.rows(table.name), kept.contains(table.name) ? before.value(table.name) : TableRows());
        // The spy was set up after the tables were filled, so these signals come from resetTables
        // alone.
        QCOMPARE(changes.size(), 11);
        // Saves the same location and book twice. The single row proves that the rebuilt unique
        // key works, beyond its text being back in the schema.
        f.holder->saveHighlight({.location = u"l"_s, .bookId = u"100"_s});
        f.holder->saveHighlight({.location = u"l"_s, .bookId = u"100"_s});
        QCOMPARE(f.rowCount(u"highlight_drift"_s), 1);
    }

    void failedResetDropsNothing()
    {
        HolderFixture f;
        fillEveryTable(f.db(), 2);
        // An index holding the name of the last table makes its re-creation fail after every drop.
        f.exec(u"DROP TABLE episode_history_drift;"_s);
        // In SQLite tables and indexes share one set of names, so no table can be created under
        // this one. The real table had to go first, or the index could not have taken its name.
        f.exec(u"CREATE INDEX episode_history_drift ON member_info (member_seq);"_s);
        // Taken after the index was put in place: the failed reset must return to this altered
        // file, not to the usual schema.
        const QMap<QString, QString> schemaBefore = normalisedSchema(f.db());
        const QMap<QString, TableRows> before = everyTable(f);

        QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError, f.holder->resetTables());
        // SQLite can roll back dropped tables like any other change, so the tables and their rows
        // must both be back.
        QCOMPARE(normalisedSchema(f.db()), schemaBefore);
        QCOMPARE(everyTable(f), before);
    }

    void deleteAllRowsEmptiesItsTablesOnly()
    {
        HolderFixture f;
        fillEveryTable(f.db(), 3);
        // Gives each badge the id of the book with the same rowid, so that the filled rows belong
        // together for getBooks.
        f.exec(u"UPDATE book_badge SET book_id = (SELECT book_id FROM book WHERE book.rowid = book_badge.rowid);"_s);
        // The reads refuse a file type out of range, so the filled value is replaced by one they
        // accept.
        f.exec(u"UPDATE book SET file_type_code = 1;"_s);
        // Reads the list while it has rows, so the empty list at the end is a real change and not
        // a read that never worked.
        QCOMPARE(f.holder->getBooks().size(), 3);
        // book_badge is not among them: its rows must stay although the books they belong to are
        // removed.
        const QStringList emptied{
            u"member_info"_s,   u"book"_s,           u"shelf_book_filters"_s, u"bookmark_drift"_s, u"highlight_drift"_s,
            u"history_drift"_s, u"viewer_setting"_s, u"pdf_bookmark_drift"_s, u"t_t_s_player"_s};
        const QMap<QString, TableRows> before = everyTable(f);

        f.holder->deleteAllRows();

        for (const TableSchema &table : AppDatabase::tables())
            QCOMPARE(f.rows(table.name), emptied.contains(table.name) ? TableRows() : before.value(table.name));
        QVERIFY(f.holder->getBooks().isEmpty());
    }

    void failedDeleteAllRowsLeavesEveryRow()
    {
        HolderFixture f;
        fillEveryTable(f.db(), 2);
        // The failure comes when the other tables' rows are already deleted, so each of them must
        // be restored.
        f.refuseDelete(u"t_t_s_player"_s); // the last of the tables
        const QMap<QString, TableRows> before = everyTable(f);
        QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError, f.holder->deleteAllRows());
        QCOMPARE(everyTable(f), before);
    }

    void everyOperationFailsAfterClose()
    {
        HolderFixture f;
        // Stores a row first, so the read after the close cannot fail merely for want of data.
        f.holder->saveTtsPlayer(u"7"_s, TTSPlayerModel::defaults());
        QSignalSpy closed(f.holder.get(), &DatabaseStateNotifier::closed);
        f.holder->close();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(f.database->state(), AppDatabase::State::closed);
        // Asks only for std::exception: that the call throws matters here, not which type it
        // throws.
        QVERIFY_THROWS_EXCEPTION(std::exception, (void)f.holder->getTtsPlayer(u"7"_s));
        QVERIFY_THROWS_EXCEPTION(std::exception, f.holder->saveViewerSetting(settingFor(u"1"_s, u""_s, u"x"_s)));
        QVERIFY_THROWS_EXCEPTION(std::exception, f.holder->resetTables());
        QVERIFY_THROWS_EXCEPTION(std::exception, (void)f.holder->getBooks());
        // Set up just before getEpisode, the one call here that does not throw after the close, so
        // the error found is the one it logged.
        ConsoleCapture console;
        QVERIFY(!f.holder->getEpisode(u"e1"_s)); // logged, answers nothing
        QVERIFY(console.contains(u"[ERROR] Database query error"_s));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseSettings)
#include "tst_database_settings.moc"
