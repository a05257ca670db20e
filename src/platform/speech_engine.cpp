/*
 * Turns a sentence into sound in two steps: a process-wide worker thread runs espeak-ng over the
 * whole text, then the samples play through an audio output driven from the engine's thread. Each
 * sentence carries a generation number; a stop or a newer sentence changes the wanted number,
 * which ends a running synthesis and makes late results fall away. Results return as queued calls
 * through a shared reply record that outlives the engine, so a job may end after its engine is
 * gone. The state goes from idle through synthesising to playing, with paused beside playing, and
 * decides which calls and signals have an effect.
 */
#include "platform/speech_engine.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace tindral::platform {

// The way back from the worker thread to the engine that asked; the engine clears it when it goes.
struct EngineReplies
{
    // Guards the engine pointer, so that the engine cannot go between the worker's null check and
    // its queued call. The wanted number is atomic instead, because synthesis reads it without
    // this lock.
    std::mutex mutex;
    EspeakSpeechEngine *engine = nullptr;
    // The sentence the engine still wants; synthesis of any other one stops at its next chunk.
    std::atomic<quint64> wanted{0};
};

namespace {

Q_LOGGING_CATEGORY(lcSpeech, "tindral.speech")

constexpr auto kVoicesFolder = "voices";
// Stands in for a speaker the voice table does not know.
constexpr auto kDefaultSpeaker = "Yujin";
// espeak-ng voice and variant names are plain file names of its data folder.
const QRegularExpression kPlainName(u"^[A-Za-z0-9_-]+$"_s);

// The sentence being synthesised, for the synthesis callback of the worker thread.
struct Synthesis
{
    QByteArray pcm;
    // Points into the engine's reply record, which the posted job keeps alive for as long as it
    // runs.
    const std::atomic<quint64> *wanted = nullptr;
    quint64 generation = 0;
};
// Set only around espeak_Synth. The callback finds its sentence here because synchronous output
// calls it on the thread that asked for the synthesis.
thread_local Synthesis *t_synthesis = nullptr;

// Called by espeak-ng for each chunk of samples; 0 asks for more and 1 ends the synthesis.
int collectSamples(short *samples, int count, espeak_EVENT *)
{
    Synthesis *synthesis = t_synthesis;
    if (!synthesis)
        return 1;
    // A stop or a newer sentence: 1 ends this synthesis.
    if (synthesis->wanted->load() != synthesis->generation)
        return 1;
    // espeak-ng marks the end of a synthesis with null samples, and a chunk may be empty. The
    // count is in samples, not bytes: 100 samples append 200 bytes.
    if (samples && count > 0)
        synthesis->pcm.append(reinterpret_cast<const char *>(samples), qsizetype(count) * qsizetype(sizeof(short)));
    return 0;
}

// The one thread that makes every espeak-ng call of the process, in the order they were asked.
class EspeakWorker final
{
public:
    static EspeakWorker &instance()
    {
        // Built at first use, which also starts the thread; its destructor joins that thread at
        // process exit.
        static EspeakWorker worker;
        return worker;
    }

    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        // Woken after the lock is released, so that the worker does not wake only to wait for the
        // mutex.
        m_wake.notify_one();
    }

    // On the worker thread: starts espeak-ng once; its sample rate, or 0 when it cannot run.
    int start(const QByteArray &dataPath)
    {
        if (m_tried)
            return m_sampleRate;
        // Set before the attempt, so a failure is remembered too: later calls return 0 without
        // trying again, whatever data path they bring.
        m_tried = true;
        // Without DONT_EXIT, espeak-ng ends the process when its data is missing.
        const int rate
            = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, dataPath.isEmpty() ? nullptr : dataPath.constData(),
                                espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) {
            qCCritical(lcSpeech).noquote()
                << u"espeak-ng could not start: its voice data is missing or unreadable (%1); reading aloud is unavailable"_s
                       .arg(dataPath.isEmpty() ? u"system data"_s : QString::fromUtf8(dataPath));
            return 0;
        }
        // Must be in place before the first espeak_Synth, as this callback is the only way the
        // samples come out.
        espeak_SetSynthCallback(&collectSamples);
        m_sampleRate = rate;
        return rate;
    }

private:
    EspeakWorker()
        : m_thread([this] { run(); })
    {
    }
    ~EspeakWorker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                // The predicate covers spurious wake-ups and jobs posted before the wait began.
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                // An empty queue here means stopping. Jobs still queued at that moment run first,
                // since the loop ends only once none are left.
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs without the lock, so that other threads can post while a long sentence is
            // synthesised.
            job();
        }
        // On this same thread, after the last job, and only when espeak-ng did start.
        if (m_sampleRate > 0)
            espeak_Terminate();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    bool m_tried = false;
    int m_sampleRate = 0;
    // Declared last, so that the mutex, the condition and the queue exist before the thread begins
    // to use them.
    std::thread m_thread;
};

// Holds copies of all that one synthesis needs, so the worker never reads the engine's members.
struct SynthesisJob
{
    quint64 generation = 0;
    QByteArray dataPath;
    QByteArray voice;
    QByteArray text;
    int rate = EspeakSpeechEngine::kNormalRate;
    int volume = 100;
    int pitch = EspeakSpeechEngine::kNormalPitch;
};

// On the worker thread: the whole sentence as 16-bit mono samples.
struct SynthesisResult
{
    QByteArray pcm;
    // In hertz; 0 when espeak-ng is not running.
    int sampleRate = 0;
    // Empty on success, and also when the sentence was given up because it is no longer wanted.
    QString error;
};

SynthesisResult synthesise(const SynthesisJob &job, const std::atomic<quint64> &wanted)
{
    EspeakWorker &worker = EspeakWorker::instance();
    SynthesisResult result;
    result.sampleRate = worker.start(job.dataPath);
    if (result.sampleRate <= 0) {
        result.error = u"espeak-ng is not running"_s;
        return result;
    }
    // The sentence may have been cancelled while it waited in the queue. The empty result does no
    // harm, as onSynthesised drops it by its generation.
    if (wanted.load() != job.generation)
        return result;
    if (espeak_SetVoiceByName(job.voice.constData()) != EE_OK) {
        result.error = u"unknown espeak-ng voice "_s + QString::fromUtf8(job.voice);
        return result;
    }
    // espeak-ng keeps these between sentences, so each job sets all three; the last argument 0
    // makes the values absolute rather than relative.
    espeak_SetParameter(espeakRATE, job.rate, 0);
    espeak_SetParameter(espeakVOLUME, job.volume, 0);
    espeak_SetParameter(espeakPITCH, job.pitch, 0);
    Synthesis synthesis{.pcm = {}, .wanted = &wanted, .generation = job.generation};
    t_synthesis = &synthesis;
    // The size counts the terminating zero byte, which QByteArray keeps after its data. The call
    // returns once the callback has received the whole sentence.
    const espeak_ERROR status = espeak_Synth(job.text.constData(), size_t(job.text.size()) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    t_synthesis = nullptr;
    // A failure of a sentence nobody wants any more is not reported.
    if (status != EE_OK && wanted.load() == job.generation) {
        result.error = u"espeak-ng synthesis failed (%1)"_s.arg(int(status));
        return result;
    }
    result.pcm = std::move(synthesis.pcm);
    return result;
}

QString defaultVoicesFile()
{
    // cleanPath drops a trailing slash, without which absolutePath would return the folder itself
    // and not its parent: "/data/app/" gives "/data", and so "/data/voices/voices.json".
    const QString parent = QFileInfo(QDir::cleanPath(appSupportDir())).absolutePath();
    return QDir(parent).filePath(QLatin1String(kVoicesFolder) + u'/' + QLatin1String(EspeakSpeechEngine::kVoicesFile));
}

} // namespace

EspeakSpeechEngine::EspeakSpeechEngine(Options options, QObject *parent)
    : SpeechEngine(parent)
    , m_output(std::move(options.output))
    , m_replies(std::make_shared<EngineReplies>())
{
    m_replies->engine = this;
    m_dataPath = options.dataPath.toUtf8();
    if (!m_output)
        m_output = createSystemAudioOutput();
    connectOutput();

    const QString voicesFile = options.voicesFile.isEmpty() ? defaultVoicesFile() : options.voicesFile;
    // The installed table is laid over the built-in one: it can replace or add names, while
    // built-in names it lacks stay available.
    m_voices = defaultVoices();
    if (const std::optional<QHash<QString, EspeakVoice>> installed = readVoices(voicesFile)) {
        for (auto it = installed->cbegin(); it != installed->cend(); ++it)
            m_voices.insert(it.key(), it.value());
    } else {
        qCInfo(lcSpeech).noquote() << u"No readable voice table at %1: the built-in voices are used"_s.arg(voicesFile);
    }
    // Started now, so that missing voice data shows at once rather than at the first sentence.
    EspeakWorker::instance().post([path = m_dataPath] { EspeakWorker::instance().start(path); });
}

EspeakSpeechEngine::~EspeakSpeechEngine()
{
    // Waits for a reply being posted at this moment; one that takes the lock later finds null and
    // does nothing.
    const std::lock_guard lock(m_replies->mutex);
    m_replies->engine = nullptr;
    // Generations start at 1, so 0 matches no sentence and a running synthesis stops at its next
    // chunk.
    m_replies->wanted = 0;
}

void EspeakSpeechEngine::connectOutput()
{
    connect(m_output.get(), &AudioOutput::started, this, &EspeakSpeechEngine::onOutputStarted);
    connect(m_output.get(), &AudioOutput::finished, this, &EspeakSpeechEngine::onOutputFinished);
}

void EspeakSpeechEngine::setOutput(std::unique_ptr<AudioOutput> output)
{
    // The old output must be stopped while it is still owned here. Its signal connections end when
    // it is destroyed by the assignment below.
    if (m_state != State::idle)
        cancelCurrent();
    m_output = std::move(output);
    connectOutput();
}

QHash<QString, EspeakVoice> EspeakSpeechEngine::defaultVoices()
{
    return {
        {u"Yujin"_s, {u"ko+f3"_s, 1.1}}, {u"Sujin"_s, {u"ko+f2"_s, 1.0}},   {u"Minjun"_s, {u"ko+m3"_s, 0.9}},
        {u"Maru"_s, {u"ko+m1"_s, 1.0}},  {u"Richard"_s, {u"en+m3"_s, 0.9}}, {u"Sarah"_s, {u"en+f3"_s, 1.1}},
    };
}

std::optional<QHash<QString, EspeakVoice>> EspeakSpeechEngine::readVoices(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(u"voices"_s);
    if (!list.isArray())
        return std::nullopt;
    QHash<QString, EspeakVoice> voices;
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonObject voice = entry.toObject();
        const QString name = voice.value(u"name"_s).toString();
        const QString espeakVoice = voice.value(u"voice"_s).toString();
        const QString variant = voice.value(u"variant"_s).toString();
        const QJsonValue pitch = voice.value(u"pitch"_s);
        // An entry of another shape is left out; the rest of the table still counts.
        if (name.isEmpty() || !kPlainName.match(espeakVoice).hasMatch()
            || (!variant.isEmpty() && !kPlainName.match(variant).hasMatch())
            || (!pitch.isUndefined() && !(pitch.isDouble() && pitch.toDouble() > 0)))
            continue;
        // Voice "ko" with variant "f3" becomes "ko+f3"; a missing pitch counts as 1.0. When a name
        // occurs twice, the later entry wins.
        voices.insert(name, {variant.isEmpty() ? espeakVoice : espeakVoice + u'+' + variant, pitch.toDouble(1.0)});
    }
    // A table without one usable entry counts as unreadable, so the caller falls back and logs it.
    if (voices.isEmpty())
        return std::nullopt;
    return voices;
}

// Keeps a stack of open brackets, each with the length of the kept text before it. In "a(b[c]d)e"
// the "]" cuts back to "a(b", then the ")" cuts "a(bd" back to "a", and the result is "ae".
QString EspeakSpeechEngine::withoutBrackets(const QString &text)
{
    // Openers and closers pair up by position, so both strings must keep the same order.
    static const QString openers = u"([{\uFF08\uFF3B\uFF5B"_s;
    static const QString closers = u")]}\uFF09\uFF3D\uFF5D"_s;
    struct Open
    {
        QChar closer;
        qsizetype keptLength;
    };
    QList<Open> open;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const qsizetype opener = openers.indexOf(c);
        if (opener >= 0) {
            open.append({closers.at(opener), kept.size()});
            kept.append(c);
            continue;
        }
        // Only the innermost open bracket can be closed; a closer of another kind, or one with
        // nothing open, is kept as text.
        if (!open.isEmpty() && c == open.last().closer) {
            // The bracketed part goes, brackets and all.
            kept.truncate(open.last().keptLength);
            open.removeLast();
            continue;
        }
        kept.append(c);
    }
    return kept;
}

// Speed 1.5 gives 262.5, rounded to 263; speed 3 gives 525, held to 450. Infinity and NaN count as
// normal speed.
int EspeakSpeechEngine::rateFor(double speed)
{
    const double rate = std::isfinite(speed) ? kNormalRate * speed : kNormalRate;
    return std::clamp(int(std::lround(rate)), kMinRate, kMaxRate);
}

// Percent of normal loudness: 1.0 gives 100, and 2.5 gives 250, held to 200.
int EspeakSpeechEngine::volumeFor(double volume)
{
    const double value = std::isfinite(volume) ? volume * 100 : 100;
    return std::clamp(int(std::lround(value)), 0, kMaxVolume);
}

// The request's factor multiplies the voice's own: 1.0 with a voice at 1.1 gives 55, and 2.0 gives
// 110, held to 100. A product that is not finite gives 50, without the voice's factor.
int EspeakSpeechEngine::pitchFor(double pitch, double voicePitch)
{
    const double value = std::isfinite(pitch * voicePitch) ? kNormalPitch * pitch * voicePitch : kNormalPitch;
    return std::clamp(int(std::lround(value)), 0, 100);
}

QCoro::Task<void> EspeakSpeechEngine::speak(SpeechRequest request)
{
    // Listeners hear "cancel" during the stop below and may delete the engine, so it is checked
    // before any member is used again.
    const QPointer<EspeakSpeechEngine> self(this);
    if (m_state != State::idle) {
        QCoro::Task<void> stopping = stop();
        co_await std::move(stopping);
        if (!self)
            co_return;
    }
    const quint64 generation = ++m_generation;
    // Must be set before the job is posted, or the worker would take the sentence for a cancelled
    // one.
    m_replies->wanted = generation;
    m_state = State::synthesising;
    m_pauseWanted = false;

    const QString text = request.readBrackets ? request.text : withoutBrackets(request.text);
    if (text.trimmed().isEmpty()) {
        // Nothing to say: finished all the same, so that whoever waits for the end goes on.
        QMetaObject::invokeMethod(
            this, [this, generation] { onSynthesised(generation, {}, 0, {}); }, Qt::QueuedConnection);
        co_return;
    }
    // Tries the asked speaker, then the default speaker's entry in the table, then plain Korean at
    // normal pitch.
    const EspeakVoice voice
        = m_voices.value(request.speaker, m_voices.value(QLatin1String(kDefaultSpeaker), {u"ko"_s, 1.0}));
    SynthesisJob job{
        .generation = generation,
        .dataPath = m_dataPath,
        .voice = voice.voice.toUtf8(),
        .text = text.toUtf8(),
        .rate = rateFor(request.speed),
        .volume = volumeFor(request.volume),
        .pitch = pitchFor(request.pitch, voice.pitch),
    };
    EspeakWorker::instance().post([job = std::move(job), replies = m_replies] {
        // Done without the lock, so that an engine being destroyed never waits for a whole
        // synthesis.
        SynthesisResult result = synthesise(job, replies->wanted);
        const std::lock_guard lock(replies->mutex);
        if (!replies->engine)
            return;
        EspeakSpeechEngine *engine = replies->engine;
        // Queued to the engine's thread; dropped by Qt should the engine go before it runs.
        QMetaObject::invokeMethod(
            engine,
            [engine, generation = job.generation, result = std::move(result)] {
                engine->onSynthesised(generation, result.pcm, result.sampleRate, result.error);
            },
            Qt::QueuedConnection);
    });
}

void EspeakSpeechEngine::onSynthesised(quint64 generation, const QByteArray &pcm, int sampleRate, const QString &error)
{
    // Drops a result that was already queued when its sentence was cancelled or replaced.
    if (generation != m_generation || m_state != State::synthesising)
        return;
    if (!error.isEmpty()) {
        qCCritical(lcSpeech).noquote() << u"The sentence could not be spoken: "_s + error;
        m_state = State::idle;
        return;
    }
    if (pcm.isEmpty()) {
        m_state = State::idle;
        Q_EMIT status(u"finish"_s);
        return;
    }
    // Set before play, since a started signal raised inside that call would be ignored in any
    // other state.
    m_state = State::playing;
    m_output->play(pcm, sampleRate);
}

void EspeakSpeechEngine::onOutputStarted()
{
    if (m_state != State::playing)
        return;
    Q_EMIT status(u"start"_s);
    // Carries out a pause asked for during synthesis, so listeners get "start" and then "pause".
    // The state is read again because a listener to "start" may have stopped the sentence.
    if (m_pauseWanted && m_state == State::playing) {
        m_pauseWanted = false;
        m_output->suspend();
        m_state = State::paused;
        Q_EMIT status(u"pause"_s);
    }
}

void EspeakSpeechEngine::onOutputFinished()
{
    if (m_state != State::playing && m_state != State::paused)
        return;
    // Idle before the signal, so a listener may speak the next sentence straight from "finish"
    // without cancelling anything.
    m_state = State::idle;
    Q_EMIT status(u"finish"_s);
}

void EspeakSpeechEngine::cancelCurrent()
{
    // Raised although no new sentence follows: after a stop during sentence 4 the wanted number is
    // 5, which no job carries, and the next sentence takes 6.
    ++m_generation;
    m_replies->wanted = m_generation;
    m_pauseWanted = false;
    if (m_output)
        m_output->stop();
    m_state = State::idle;
}

QCoro::Task<void> EspeakSpeechEngine::stop()
{
    if (m_state == State::idle)
        co_return;
    cancelCurrent();
    // Emitted here, so that everyone who listens has seen it before an awaited stop returns.
    Q_EMIT status(u"cancel"_s);
}

QCoro::Task<void> EspeakSpeechEngine::pause()
{
    if (m_state == State::synthesising) {
        // There is no sound to suspend yet, so the wish is kept until the output starts.
        m_pauseWanted = true;
    } else if (m_state == State::playing) {
        m_output->suspend();
        m_state = State::paused;
        Q_EMIT status(u"pause"_s);
    }
    co_return;
}

QCoro::Task<void> EspeakSpeechEngine::resume()
{
    if (m_state == State::synthesising) {
        // Withdraws a pause that has not taken effect; no status word is sent, as none was sent
        // for the pause.
        m_pauseWanted = false;
    } else if (m_state == State::paused) {
        m_output->resume();
        m_state = State::playing;
        Q_EMIT status(u"continue"_s);
    }
    co_return;
}

} // namespace tindral::platform
