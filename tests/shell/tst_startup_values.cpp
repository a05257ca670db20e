/*
 * Checks the small values worked out at start-up: the entry arguments, the env file, the user act
 * id and the crash report identifier. Most tests are tables that put one input against one exact
 * result, so a change of format shows up at once. The user act id test replaces the key-value
 * store and the time source with its own, which makes its result fixed.
 */
#include "shell/startup/entry_arguments.h"
#include "shell/startup/env_file.h"
#include "shell/startup/sentry_id.h"
#include "shell/startup/user_act_id.h"
#include "storage/pref_helper.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QTest>

using namespace tindral;
using namespace tindral::shell;

namespace {

// Keeps the values in memory for one test, so the device id comes from the test and not from the
// system's store.
class MemoryKeyValueStore final : public platform::KeyValueStore
{
public:
    std::optional<QString> getString(const QString &key) override
    {
        // A missing key gives nullopt, which keeps it apart from a key stored with an empty
        // string.
        return m_values.contains(key) ? std::optional<QString>(m_values.value(key)) : std::nullopt;
    }
    void setString(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

} // namespace

class TestStartupValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("titleBar");
        QTest::addColumn<qint64>("windowId");
        QTest::addColumn<qint64>("extra");
        QTest::newRow("none") << QStringList{} << false << qint64(0) << qint64(0);
        // The marker word must come first and a whole number second. The third argument is
        // optional and falls back to 0 when it is missing or not a number.
        QTest::newRow("window 7") << QStringList{"web_view_title_bar", "7"} << true << qint64(7) << qint64(0);
        QTest::newRow("window 7, extra 3")
            << QStringList{"web_view_title_bar", "7", "3"} << true << qint64(7) << qint64(3);
        QTest::newRow("extra not a number")
            << QStringList{"web_view_title_bar", "7", "x"} << true << qint64(7) << qint64(0);
        // A bad window id rejects the start as a whole, while a bad extra only becomes 0.
        QTest::newRow("id not a number") << QStringList{"web_view_title_bar", "x"} << false << qint64(0) << qint64(0);
        QTest::newRow("id a fraction") << QStringList{"web_view_title_bar", "7.5"} << false << qint64(0) << qint64(0);
        QTest::newRow("no id") << QStringList{"web_view_title_bar"} << false << qint64(0) << qint64(0);
        QTest::newRow("other first") << QStringList{"--verbose", "7"} << false << qint64(0) << qint64(0);
        // The sign is accepted: -2 is a valid whole number, and the parser sets no lower bound
        // here.
        QTest::newRow("negative id") << QStringList{"web_view_title_bar", "-2"} << true << qint64(-2) << qint64(0);
    }
    void entryArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, titleBar);
        QFETCH(qint64, windowId);
        QFETCH(qint64, extra);
        const std::optional<TitleBarStart> start = parseEntryArguments(arguments);
        QCOMPARE(start.has_value(), titleBar);
        // Compared only when a result exists, since reading an empty optional is undefined. For
        // the rejected rows the numbers in the table are not used.
        if (start)
            QCOMPARE(*start, (TitleBarStart{windowId, extra}));
    }

    void envFile()
    {
        // Several rules in one text: comments and blank lines are skipped, spaces around the
        // equals sign, quotes, a trailing carriage return and an export prefix are removed, and
        // only the first equals sign splits, so "k=1" keeps its own.
        const EnvFile env = EnvFile::parse("# comment\n\nSENTRY_DSN=\nSENTRY_ENCRYPTION_KEY = \"k=1\"\r\n"
                                           "export FIREBASE_KEY='abc'\nbroken line\n");
        // A key with nothing after the equals sign counts as not set.
        QVERIFY(!env.value(QStringLiteral("SENTRY_DSN")));
        QCOMPARE(env.value(QStringLiteral("SENTRY_ENCRYPTION_KEY")), QStringLiteral("k=1"));
        QCOMPARE(env.value(QStringLiteral("FIREBASE_KEY")), QStringLiteral("abc"));
        QVERIFY(!env.value(QStringLiteral("broken line")));
        // A file that cannot be read throws, so it is not mistaken for an empty one.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, EnvFile::load(QStringLiteral("/nonexistent/.env")));
    }

    void shippedEnvFileLoads()
    {
        const EnvFile env = EnvFile::load();
        // Since an empty value reads as absent, this also requires the shipped key to have some
        // text.
        QVERIFY(env.value(QStringLiteral("SENTRY_ENCRYPTION_KEY")));
    }

    void userActIdFormat_data()
    {
        QTest::addColumn<QString>("uuid"); // as stored, with dashes
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("expected");
        // Microseconds are cut to milliseconds, not rounded: 1709620200123999 gives 1709620200123,
        // where rounding would give 124 at the end. The dashes go, which leaves 32 of the 36
        // characters.
        QTest::newRow("uuid") << "3f2504e0-4f89-41d3-9a0c-0305e82c3301" << qint64(1709620200123999)
                              << "ma2.1709620200123.3f2504e04f8941d39a0c0305e82c3301";
        // Without a device id the last part is empty, but the dot before it stays.
        QTest::newRow("no uuid") << "" << qint64(1709620200123000) << "ma2.1709620200123.";
    }
    void userActIdFormat()
    {
        QFETCH(QString, uuid);
        QFETCH(qint64, micros);
        QFETCH(QString, expected);
        test::TempAppDir dir;
        storage::PrefHelper prefs;
        auto store = std::make_unique<MemoryKeyValueStore>();
        // The store is filled before it is moved into the preferences, which own it from then on.
        if (!uuid.isEmpty())
            store->setString(QStringLiteral("uuid"), uuid);
        prefs.init({}, std::move(store));
        const QString id = createUserActId(prefs, [micros] { return micros; });
        QCOMPARE(id, expected);
        // The id is not only returned but stored as well, in the same form.
        QCOMPARE(prefs.getUserActId(), expected);
        if (!uuid.isEmpty())
            QVERIFY(QRegularExpression(QStringLiteral("^ma2\\.\\d{13}\\.[0-9a-f]{32}$")).match(id).hasMatch());
    }

    // Expected identifiers computed apart from this code (SHA-256 of the key, XOR, Base64).
    void crashReportIdentifier_data()
    {
        QTest::addColumn<QString>("memberSeq");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("identifier");
        // Three bytes make four Base64 characters without padding.
        QTest::newRow("three digits") << "123"
                                      << "test-key"
                                      << "U520";
        // 40 bytes against a digest of 32, so the last 8 reach past its end. The identifier begins
        // like the row above because the first three bytes and the key are the same.
        QTest::newRow("longer than the digest") << "1234567890123456789012345678901234567890"
                                                << "test-key"
                                                << "U520MEN5mLaRH/cu2vD2prxUgE13CFB6q25KRLFtgd1Rm7IyQXeWvg==";
        // The text is encrypted as UTF-8: two syllables of three bytes each make 6 bytes and so 8
        // Base64 characters.
        QTest::newRow("multi-byte text") << "회원"
                                         << "키"
                                         << "Duc6s0Kd";
        QTest::newRow("empty") << ""
                               << "test-key"
                               << "";
        QTest::newRow("shipped key") << "123"
                                     << "tindral-crash-id"
                                     << "FWcB";
    }
    void crashReportIdentifier()
    {
        QFETCH(QString, memberSeq);
        QFETCH(QString, key);
        QFETCH(QString, identifier);
        QCOMPARE(encryptSentryId(memberSeq, key), identifier);
        // There must be no random part, because the client looks its identifier up in a list that
        // was made elsewhere.
        QCOMPARE(encryptSentryId(memberSeq, key), encryptSentryId(memberSeq, key));
        QCOMPARE(decryptSentryId(identifier, key), memberSeq);
    }

    void otherKeyGivesOtherIdentifier()
    {
        QVERIFY(encryptSentryId(QStringLiteral("123"), QStringLiteral("a"))
                != encryptSentryId(QStringLiteral("123"), QStringLiteral("b")));
        // Text that is not Base64 gives an empty string and does not throw.
        QCOMPARE(decryptSentryId(QStringLiteral("not base64!"), QStringLiteral("a")), QString());
    }
};

QTEST_GUILESS_MAIN(TestStartupValues)
#include "tst_startup_values.moc"
