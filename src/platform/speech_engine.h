#pragma once

// The read-aloud engine: speaks one sentence at a time and reports what it does as status words
// on `status`: "start" when the sound starts, "pause" and "continue", "cancel" after a stop (before
// an awaited stop returns), and "finish" when the sentence has played, also for a sentence with
// nothing to say. Speaking while busy cancels the sentence first.
//
//   EspeakSpeechEngine engine({.output = createSystemAudioOutput()});
//   co_await engine.speak({.speaker = "Yujin", .text = "안녕하세요."});

#include "platform/audio_output.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::platform {

struct EngineReplies;

struct SpeechRequest
{
    QString speaker;
    QString text;
    double speed = 1.0; // 1.0 is normal
    double volume = 1.0; // 1.0 is normal
    double pitch = 1.0; // 1.0 is normal
    bool readBrackets = true; // false: text inside brackets is skipped
};

class SpeechEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Returns once the sentence is taken (a sentence still speaking is cancelled first).
    virtual QCoro::Task<void> speak(SpeechRequest request) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> resume() = 0;

Q_SIGNALS:
    void status(const QString &word);
};

// One espeak-ng voice: a voice name with its variant ("ko+f3"), and a pitch factor.
struct EspeakVoice
{
    QString voice;
    double pitch = 1.0;
};

// espeak-ng behind one worker thread of the process (its state is global, so one engine at a
// time). Each sentence is synthesised whole before it plays.
class EspeakSpeechEngine final : public SpeechEngine
{
    Q_OBJECT
public:
    static constexpr int kNormalRate = 175; // words per minute at speed 1.0
    static constexpr int kMinRate = 80;
    static constexpr int kMaxRate = 450;
    static constexpr int kNormalPitch = 50;
    static constexpr int kMaxVolume = 200;
    static constexpr auto kVoicesFile = "voices.json";

    struct Options
    {
        // Null: the desktop's audio device, or paced silence without one.
        std::unique_ptr<AudioOutput> output;
        // The voice table (voices.json); empty: the installed copy in the voice folder beside the
        // application-support folder.
        QString voicesFile;
        // Where espeak-ng's data lies; empty: where the system installed it. The first engine of
        // the process decides, as espeak-ng starts once per process.
        QString dataPath;
    };

    explicit EspeakSpeechEngine(Options options = {}, QObject *parent = nullptr);
    ~EspeakSpeechEngine() override;

    QCoro::Task<void> speak(SpeechRequest request) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> resume() override;

    // Swaps the audio output (a test writes each voice to its own file).
    void setOutput(std::unique_ptr<AudioOutput> output);

    [[nodiscard]] const QHash<QString, EspeakVoice> &voices() const { return m_voices; }

    // The built-in table, used when no readable voices.json is installed.
    [[nodiscard]] static QHash<QString, EspeakVoice> defaultVoices();
    // The table from a voices.json; none when the file is missing or unreadable.
    [[nodiscard]] static std::optional<QHash<QString, EspeakVoice>> readVoices(const QString &path);
    // The text with everything inside (), [], {} and their full-width forms removed, brackets
    // included. A bracket left open keeps its text.
    [[nodiscard]] static QString withoutBrackets(const QString &text);
    // The engine's numbers for a request's speed, volume and pitch.
    [[nodiscard]] static int rateFor(double speed);
    [[nodiscard]] static int volumeFor(double volume);
    [[nodiscard]] static int pitchFor(double pitch, double voicePitch);

private:
    enum class State { idle, synthesising, playing, paused };

    void onSynthesised(quint64 generation, const QByteArray &pcm, int sampleRate, const QString &error);
    void onOutputStarted();
    void onOutputFinished();
    void connectOutput();
    void cancelCurrent();

    std::unique_ptr<AudioOutput> m_output;
    QHash<QString, EspeakVoice> m_voices;
    QByteArray m_dataPath;
    // Shared with the worker's replies: cleared when this engine goes.
    std::shared_ptr<EngineReplies> m_replies;
    State m_state = State::idle;
    quint64 m_generation = 0;
    bool m_pauseWanted = false;
};

} // namespace tindral::platform
