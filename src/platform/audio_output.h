#pragma once

// Where synthesised speech goes: one whole sentence of 16-bit mono PCM at a time. An output says
// when the sound starts and when it has all played; suspend and resume hold it in between, and
// stop drops it without a "finished".
//
//   auto output = createSystemAudioOutput();   // the desktop's sound server, or paced silence
//   output->play(pcm, 22050);

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QAudioSink;
class QBuffer;

namespace tindral::platform {

class AudioOutput : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces whatever plays now.
    virtual void play(const QByteArray &pcm, int sampleRate) = 0;
    virtual void stop() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;

    // How long the samples last.
    [[nodiscard]] static std::chrono::milliseconds durationOf(const QByteArray &pcm, int sampleRate);

Q_SIGNALS:
    void started();
    void finished();
};

// No sound at all, paced as if it played: "finished" comes once the sentence's length has passed
// on its clock, pauses not counted. Without a clock of its own it uses real time.
class NullAudioOutput final : public AudioOutput
{
    Q_OBJECT
public:
    struct Clock
    {
        std::function<std::chrono::milliseconds()> now;
        // Must end by itself, or when whoever handed it in goes.
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
    };

    explicit NullAudioOutput(Clock clock = {}, QObject *parent = nullptr);
    ~NullAudioOutput() override;

    void play(const QByteArray &pcm, int sampleRate) override;
    void stop() override;
    void suspend() override;
    void resume() override;

    // How long the sentence given last lasts, pauses not counted.
    [[nodiscard]] std::chrono::milliseconds sentenceLength() const { return m_length; }

private:
    void startWait();
    static QCoro::Task<void> pace(std::weak_ptr<NullAudioOutput *> self, quint64 generation,
                                  std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait,
                                  std::chrono::milliseconds duration);

    Clock m_clock;
    std::shared_ptr<NullAudioOutput *> m_token;
    quint64 m_generation = 0;
    bool m_playing = false;
    bool m_suspended = false;
    std::chrono::milliseconds m_length{0};
    std::chrono::milliseconds m_remaining{0};
    std::chrono::milliseconds m_waitStartedAt{0};
};

// Writes each sentence as a WAV file at a fixed path (the last one wins), then reports it played.
class WavFileOutput final : public AudioOutput
{
    Q_OBJECT
public:
    explicit WavFileOutput(QString path, QObject *parent = nullptr);

    void play(const QByteArray &pcm, int sampleRate) override;
    void stop() override { }
    void suspend() override { }
    void resume() override { }

    // A RIFF/WAVE file of 16-bit mono samples.
    [[nodiscard]] static QByteArray wavBytes(const QByteArray &pcm, int sampleRate);

private:
    QString m_path;
};

// The desktop's default audio device through Qt Multimedia. The sink is made for each sentence,
// in the sentence's format.
class SinkAudioOutput final : public AudioOutput
{
    Q_OBJECT
public:
    explicit SinkAudioOutput(QObject *parent = nullptr);
    ~SinkAudioOutput() override;

    void play(const QByteArray &pcm, int sampleRate) override;
    void stop() override;
    void suspend() override;
    void resume() override;

private:
    void release();

    QAudioSink *m_sink = nullptr;
    QBuffer *m_buffer = nullptr;
    bool m_started = false;
};

// The default audio device when there is one, else paced silence (one info line).
[[nodiscard]] std::unique_ptr<AudioOutput> createSystemAudioOutput();

} // namespace tindral::platform
