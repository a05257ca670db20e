// espeak-ng without its voice data (a process of its own: espeak-ng starts once per process):
// the engine says so in one error line, speaks nothing, reports no status, and the process
// carries on.

#include "platform/audio_output.h"
#include "platform/speech_engine.h"
#include "support/await_task.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tindral::platform;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

QStringList g_criticalLines;
QtMessageHandler g_previousHandler = nullptr;
void collectCritical(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg)
        g_criticalLines.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

bool anyLineContains(const QString &text)
{
    return std::any_of(g_criticalLines.cbegin(), g_criticalLines.cend(),
                       [&](const QString &line) { return line.contains(text); });
}

} // namespace

class TestSpeechEngineWithoutData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingDataIsAnErrorNotAnExit()
    {
        QTemporaryDir emptyData;
        g_previousHandler = qInstallMessageHandler(&collectCritical);
        EspeakSpeechEngine engine({.output = std::make_unique<NullAudioOutput>(), .dataPath = emptyData.path()});
        QStringList words;
        connect(&engine, &SpeechEngine::status, this, [&words](const QString &w) { words.append(w); });

        QTRY_VERIFY_WITH_TIMEOUT(anyLineContains(u"espeak-ng could not start"_s), 10000);
        awaitTask(engine.speak({.speaker = u"Yujin"_s, .text = u"안녕하세요."_s}));
        QTRY_VERIFY_WITH_TIMEOUT(anyLineContains(u"could not be spoken"_s), 10000);
        qInstallMessageHandler(g_previousHandler);

        QCOMPARE(g_criticalLines.count(), 2);
        QCOMPARE(words, QStringList());
        // The engine still answers: a stop with nothing to stop reports nothing.
        awaitTask(engine.stop());
        QCOMPARE(words, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSpeechEngineWithoutData)
#include "tst_speech_engine_without_data.moc"
