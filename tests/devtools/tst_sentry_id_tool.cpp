// The crash-report id tool: member numbers to the identifiers crash reports carry and back, with
// the crash reporter's own rule and key (the environment file's, else the build's fallback); its
// five messages, each of which clears the previous result; and the dialog drawn offscreen, whose
// mode buttons clear the field, the result and the error.

#include "devtools/devtools_registration.h"
#include "devtools/sentry/sentry_id_tool.h"
#include "shell/startup/crash_reporter_setup.h"
#include "shell/startup/env_file.h"
#include "shell/startup/sentry_id.h"
#include "support/render_fixture.h"

#include <QSignalSpy>

#ifndef TINDRAL_CRASH_ID_FALLBACK_KEY
#error "the test compares with the build's fallback key"
#endif

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using tindral::devtools::SentryIdTool;

namespace {

const QString kKey = u"dev-tool-key"_s;
using EnvEntries = QHash<QString, QString>;

// Types ASCII text as key presses into the window's focused item.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QByteArray keyBytes(const QString &keyText)
{
    return QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256);
}

// The identifier of raw bytes under a key, as the scrambling rule makes it.
QString scrambled(const QByteArray &bytes, const QString &keyText)
{
    const QByteArray key = keyBytes(keyText);
    QByteArray out(bytes.size(), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(bytes.at(i) ^ key.at(i % key.size()));
    return QString::fromLatin1(out.toBase64());
}

QString encrypted(SentryIdTool &tool, const QString &input)
{
    tool.setEncryptMode(true);
    tool.setText(input);
    tool.run();
    return tool.result();
}

QString decrypted(SentryIdTool &tool, const QString &input)
{
    tool.setEncryptMode(false);
    tool.setText(input);
    tool.run();
    return tool.result();
}

} // namespace

class TestSentryIdTool : public QObject
{
    Q_OBJECT

public:
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void roundTrips_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("memberSeq");
        QTest::addColumn<int>("identifierLength");
        QTest::newRow("one digit") << u"7"_s << u"7"_s << 4;
        QTest::newRow("spaces around") << u" 123 "_s << u"123"_s << 4;
        QTest::newRow("line breaks around") << u"\n98765\t"_s << u"98765"_s << 8;
        QTest::newRow("33 digits") << u"123456789012345678901234567890123"_s << u"123456789012345678901234567890123"_s
                                   << 44;
    }
    void roundTrips()
    {
        QFETCH(QString, input);
        QFETCH(QString, memberSeq);
        QFETCH(int, identifierLength);
        SentryIdTool tool(kKey);

        const QString identifier = encrypted(tool, input);
        QCOMPARE(tool.error(), QString());
        QCOMPARE(identifier.size(), identifierLength);
        QCOMPARE(identifier, shell::encryptSentryId(memberSeq, kKey));
        QCOMPARE(identifier, scrambled(memberSeq.toUtf8(), kKey));
        QCOMPARE(decrypted(tool, identifier), memberSeq);
        QCOMPARE(decrypted(tool, u"  "_s + identifier + u"\n"_s), memberSeq);
        QCOMPARE(tool.error(), QString());
    }

    // Past 32 bytes the key starts again from its first byte.
    void longNumbersReuseTheKey()
    {
        SentryIdTool tool(kKey);
        const QString memberSeq = u"900000000000000000000000000000009"_s;
        const QByteArray out = QByteArray::fromBase64(encrypted(tool, memberSeq).toLatin1());
        QCOMPARE(out.size(), 33);
        const QByteArray key = keyBytes(kKey);
        QCOMPARE(char(out.at(32) ^ '9'), key.at(0));
        QCOMPARE(char(out.at(31) ^ '0'), key.at(31));
    }

    void inputErrors_data()
    {
        QTest::addColumn<bool>("encryptMode");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error"); // the whole message, or its start when it ends in ": "

        QTest::newRow("letters in the number") << true << u"12a"_s << QString::fromUtf8(SentryIdTool::kNotDigits);
        QTest::newRow("negative number") << true << u"-12"_s << QString::fromUtf8(SentryIdTool::kNotDigits);
        QTest::newRow("digits of another script") << true << u"١٢٣"_s << QString::fromUtf8(SentryIdTool::kNotDigits);
        QTest::newRow("empty number") << true << QString() << QString::fromUtf8(SentryIdTool::kEmptyMemberSeq);
        QTest::newRow("blank number") << true << u" \t "_s << QString::fromUtf8(SentryIdTool::kEmptyMemberSeq);
        QTest::newRow("empty identifier") << false << QString() << QString::fromUtf8(SentryIdTool::kEmptySentryId);
        QTest::newRow("blank identifier") << false << u"\n"_s << QString::fromUtf8(SentryIdTool::kEmptySentryId);
        QTest::newRow("not Base64") << false << u"not base64!"_s << QString::fromUtf8(SentryIdTool::kDecryptFailed);
        QTest::newRow("padding missing") << false << u"FWc"_s << QString::fromUtf8(SentryIdTool::kDecryptFailed);
        QTest::newRow("URL-safe alphabet") << false << u"-_-_"_s << QString::fromUtf8(SentryIdTool::kDecryptFailed);
        QTest::newRow("text outside Latin-1")
            << false << u"가나다라"_s << QString::fromUtf8(SentryIdTool::kDecryptFailed);
        QTest::newRow("bytes that are not UTF-8") << false << scrambled(QByteArray("\xff\xfe\x31", 3), kKey)
                                                  << QString::fromUtf8(SentryIdTool::kDecryptFailed);
        QTest::newRow("cut multi-byte character")
            << false << scrambled(u"회"_s.toUtf8().left(2), kKey) << QString::fromUtf8(SentryIdTool::kDecryptFailed);
    }
    void inputErrors()
    {
        QFETCH(bool, encryptMode);
        QFETCH(QString, input);
        QFETCH(QString, error);
        SentryIdTool tool(kKey);
        // A result of the same mode first: the failure must clear it.
        QVERIFY(!(encryptMode ? encrypted(tool, u"42"_s) : decrypted(tool, shell::encryptSentryId(u"42"_s, kKey)))
                     .isEmpty());
        QSignalSpy changed(&tool, &SentryIdTool::changed);

        tool.setText(input);
        tool.run();

        QCOMPARE(tool.result(), QString());
        if (error.endsWith(u": "_s)) {
            QVERIFY2(tool.error().startsWith(error) && tool.error().size() > error.size(), qPrintable(tool.error()));
        } else {
            QCOMPARE(tool.error(), error);
        }
        QCOMPARE(changed.count(), 1);
    }

    // What the checked decode tells apart, beside the member number.
    void checkedDecode()
    {
        const shell::SentryIdDecoding good = shell::decodeSentryId(shell::encryptSentryId(u"회원"_s, kKey), kKey);
        QCOMPARE(good.memberSeq, std::optional<QString>(u"회원"_s));
        QCOMPARE(good.error, QString());
        const shell::SentryIdDecoding notBase64 = shell::decodeSentryId(u"ab$d"_s, kKey);
        QVERIFY(!notBase64.memberSeq);
        QVERIFY(notBase64.error.contains(u"Base64"_s));
        const shell::SentryIdDecoding notUtf8 = shell::decodeSentryId(scrambled("\xc3\x28", kKey), kKey);
        QVERIFY(!notUtf8.memberSeq);
        QVERIFY(notUtf8.error.contains(u"UTF-8"_s));
        // The unchecked form gives no member number for either, never a replacement character.
        QCOMPARE(shell::decryptSentryId(scrambled("\xc3\x28", kKey), kKey), QString());
    }

    // The key is the crash reporter's: the environment file's entry, else the build's fallback;
    // the identifier the set-up makes for a member decrypts to that member.
    void keyOfTheCrashReporter_data()
    {
        QTest::addColumn<EnvEntries>("entries");
        QTest::addColumn<QString>("expectedKey");
        QTest::newRow("environment file key")
            << EnvEntries{{QString::fromLatin1(shell::EnvFile::kSentryEncryptionKey), u"env-key-1"_s}}
            << u"env-key-1"_s;
        QTest::newRow("no entry: build fallback") << EnvEntries{{u"SENTRY_DSN"_s, u"https://k@crash.example/1"_s}}
                                                  << QStringLiteral(TINDRAL_CRASH_ID_FALLBACK_KEY);
    }
    void keyOfTheCrashReporter()
    {
        QFETCH(EnvEntries, entries);
        QFETCH(QString, expectedKey);
        Container container;
        container.put(std::make_unique<shell::EnvFile>(entries));
        const QString memberSeq = u"8675309"_s;
        const QString reporterId
            = shell::encryptSentryId(memberSeq, shell::crashIdKey(container.read<shell::EnvFile>()));

        SentryIdTool tool(SentryIdTool::keyTextOf(container));
        QCOMPARE(decrypted(tool, reporterId), memberSeq);
        QCOMPARE(encrypted(tool, memberSeq), scrambled(memberSeq.toUtf8(), expectedKey));
    }

    // The dialog as drawn, over a backdrop dimmed as the modal layer dims it: mode buttons, field,
    // outcome boxes and the close button.
    void dialogOnScreen()
    {
        DesignRenderer r;
        devtools::registerDevtools(r.container);
        QQuickItem *root = r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Devtools\n"
                                  "Rectangle {\n"
                                  "  color: \"#757575\"\n"
                                  "  SentryDecryptDialog { objectName: \"dialog\"; anchors.centerIn: parent }\n"
                                  "}\n",
                                  QSize(480, 440), true);
        QVERIFY(root);
        QObject *dialog = r.find(u"dialog"_s);
        auto *tool = dialog->property("tool").value<SentryIdTool *>();
        QVERIFY(tool);
        const auto text = [&r](const QString &name) { return r.find(name)->property("text").toString(); };
        const auto enabled = [&r](const QString &name) { return r.find(name)->property("isEnabled").toBool(); };

        QCOMPARE(text(u"sentryTitle"_s), u"Sentry ID 암호화"_s);
        QCOMPARE(text(u"fieldLabel"_s), u"MemberSeq (숫자)"_s);
        QVERIFY(text(u"fieldHint"_s).startsWith(u"예: "_s));
        QVERIFY(!enabled(u"encryptModeButton"_s));
        QVERIFY(enabled(u"decryptModeButton"_s));

        // Empty field, then a number typed in.
        r.click(u"runButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"errorText"_s), QString::fromUtf8(SentryIdTool::kEmptyMemberSeq), 10000);
        r.click(u"sentryField"_s);
        typeText(r.view.get(), u"1234567"_s);
        QCOMPARE(tool->text(), u"1234567"_s);
        r.click(u"runButton"_s);
        const QString identifier = shell::encryptSentryId(u"1234567"_s, shell::crashIdKey(shell::EnvFile()));
        QTRY_COMPARE_WITH_TIMEOUT(text(u"resultText"_s), identifier, 10000);
        QVERIFY(!r.find(u"errorBox"_s));
        QCOMPARE(text(u"resultCaption"_s), u"암호화된 Sentry ID:"_s);
        r.grab(u"sentry-encrypt-result"_s);

        // Switching clears the field, the result and the error, and disables the new mode's button.
        r.click(u"decryptModeButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"sentryTitle"_s), u"Sentry ID 복호화"_s, 10000);
        QCOMPARE(text(u"sentryField"_s), QString());
        QCOMPARE(tool->result(), QString());
        QCOMPARE(tool->error(), QString());
        QVERIFY(!r.find(u"resultBox"_s));
        QVERIFY(enabled(u"encryptModeButton"_s));
        QVERIFY(!enabled(u"decryptModeButton"_s));
        QCOMPARE(text(u"fieldLabel"_s), u"암호화된 Sentry ID (Base64)"_s);
        QCOMPARE(text(u"fieldHint"_s), u"Enter base64 encoded sentry ID..."_s);
        QCOMPARE(r.find(u"runButton"_s)->property("title").toString(), u"복호화"_s);

        // A disabled mode button does nothing.
        r.click(u"decryptModeButton"_s);
        QCOMPARE(text(u"sentryTitle"_s), u"Sentry ID 복호화"_s);

        r.click(u"sentryField"_s);
        typeText(r.view.get(), u"%%%"_s);
        r.click(u"runButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(text(u"errorText"_s).startsWith(QString::fromUtf8(SentryIdTool::kDecryptFailed)),
                                 10000);
        QVERIFY(!r.find(u"resultBox"_s));
        r.grab(u"sentry-decrypt-error"_s);

        // The identifier back into the number, then back to encrypt mode with everything cleared.
        tool->setText(identifier);
        r.click(u"runButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"resultText"_s), u"1234567"_s, 10000);
        QCOMPARE(text(u"resultCaption"_s), u"복호화된 MemberSeq:"_s);
        r.click(u"encryptModeButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!r.find(u"resultBox"_s), 10000);
        QCOMPARE(text(u"sentryField"_s), QString());

        QSignalSpy finished(dialog, SIGNAL(finished(QVariant)));
        r.click(u"closeButton"_s);
        QCOMPARE(finished.count(), 1);
    }
};

QTEST_MAIN(TestSentryIdTool)
#include "tst_sentry_id_tool.moc"
