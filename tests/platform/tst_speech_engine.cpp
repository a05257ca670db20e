// The espeak-ng engine for real: every voice synthesises Korean and English into a WAV file that
// holds sound of a sentence's length; through the silent output on a manual clock the statuses
// come in the order the viewer relies on ("finish" only once the sentence's length has passed,
// pauses not counted; "cancel" before an awaited stop returns); the voice table, the bracket
// filter and the numbers handed to espeak-ng.

#include "platform/audio_output.h"
#include "platform/speech_engine.h"
#include "support/await_task.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace tindral;
using namespace tindral::platform;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Korean, English and digits together, so a ko voice and an en voice each meet text of their own
// language and of the other.
const QString kSentence = u"안녕하세요. Hello 123."_s;

// The path is looked up relative to this source file; QFINDTESTDATA gives an empty string when
// nothing is found, which initTestCase() turns into a failure.
QString shippedVoices() { return QFINDTESTDATA("../../assets/voices/voices/voices.json"); }

// The statuses an engine reported, in order.
struct Words
{
    QStringList seen;
    // The handler keeps this object's address, so a Words has to stay where it was built; a copy
    // would record nothing. Build it before the first speak(), or early statuses are missed.
    explicit Words(SpeechEngine &engine)
    {
        QObject::connect(&engine, &SpeechEngine::status, &engine, [this](const QString &w) { seen.append(w); });
    }
};

// An engine on the silent output of a manual clock.
struct PacedEngine
{
    // Declared ahead of the engine and therefore destroyed after it: the engine's output reads
    // this clock through the callbacks set up in the constructor.
    ManualClock clock;
    // Not owned. It points into the output that the engine was given, and serves to read
    // sentenceLength(), which the tests do after "start" has been reported.
    NullAudioOutput *output = nullptr;
    std::unique_ptr<EspeakSpeechEngine> engine;
    std::unique_ptr<Words> words;

    PacedEngine()
    {
        // Both callbacks capture this, so a PacedEngine must not change its address after
        // construction.
        auto silent = std::make_unique<NullAudioOutput>(NullAudioOutput::Clock{
            [this] { return clock.now(); }, [this](std::chrono::milliseconds d) { return clock.wait(d); }});
        // The pointer has to be taken before the move below, which leaves silent empty.
        output = silent.get();
        engine = std::make_unique<EspeakSpeechEngine>(
            EspeakSpeechEngine::Options{.output = std::move(silent), .voicesFile = shippedVoices()});
        words = std::make_unique<Words>(*engine);
    }

    // Returns once the speak task is done, not once the sentence has played: that needs the clock
    // to be advanced.
    void speak(const QString &text) { awaitTask(engine->speak({.speaker = u"Yujin"_s, .text = text, .volume = 1.4})); }
    // Synthesis takes real time even though playback follows the manual clock, so this polls for
    // up to 500 × 20 ms = 10 s while events run. An earlier "start" satisfies it at once, so it
    // can't be used to wait for a second sentence.
    [[nodiscard]] bool waitForStart()
    {
        for (int i = 0; i < 500 && !words->seen.contains(u"start"_s); ++i)
            QTest::qWait(20);
        return words->seen.contains(u"start"_s);
    }
};

// Stops and notes what had been reported by the time the stop returned.
QCoro::Task<void> stopAndNote(SpeechEngine *engine, const QStringList *seen, QStringList *atReturn)
{
    // The copy is made inside the coroutine, directly after the stop resumes it. Copying after
    // awaitTask() in the test could also pick up a "cancel" that arrived late. The pointers must
    // stay valid until the task ends, so callers await it.
    QCoro::Task<void> stopping = engine->stop();
    co_await std::move(stopping);
    *atReturn = *seen;
}

// Zeros stand for a file that could not be read or has another layout.
struct WavFacts
{
    int sampleRate = 0;
    qint64 samples = 0;
    int peak = 0;
};

// Accepts one fixed layout: a 44-byte header with a 16-byte format chunk directly followed by
// "data", then samples to the end of the file. Failures come back as zeros instead of stopping the
// test here.
WavFacts readWav(const QString &path)
{
    QFile file(path);
    WavFacts facts;
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " || bytes.mid(36, 4) != "data")
        return facts;
    facts.sampleRate = int(qFromLittleEndian<quint32>(bytes.constData() + 24));
    const quint32 dataSize = qFromLittleEndian<quint32>(bytes.constData() + 40);
    // The size in the header must cover the rest of the file exactly: 22050 samples are 44100
    // bytes, so the file has 44144. On a mismatch the sample rate is already set but samples stays
    // 0, and the caller's length check fails.
    if (44 + qsizetype(dataSize) != bytes.size())
        return facts;
    facts.samples = dataSize / 2;
    // Each sample is widened to int before std::abs, so -32768 gives 32768 instead of overflowing
    // 16 bits.
    for (qint64 i = 0; i < facts.samples; ++i)
        facts.peak = std::max(facts.peak, std::abs(int(qFromLittleEndian<qint16>(bytes.constData() + 44 + 2 * i))));
    return facts;
}

// Globals, because a Qt message handler is a plain function pointer and can't carry state.
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;
// Passes each line on to the earlier handler, so the test log stays complete while lines are
// collected.
void collectLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logLines.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

class TestSpeechEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs none of the test functions when this one fails, so a missing table shows up as
    // one clear failure.
    void initTestCase() { QVERIFY(!shippedVoices().isEmpty()); }

    // The expected names are a language and a variant joined by "+": "ko" with "f3" gives "ko+f3".
    void everyVoiceSpeaksIntoAWavFile_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QString>("voice");
        QTest::newRow("Yujin") << u"Yujin"_s << u"ko+f3"_s;
        QTest::newRow("Sujin") << u"Sujin"_s << u"ko+f2"_s;
        QTest::newRow("Minjun") << u"Minjun"_s << u"ko+m3"_s;
        QTest::newRow("Maru") << u"Maru"_s << u"ko+m1"_s;
        QTest::newRow("Richard") << u"Richard"_s << u"en+m3"_s;
        QTest::newRow("Sarah") << u"Sarah"_s << u"en+f3"_s;
    }
    void everyVoiceSpeaksIntoAWavFile()
    {
        QFETCH(QString, speaker);
        QFETCH(QString, voice);
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(u"speech_samples"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(speaker + u".wav"_s);
        // A file left by an earlier run would otherwise pass the checks below even if nothing was
        // written this time.
        QFile::remove(path);

        EspeakSpeechEngine engine({.output = std::make_unique<WavFileOutput>(path), .voicesFile = shippedVoices()});
        QCOMPARE(engine.voices().value(speaker).voice, voice);
        Words words(engine);
        awaitTask(engine.speak({.speaker = speaker, .text = kSentence, .volume = 1.4}));
        // The file is read only after "finish"; the wait also fails on an extra or missing status.
        QTRY_COMPARE_WITH_TIMEOUT(words.seen, (QStringList{u"start"_s, u"finish"_s}), 10000);

        const WavFacts wav = readWav(path);
        // Also guards the division below against a rate of 0.
        QVERIFY2(wav.sampleRate > 0, "not a 16-bit mono WAV file");
        const double seconds = double(wav.samples) / wav.sampleRate;
        QVERIFY2(seconds >= 0.3 && seconds <= 10.0, qPrintable(u"%1 s"_s.arg(seconds)));
        // 1000 is about 3 % of the 16-bit range, enough to tell speech from a silent file of the
        // right length.
        QVERIFY2(wav.peak > 1000, qPrintable(u"peak %1"_s.arg(wav.peak)));
    }

    void finishComesOnlyOnceTheSentenceHasPlayed()
    {
        PacedEngine paced;
        paced.speak(kSentence);
        QVERIFY(paced.waitForStart());
        const std::chrono::milliseconds length = paced.output->sentenceLength();
        QVERIFY(length >= 300ms);

        // The two steps add up to exactly the sentence's length. The statuses are compared without
        // waiting in between, so each must have arrived by the time advance() returns.
        paced.clock.advance(length - 1ms);
        QCOMPARE(paced.words->seen, QStringList{u"start"_s});
        paced.clock.advance(1ms);
        QCOMPARE(paced.words->seen, (QStringList{u"start"_s, u"finish"_s}));
    }

    // With a length of 2001 ms, half is 1000: 1000 ms play, 6003 ms pass in the pause, 1000 ms
    // play after the resume without a finish, and the last 1 ms brings it. Using length - half,
    // not half again, keeps odd lengths exact.
    void aPauseHoldsTheFinishBack()
    {
        PacedEngine paced;
        paced.speak(kSentence);
        QVERIFY(paced.waitForStart());
        const std::chrono::milliseconds length = paced.output->sentenceLength();
        const std::chrono::milliseconds half = length / 2;

        paced.clock.advance(half);
        awaitTask(paced.engine->pause());
        paced.clock.advance(length * 3);
        QCOMPARE(paced.words->seen, (QStringList{u"start"_s, u"pause"_s}));

        awaitTask(paced.engine->resume());
        paced.clock.advance(length - half - 1ms);
        QCOMPARE(paced.words->seen, (QStringList{u"start"_s, u"pause"_s, u"continue"_s}));
        paced.clock.advance(1ms);
        QCOMPARE(paced.words->seen, (QStringList{u"start"_s, u"pause"_s, u"continue"_s, u"finish"_s}));
    }

    void stopReportsCancelBeforeItReturns_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QStringList>("before");
        QTest::newRow("while playing") << u"playing"_s << QStringList{u"start"_s};
        QTest::newRow("while paused") << u"paused"_s << QStringList{u"start"_s, u"pause"_s};
        // This row stops straight after speak() without waiting for "start", so "cancel" is
        // expected to stand alone.
        QTest::newRow("while synthesising") << u"synthesising"_s << QStringList{};
    }
    void stopReportsCancelBeforeItReturns()
    {
        QFETCH(QString, when);
        QFETCH(QStringList, before);
        PacedEngine paced;
        paced.speak(kSentence);
        if (when != u"synthesising"_s)
            QVERIFY(paced.waitForStart());
        if (when == u"paused"_s)
            awaitTask(paced.engine->pause());

        QStringList atReturn;
        awaitTask(stopAndNote(paced.engine.get(), &paced.words->seen, &atReturn));
        // The whole list is compared, so a second "cancel" or a stray "finish" fails too.
        QCOMPARE(atReturn, before + QStringList{u"cancel"_s});

        // Nothing of the stopped sentence comes afterwards: the next sentence's start is the
        // first word after the cancel (the worker handles sentences in order).
        paced.clock.advance(60s);
        paced.speak(u"Next."_s);
        QTRY_COMPARE_WITH_TIMEOUT(paced.words->seen, (before + QStringList{u"cancel"_s, u"start"_s}), 10000);
    }

    void speakingWhileBusyCancelsFirst()
    {
        PacedEngine paced;
        paced.speak(kSentence);
        QVERIFY(paced.waitForStart());
        paced.speak(u"Second sentence."_s);
        // Waits for the full list because the first sentence's "start" is already in it. Only
        // after the second "start" does sentenceLength() below belong to the second sentence.
        QTRY_COMPARE_WITH_TIMEOUT(paced.words->seen, (QStringList{u"start"_s, u"cancel"_s, u"start"_s}), 10000);
        paced.clock.advance(paced.output->sentenceLength());
        QCOMPARE(paced.words->seen.last(), u"finish"_s);
        // A leftover finish from the cancelled sentence would make this 2.
        QCOMPARE(paced.words->seen.count(u"finish"_s), 1);
    }

    void nothingToSayStillFinishes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readBrackets");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blank") << u"   "_s << true;
        // Dropping the brackets leaves the two spaces between them, so this ends up like the blank
        // row.
        QTest::newRow("only brackets, skipped") << u"(괄호) [note] {x}"_s << false;
    }
    // The clock is never advanced: "finish" must come without any playing time, and without a
    // "start" before it.
    void nothingToSayStillFinishes()
    {
        QFETCH(QString, text);
        QFETCH(bool, readBrackets);
        PacedEngine paced;
        awaitTask(paced.engine->speak({.speaker = u"Sarah"_s, .text = text, .readBrackets = readBrackets}));
        QTRY_COMPARE_WITH_TIMEOUT(paced.words->seen, QStringList{u"finish"_s}, 10000);
    }

    // Spaces around a dropped pair both stay, as the round row shows. In "a(b]c)d" the "]" doesn't
    // close the "(", so the text is dropped up to ")" and "ad" is left.
    void bracketedTextIsDropped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("round") << u"앞 (뒤) 끝"_s << u"앞  끝"_s;
        QTest::newRow("square and curly") << u"a[b]c{d}e"_s << u"ace"_s;
        QTest::newRow("full-width") << u"가（나）다［라］마｛바｝사"_s << u"가다마사"_s;
        QTest::newRow("nested") << u"a(b[c]d)e"_s << u"ae"_s;
        QTest::newRow("left open keeps its text") << u"a(b"_s << u"a(b"_s;
        QTest::newRow("stray closer stays") << u"a)b"_s << u"a)b"_s;
        QTest::newRow("mismatched pair") << u"a(b]c)d"_s << u"ad"_s;
    }
    void bracketedTextIsDropped()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(EspeakSpeechEngine::withoutBrackets(text), kept);
    }

    // The expected values fit a scale with limits. Rate is 175 times the request, held to 80–450:
    // 0.1 would give 17.5 and 4.0 would give 700. Volume is 100 times, at most 200. Pitch is 50
    // times both factors, at most 100: 1.0 × 1.1 gives 55, while 3.0 would give 150.
    void requestValuesBecomeEngineNumbers()
    {
        QCOMPARE(EspeakSpeechEngine::rateFor(1.0), 175);
        QCOMPARE(EspeakSpeechEngine::rateFor(2.0), 350);
        QCOMPARE(EspeakSpeechEngine::rateFor(0.1), 80);
        QCOMPARE(EspeakSpeechEngine::rateFor(4.0), 450);
        QCOMPARE(EspeakSpeechEngine::volumeFor(1.4), 140);
        QCOMPARE(EspeakSpeechEngine::volumeFor(9.0), 200);
        QCOMPARE(EspeakSpeechEngine::pitchFor(1.0, 1.0), 50);
        QCOMPARE(EspeakSpeechEngine::pitchFor(1.0, 1.1), 55);
        QCOMPARE(EspeakSpeechEngine::pitchFor(3.0, 1.0), 100);
    }

    void voiceTableFallsBackToBuiltInVoices_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<bool>("readable");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not JSON") << QByteArray("{voices") << false;
        QTest::newRow("no list") << QByteArray(R"({"voices": {}})") << false;
        // One unacceptable voice name makes readVoices() give no table at all.
        QTest::newRow("voice name with a path")
            << QByteArray(R"({"voices": [{"name": "Yujin", "voice": "../../etc/passwd"}]})") << false;
        QTest::newRow("one voice") << QByteArray(R"({"voices": [{"name": "Yujin", "voice": "ko", "variant": "m2"}]})")
                                   << true;
    }
    void voiceTableFallsBackToBuiltInVoices()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"voices.json"_s);
        // The inner scope closes the file, which writes out its content before readVoices() opens
        // it.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(EspeakSpeechEngine::readVoices(path).has_value(), readable);

        // The list is global and still holds the lines of the previous row.
        g_logLines.clear();
        g_previousHandler = qInstallMessageHandler(&collectLines);
        EspeakSpeechEngine engine({.output = std::make_unique<NullAudioOutput>(), .voicesFile = path});
        qInstallMessageHandler(g_previousHandler);
        const qsizetype infoLines = std::count_if(g_logLines.cbegin(), g_logLines.cend(), [](const QString &line) {
            return line.contains(u"built-in voices"_s);
        });
        // The fallback is reported exactly once, and not at all for a readable table.
        QCOMPARE(infoLines, readable ? 0 : 1);
        // A table with one entry still yields six voices: Yujin becomes "ko+m2" from the file,
        // while Sarah keeps the built-in "en+f3".
        QCOMPARE(engine.voices().size(), 6);
        QCOMPARE(engine.voices().value(u"Yujin"_s).voice, readable ? u"ko+m2"_s : u"ko+f3"_s);
        QCOMPARE(engine.voices().value(u"Sarah"_s).voice, u"en+f3"_s);
    }

    void systemOutputPlaysToTheEnd()
    {
        // The desktop's sound server when there is one, paced silence otherwise: either way a
        // sentence starts and finishes.
        std::unique_ptr<AudioOutput> output = createSystemAudioOutput();
        // Both spies are attached before play(), so a signal sent during that call is counted.
        QSignalSpy started(output.get(), &AudioOutput::started);
        QSignalSpy finished(output.get(), &AudioOutput::finished);
        const int sampleRate = 22050;
        // A tenth of a second of silence: 22050 / 10 = 2205 samples of 2 bytes, 4410 bytes.
        output->play(QByteArray(qsizetype{sampleRate} / 10 * 2, '\0'), sampleRate);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(started.count(), 1);
    }

    void shippedTableNamesEverySpeaker()
    {
        const std::optional<QHash<QString, EspeakVoice>> voices = EspeakSpeechEngine::readVoices(shippedVoices());
        QVERIFY(voices);
        // Six is the four Korean and two English names checked below, so an additional entry fails
        // here.
        QCOMPARE(voices->size(), 6);
        for (const QString &name : {u"Yujin"_s, u"Sujin"_s, u"Minjun"_s, u"Maru"_s})
            QVERIFY2(voices->value(name).voice.startsWith(u"ko"_s), qPrintable(name));
        for (const QString &name : {u"Richard"_s, u"Sarah"_s})
            QVERIFY2(voices->value(name).voice.startsWith(u"en"_s), qPrintable(name));
    }
};

// Runs on a QCoreApplication, which gives the event loop the waits need without requiring a
// display.
QTEST_GUILESS_MAIN(TestSpeechEngine)
#include "tst_speech_engine.moc"
