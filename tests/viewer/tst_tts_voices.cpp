// The voice table as the client ships it: the build packs it into the voice archive, the voice
// installer puts it beside the application-support folder, and the speech engine reads that copy
// (no fallback line) with a voice for every speaker the reader page can name.

#include "library/install/voice_installer.h"
#include "platform/app_paths.h"
#include "platform/speech_engine.h"
#include "service/container/container.h"
#include "support/await_task.h"
#include "viewer/tts/tts_state.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

QStringList g_lines;
QtMessageHandler g_previousHandler = nullptr;
void collectLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_lines.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

class tst_tts_voices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shippedVoicesReachTheEngine()
    {
        // The voice folder goes beside the application-support folder: both inside this folder.
        QTemporaryDir root;
        platform::setAppSupportDirOverride(QDir(root.path()).filePath(u"support"_s));
        Container container;
        QVERIFY(awaitTask(container.read<library::VoiceInstaller>().installVoices()));
        const QString installed = QDir(root.path()).filePath(u"voices/voices.json"_s);
        QVERIFY2(QFileInfo::exists(installed), qPrintable(installed));

        g_lines.clear();
        g_previousHandler = qInstallMessageHandler(&collectLines);
        platform::EspeakSpeechEngine engine({.output = std::make_unique<platform::NullAudioOutput>()});
        qInstallMessageHandler(g_previousHandler);
        platform::setAppSupportDirOverride({});
        QVERIFY2(g_lines.filter(u"built-in voices"_s).isEmpty(), qPrintable(g_lines.join(u'\n')));

        const std::optional<QHash<QString, platform::EspeakVoice>> voices
            = platform::EspeakSpeechEngine::readVoices(installed);
        QVERIFY(voices);
        for (int index = 0; index < kTTSSpeakerCount; ++index) {
            const QString name = viewer::speakerName(TTSSpeaker(index));
            QVERIFY2(voices->contains(name), qPrintable(name));
            QCOMPARE(engine.voices().value(name).voice, voices->value(name).voice);
            QCOMPARE(viewer::speakerFromName(name), std::optional<TTSSpeaker>(TTSSpeaker(index)));
        }
        QCOMPARE(viewer::speakerFromName(u"yujin"_s), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_tts_voices)
#include "tst_tts_voices.moc"
