/*
 * Drives PrefHelper against a real database in a temporary folder. A test writes with setters, or
 * plants a document with raw SQL, then often opens a second store as a restart would and compares
 * what the getters return. Where the stored form matters, it reads the JSON in preferences_drift
 * directly and so bypasses the getters. The device id is kept in a key-value store outside that
 * document, so its tests set up both places. The temporary folder has to exist before a store is
 * initialised, because init() is given no path here.
 */
#include "storage/pref_helper.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tindral;
using namespace tindral::storage;

namespace {
// Opens a store over the test folder's db.sqlite and preferences.ini, as a fresh process would.
std::unique_ptr<PrefHelper> openStore()
{
    auto prefs = std::make_unique<PrefHelper>();
    prefs->init();
    return prefs;
}

// Returns the document only if the table holds the single row with id 1. Otherwise it returns a
// marker such as "<row id 2>" or "<0 rows>", so a failed comparison prints what was found. The id
// is checked while reading, so rows 1 and 2 together give "<row id 2>".
QString storedDocument(PrefHelper &prefs)
{
    auto select
        = prefs.database().connection().prepare(QStringLiteral("SELECT id, preference_json FROM preferences_drift;"));
    QString text;
    int rows = 0;
    while (select->step()) {
        ++rows;
        text = select->text(1);
        if (select->int64(0) != 1)
            return QStringLiteral("<row id %1>").arg(select->int64(0));
    }
    return rows == 1 ? text : QStringLiteral("<%1 rows>").arg(rows);
}

// The markers of storedDocument are not JSON and parse to an empty object, as "{}" does. A test
// that must tell a missing row from an empty document has to compare storedDocument instead.
QJsonObject storedMap(PrefHelper &prefs) { return QJsonDocument::fromJson(storedDocument(prefs).toUtf8()).object(); }

// A key-value store in which each call throws, handed to init() to drive PrefHelper down its error
// paths.
class FailingKeyValueStore final : public platform::KeyValueStore
{
public:
    std::optional<QString> getString(const QString &) override { throw std::runtime_error("unreadable"); }
    void setString(const QString &, const QString &) override { throw std::runtime_error("unwritable"); }
    void remove(const QString &) override { throw std::runtime_error("unwritable"); }
};
} // namespace

// Qt Test runs each private slot as a test and fills its rows from the slot of the same name
// ending in _data. Each test makes its own TempAppDir, so no stored value passes from one to
// another.
class TestPrefHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newDatabaseStartsEmptyWithDefaults()
    {
        test::TempAppDir dir;
        auto prefs = openStore();
        // "{}" and not "<0 rows>": opening the store has already written row 1.
        QCOMPARE(storedDocument(*prefs), QStringLiteral("{}"));
        QCOMPARE(prefs->getSessionId(), std::nullopt);
        QVERIFY(prefs->getAdultValid());
        QVERIFY(!prefs->isDevNetwork());
        QCOMPARE(prefs->getEnv(), QStringLiteral("production"));
        // The default size has whole numbers, while a saved one has decimals such as 1024.0. Text
        // comparisons have to respect that difference.
        QCOMPARE(prefs->getMainWindowSize(), QStringLiteral("{\"width\": 900, \"height\": 700}"));
        QVERIFY(prefs->getShowReviewPopup());
        QVERIFY(prefs->getShowStoryBubble());
        QVERIFY(prefs->getShowAgreePopup());
        QCOMPARE(prefs->getViewerOpacity(), std::nullopt);

        prefs->setSessionId(QStringLiteral("s-1"));
        // Only the key that was set is stored. The defaults returned above come from the getters
        // and are not written to the document.
        QCOMPARE(storedMap(*prefs), QJsonObject({{"session_id", "s-1"}}));
    }

    void valuesSurviveARestart()
    {
        test::TempAppDir dir;
        {
            // The inner scope destroys this store before the next one opens, so the values checked
            // below can only have come from disk.
            auto prefs = openStore();
            prefs->setSessionId(QStringLiteral("sess"));
            prefs->setMemberSeq(QStringLiteral("42"));
            prefs->setEnv(QStringLiteral("stage"));
            prefs->setAdultValid(false);
            prefs->setMainWindowSize(1024, 768);
            // The whole number -20 is stored as a decimal and reads back as -20.0.
            prefs->setMainWindowPosition(10.5, -20);
            prefs->setViewerOpacity(0.8);
            // Only the day is kept: 15:30 on 5 March is stored as midnight, which both the raw
            // text and the date getter show below.
            prefs->setShowReviewPopupDate(QDateTime(QDate(2024, 3, 5), QTime(15, 30)));
            prefs->disableAgreePopup();
        }
        auto prefs = openStore();
        QCOMPARE(prefs->getSessionId(), std::optional<QString>(QStringLiteral("sess")));
        QCOMPARE(prefs->getMemberSeq(), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(prefs->getEnv(), QStringLiteral("stage"));
        QVERIFY(!prefs->getAdultValid());
        QCOMPARE(prefs->getMainWindowSize(), QStringLiteral("{\"width\": 1024.0, \"height\": 768.0}"));
        // The size is handed out as text, so it also has to parse as JSON for a caller that wants
        // the numbers.
        const QJsonObject size = QJsonDocument::fromJson(prefs->getMainWindowSize().toUtf8()).object();
        QCOMPARE(size.value(QStringLiteral("width")).toDouble(), 1024.0);
        QCOMPARE(prefs->getMainWindowPosition(), std::optional<QString>(QStringLiteral("{\"x\": 10.5, \"y\": -20.0}")));
        QCOMPARE(prefs->getViewerOpacity(), std::optional<double>(0.8));
        QCOMPARE(prefs->getString(prefkeys::showReviewPopupDate),
                 std::optional<QString>(QStringLiteral("2024-03-05 00:00:00.000")));
        QCOMPARE(prefs->getShowReviewPopupDate(), std::optional<QDateTime>(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
        QVERIFY(!prefs->getShowAgreePopup());
    }

    void unknownMembersAreKept()
    {
        test::TempAppDir dir;
        {
            auto prefs = openStore();
            // Plants a key the code has no setter for. The store opened next reads it at start and
            // must carry it along when it saves.
            prefs->database().connection().exec(QStringLiteral(
                "UPDATE preferences_drift SET preference_json = '{\"future_key\":\"kept\"}' WHERE id = 1;"));
        }
        auto prefs = openStore();
        prefs->setLastVersion(QStringLiteral("1.0.0"));
        QCOMPARE(storedMap(*prefs), QJsonObject({{"future_key", "kept"}, {"last_version", "1.0.0"}}));
    }

    // Each text is tried on a flag that defaults to true and on one that defaults to false. A
    // recognised text gives the same answer for both, while an unrecognised one gives true and
    // false, the two defaults.
    void flagReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("adultValid"); // default true
        QTest::addColumn<bool>("devNetwork"); // default false
        QTest::newRow("Y") << "Y" << true << true;
        QTest::newRow("y") << "y" << true << true;
        QTest::newRow("true") << "true" << true << true;
        QTest::newRow("N") << "N" << false << false;
        QTest::newRow("n") << "n" << false << false;
        QTest::newRow("false") << "false" << false << false;
        // From here on the texts are not recognised. "FALSE" is among them: Y and N match in
        // either case, but the word false in capitals does not match.
        QTest::newRow("maybe") << "maybe" << true << false;
        QTest::newRow("FALSE") << "FALSE" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }
    void flagReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, adultValid);
        QFETCH(bool, devNetwork);
        test::TempAppDir dir;
        auto prefs = openStore();
        prefs->saveData(prefkeys::adultValid, text);
        prefs->saveData(prefkeys::isDevNetwork, text);
        prefs->saveData(prefkeys::showAgreePopup, text);
        QCOMPARE(prefs->getAdultValid(), adultValid);
        QCOMPARE(prefs->isDevNetwork(), devNetwork);
        // This flag also defaults to true, so it shares the expected column of adultValid.
        QCOMPARE(prefs->getShowAgreePopup(), adultValid);
    }

    void lostRowIsWrittenAgain()
    {
        test::TempAppDir dir;
        {
            auto prefs = openStore();
            prefs->setSessionId(QStringLiteral("a"));
            // Removes the row behind the back of the open store. An update of row 1 would now
            // change nothing, so the next setter has to insert the row again with session_id as
            // well as member_seq.
            prefs->database().connection().exec(QStringLiteral("DELETE FROM preferences_drift;"));
            prefs->setMemberSeq(QStringLiteral("7")); // must not be lost with the row
            QCOMPARE(prefs->getSessionId(), std::optional<QString>(QStringLiteral("a")));
        }
        auto prefs = openStore();
        QCOMPARE(storedMap(*prefs), QJsonObject({{"session_id", "a"}, {"member_seq", "7"}}));
    }

    void rowDeletedBeforeStartIsRecreatedAsRowOne()
    {
        test::TempAppDir dir;
        {
            auto prefs = openStore();
            prefs->setSessionId(QStringLiteral("a"));
            // Nothing is written after this, so the next start meets a table with no row, unlike
            // the test above, where the same store writes again.
            prefs->database().connection().exec(QStringLiteral("DELETE FROM preferences_drift;"));
        }
        {
            auto prefs = openStore();
            // The old value went with the row, so this start has no session. The write that
            // follows must land in the new row for the third start to find it.
            QCOMPARE(prefs->getSessionId(), std::nullopt);
            prefs->setEnv(QStringLiteral("development"));
        }
        auto prefs = openStore(); // a second row would make this start fail
        QCOMPARE(prefs->getEnv(), QStringLiteral("development"));
    }

    void removingAnAbsentKeyWritesNothing()
    {
        test::TempAppDir dir;
        auto prefs = openStore();
        // The planted text is not JSON and the open store does not know of it. If the store saved
        // its document for any reason, the marker would be overwritten.
        prefs->database().connection().exec(QStringLiteral("UPDATE preferences_drift SET preference_json = 'marker';"));
        prefs->removeExpiryUserSeq();
        QCOMPARE(storedDocument(*prefs), QStringLiteral("marker"));
    }

    void initFailures()
    {
        test::TempAppDir dir;
        auto prefs = openStore();
        // A store can be initialised only once; a second call throws and does not reopen the
        // database.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, prefs->init());
        // Before init() the getters differ: getEnv answers with its default, while getSessionId
        // throws.
        PrefHelper fresh;
        QCOMPARE(fresh.getEnv(), QStringLiteral("production"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)fresh.getSessionId());
    }

    // A document another program broke: the start goes on with an empty one, the broken text is
    // kept byte for byte beside db.sqlite, and the device id (its own file) stays.
    void unreadableDocumentIsKeptAsideAndStartsEmpty_data()
    {
        // The value is pasted into the UPDATE without added quotes, so a row can supply text, a
        // number or a blob. Text rows therefore bring their own single quotes.
        QTest::addColumn<QString>("stored"); // an SQL expression
        QTest::addColumn<QByteArray>("keptBytes");
        // Valid JSON is not enough: the document has to be an object, so an array, a string and a
        // number count as unreadable too.
        QTest::newRow("JSON array") << "'[1]'" << QByteArray("[1]");
        QTest::newRow("JSON text") << "'\"s\"'" << QByteArray("\"s\"");
        QTest::newRow("not JSON") << "'session_id=a'" << QByteArray("session_id=a");
        QTest::newRow("cut short") << "'{\"session_id\": \"a\"'" << QByteArray("{\"session_id\": \"a\"");
        QTest::newRow("a number") << "7" << QByteArray("7");
        // The byte FF cannot occur in UTF-8. The copy must be made from the raw bytes, because a
        // detour through QString would replace that byte and the comparison would fail.
        QTest::newRow("not UTF-8") << "X'7B22FF227D'" << QByteArray::fromHex("7B22FF227D");
    }
    void unreadableDocumentIsKeptAsideAndStartsEmpty()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, keptBytes);
        test::TempAppDir dir;
        // Matches on the prefix only, as the rest of the file name is not fixed by this test.
        const QStringList keptFilter{QStringLiteral("preferences-unreadable-*")};
        {
            auto prefs = openStore();
            // Set before the document is broken, to show that the device id outlives the reset.
            prefs->setUUID(QStringLiteral("device-1"));
            prefs->database().connection().exec(
                QStringLiteral("UPDATE preferences_drift SET preference_json = %1;").arg(stored));
        }
        test::ConsoleCapture console;
        {
            PrefHelper prefs;
            prefs.init();
            QVERIFY(console.contains(QStringLiteral("The preference document is unreadable")));
            QCOMPARE(prefs.getSessionId(), std::nullopt);
            QCOMPARE(storedDocument(prefs), QStringLiteral("{}"));
            QCOMPARE(prefs.getUUID(), std::optional<QString>(QStringLiteral("device-1")));
        }
        const QStringList kept = QDir(dir.path()).entryList(keptFilter, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile file(dir.filePath(kept.first()));
        constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        // Masks out the owner's bits and requires the group and other bits to be empty.
        QCOMPARE(file.permissions() & others, QFile::Permissions()); // it holds the session
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), keptBytes);

        // The next start finds the emptied document: nothing more is set aside.
        auto prefs = openStore();
        // Comparing the whole list, not just its size, also shows that the first copy kept its
        // name.
        QCOMPARE(QDir(dir.path()).entryList(keptFilter, QDir::Files), kept);
    }
    void envIsProductionUntilInitialised()
    {
        test::TempAppDir dir;
        // The temporary store is destroyed at the end of this statement, so "stage" is on disk and
        // the store is gone before the next one is made.
        openStore()->setEnv(QStringLiteral("stage"));
        PrefHelper fresh;
        // The folder already holds "stage", yet the getter gives its default until init() has read
        // the document.
        QCOMPARE(fresh.getEnv(), QStringLiteral("production"));
        fresh.init();
        QCOMPARE(fresh.getEnv(), QStringLiteral("stage"));
    }

    // The key-value store is asked first and the document's copy is only a fallback. setUUID
    // writes to the key-value store alone and turns the id into lower case.
    void deviceUuid()
    {
        test::TempAppDir dir;
        {
            auto prefs = openStore();
            prefs->setUUID(QStringLiteral("ABCDEF01-2345"));
            QCOMPARE(prefs->getUUID(), std::optional<QString>(QStringLiteral("abcdef01-2345")));
            QVERIFY(!storedMap(*prefs).contains(QStringLiteral("uuid"))); // the document is not touched
        }
        // Empties the key-value store but leaves the database. It happens between two scopes,
        // while no store is open.
        QFile::remove(dir.filePath(QString::fromLatin1(PrefHelper::kKeyValueFileName)));
        {
            // An older version's document copy moves into the key-value store on first read.
            auto prefs = openStore();
            // saveData puts the id straight into the document, which setUUID does not do. With no
            // key-value entry, the read below must fall back to this copy and move it.
            prefs->saveData(prefkeys::uuid, QStringLiteral("old-copy"));
            QCOMPARE(prefs->getUUID(), std::optional<QString>(QStringLiteral("old-copy")));
        }
        auto prefs = openStore();
        // Now the two places disagree. Getting "old-copy" back proves that the earlier read stored
        // it in the key-value store and that this store wins.
        prefs->saveData(prefkeys::uuid, QStringLiteral("changed-doc"));
        QCOMPARE(prefs->getUUID(), std::optional<QString>(QStringLiteral("old-copy")));
    }

    void removeLoginDataLeavesOtherKeys()
    {
        test::TempAppDir dir;
        auto prefs = openStore();
        prefs->setSessionId(QStringLiteral("s"));
        prefs->setMemberSeq(QStringLiteral("m"));
        prefs->setLibrarySeq(QStringLiteral("l"));
        prefs->setAdultValid(true);
        // Plants an id in both places with different values. Had removeLoginData cleared only one
        // of them, getUUID would still return the other.
        prefs->saveData(prefkeys::uuid, QStringLiteral("doc"));
        prefs->setUUID(QStringLiteral("kv"));
        prefs->setThemeMode(QStringLiteral("dark"));

        prefs->removeLoginData();
        QCOMPARE(storedMap(*prefs), QJsonObject({{"theme_mode", "dark"}}));
        QCOMPARE(prefs->getUUID(), std::nullopt);
    }

    void keyValueStoreFailuresAreLoggedAndSwallowed()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        PrefHelper prefs;
        // The store takes ownership of the failing key-value store; the empty first argument
        // leaves that setting at its default value.
        prefs.init({}, std::make_unique<FailingKeyValueStore>());
        prefs.saveData(prefkeys::uuid, QStringLiteral("doc"));
        // The read throws, is logged, and falls back to the copy in the document.
        QCOMPARE(prefs.getUUID(), std::optional<QString>(QStringLiteral("doc")));
        prefs.setUUID(QStringLiteral("X"));
        // The key-value removal throws as well, but the document's copy must still go, as the last
        // check shows.
        prefs.removeLoginData();
        QVERIFY(console.contains(QStringLiteral("getUUID failed")));
        QVERIFY(console.contains(QStringLiteral("setUUID")));
        QVERIFY(console.contains(QStringLiteral("removeLoginData")));
        QCOMPARE(prefs.getString(prefkeys::uuid), std::nullopt);
    }

    // Members another program wrote with other types read as absent (each key's default), are
    // logged once, and stay in the document when other keys are written.
    void nonTextValuesReadAsAbsent()
    {
        test::TempAppDir dir;
        {
            auto prefs = openStore();
            // Each value except the date has a type other than text. The date is text, so it
            // passes the type check and fails only when it is parsed.
            prefs->database().connection().exec(QStringLiteral(
                "UPDATE preferences_drift SET preference_json = '{\"member_seq\": 5, \"session_id\": {\"a\": 1}, "
                "\"adult_valid\": false, \"isDevNetwork\": true, \"env\": [\"stage\"], \"viewer_opacity\": 0.5, "
                "\"show_review_popup_date\": \"soon\"}';"));
        }
        test::ConsoleCapture console;
        auto prefs = openStore();
        QCOMPARE(prefs->getMemberSeq(), std::nullopt);
        // Read a second time on purpose: the count of one log line further down shows that the
        // repeat stays silent.
        QCOMPARE(prefs->getMemberSeq(), std::nullopt);
        QCOMPARE(prefs->getSessionId(), std::nullopt);
        // The stored JSON false is not text and is ignored, so the default true comes back. In the
        // same way the stored true of isDevNetwork yields false.
        QVERIFY(prefs->getAdultValid());
        QVERIFY(!prefs->isDevNetwork());
        QCOMPARE(prefs->getEnv(), QStringLiteral("production"));
        QCOMPARE(prefs->getViewerOpacity(), std::nullopt);
        QCOMPARE(console.lines().filter(QStringLiteral("Stored preference member_seq is not text")).size(), 1);
        QVERIFY(console.contains(QStringLiteral("Stored preference env is not text")));
        // Text that is not a date-time still fails its own getter.
        QVERIFY_THROWS_EXCEPTION(std::exception, (void)prefs->getShowReviewPopupDate());

        // Saving another key rewrites the document. The ignored members must keep their types, so
        // 5 stays a number and the array stays an array.
        prefs->setThemeMode(QStringLiteral("dark"));
        const QJsonObject map = storedMap(*prefs);
        QCOMPARE(map.value(QStringLiteral("member_seq")), QJsonValue(5));
        QCOMPARE(map.value(QStringLiteral("env")), QJsonValue(QJsonArray{QStringLiteral("stage")}));
        QCOMPARE(map.value(QStringLiteral("theme_mode")), QJsonValue(QStringLiteral("dark")));
    }
};

// Supplies main() with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPrefHelper)
#include "tst_pref_helper.moc"
