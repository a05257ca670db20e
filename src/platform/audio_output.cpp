/*
 * Plays one sentence of PCM at a time through the default audio device, as timed silence, or into
 * a WAV file. A new sentence displaces the one before: the silent output raises a generation
 * number so that earlier waits lapse, and the device output drops its sink and makes another. The
 * factory chooses between device and silence once, when it is called, and the choice holds for the
 * life of that output.
 */
#include "platform/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace tindral::platform {
namespace {

Q_LOGGING_CATEGORY(lcAudio, "tindral.audio")

constexpr int kBytesPerSample = 2;

QCoro::Task<void> sleepWait(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }

void appendLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

// A sample takes two bytes, so 44100 bytes at 22050 Hz are 22050 samples, or 1000 ms. Multiplying
// before dividing keeps the part below a second, and a rate of zero or less gives a zero length
// instead of a division by zero.
std::chrono::milliseconds AudioOutput::durationOf(const QByteArray &pcm, int sampleRate)
{
    if (sampleRate <= 0)
        return std::chrono::milliseconds(0);
    const qint64 samples = pcm.size() / kBytesPerSample;
    return std::chrono::milliseconds(samples * 1000 / sampleRate);
}

NullAudioOutput::NullAudioOutput(Clock clock, QObject *parent)
    : AudioOutput(parent)
    , m_clock(std::move(clock))
    , m_token(std::make_shared<NullAudioOutput *>(this))
{
    if (!m_clock.now) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock.now = [timer] { return std::chrono::milliseconds(timer->elapsed()); };
    }
    if (!m_clock.wait)
        m_clock.wait = &sleepWait;
}

NullAudioOutput::~NullAudioOutput() = default;

void NullAudioOutput::play(const QByteArray &pcm, int sampleRate)
{
    ++m_generation;
    m_playing = true;
    m_suspended = false;
    m_length = durationOf(pcm, sampleRate);
    m_remaining = m_length;
    Q_EMIT started();
    startWait();
}

void NullAudioOutput::stop()
{
    ++m_generation;
    m_playing = false;
    m_suspended = false;
}

void NullAudioOutput::suspend()
{
    if (!m_playing || m_suspended)
        return;
    ++m_generation; // the running wait no longer counts
    m_suspended = true;
    // Takes off only the time since the last start: a 1000 ms sentence held after 400 ms keeps
    // 600, and held again 250 ms after resuming keeps 350. A clock past the end gives zero, not a
    // negative wait.
    m_remaining = std::max(std::chrono::milliseconds(0), m_remaining - (m_clock.now() - m_waitStartedAt));
}

void NullAudioOutput::resume()
{
    if (!m_playing || !m_suspended)
        return;
    m_suspended = false;
    startWait();
}

void NullAudioOutput::startWait()
{
    m_waitStartedAt = m_clock.now();
    // Not awaited: it runs on by itself and finds out through the token whether this output lives.
    [[maybe_unused]] QCoro::Task<void> pacing = pace(m_token, m_generation, m_clock.wait, m_remaining);
}

// Static, with its arguments taken by value, because the coroutine may outlast both its caller's
// frame and the output. Destroying the output drops the token's lasting strong reference, so the
// lock after the wait fails and the object is not touched.
QCoro::Task<void> NullAudioOutput::pace(std::weak_ptr<NullAudioOutput *> self, quint64 generation,
                                        std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait,
                                        std::chrono::milliseconds duration)
{
    try {
        QCoro::Task<void> waiting = wait(duration);
        co_await std::move(waiting);
    } catch (...) {
        co_return;
    }
    const std::shared_ptr<NullAudioOutput *> held = self.lock();
    if (!held)
        co_return;
    NullAudioOutput *output = *held;
    // Old waits are not cancelled, they run out and are ignored here. If generation 1 is still
    // waiting when play starts generation 2, the first wait ends, sees 2 and leaves without a
    // signal.
    if (output->m_generation != generation || !output->m_playing || output->m_suspended)
        co_return;
    // Cleared before the signal, so a listener that calls play from it does not have its new
    // sentence marked as ended.
    output->m_playing = false;
    Q_EMIT output->finished();
}

WavFileOutput::WavFileOutput(QString path, QObject *parent)
    : AudioOutput(parent)
    , m_path(std::move(path))
{
}

QByteArray WavFileOutput::wavBytes(const QByteArray &pcm, int sampleRate)
{
    QByteArray out;
    out.reserve(44 + pcm.size());
    out.append("RIFF");
    // The RIFF size leaves out its own field and the tag before it: 44 header bytes less 8, plus
    // the samples. 1000 bytes of samples give 1036.
    appendLe32(out, quint32(36 + pcm.size()));
    out.append("WAVEfmt ");
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1); // mono
    appendLe32(out, quint32(sampleRate));
    appendLe32(out, quint32(sampleRate * kBytesPerSample));
    appendLe16(out, kBytesPerSample);
    appendLe16(out, 16);
    out.append("data");
    appendLe32(out, quint32(pcm.size()));
    out.append(pcm);
    return out;
}

void WavFileOutput::play(const QByteArray &pcm, int sampleRate)
{
    Q_EMIT started();
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wavBytes(pcm, sampleRate)) < 0 || !file.commit())
        qCWarning(lcAudio) << "could not write" << m_path << file.errorString();
    // Sent even when the write failed, so that whoever waits for the sentence can go on.
    Q_EMIT finished();
}

SinkAudioOutput::SinkAudioOutput(QObject *parent)
    : AudioOutput(parent)
{
}

SinkAudioOutput::~SinkAudioOutput() { release(); }

void SinkAudioOutput::release()
{
    if (m_sink) {
        // Disconnected first: stopping changes the sink's state, which would otherwise call the
        // handler again in the middle of the release.
        m_sink->disconnect(this);
        m_sink->stop();
        // Later: this may run inside the sink's own signal. Its buffer goes with it.
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    m_buffer = nullptr;
    m_started = false;
}

void SinkAudioOutput::play(const QByteArray &pcm, int sampleRate)
{
    release();
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format);
    m_buffer = new QBuffer(m_sink);
    m_buffer->setData(pcm);
    m_buffer->open(QIODevice::ReadOnly);
    // Idle with data left in the buffer is a gap in the feed, not the end, and is passed over. The
    // flag keeps the start signal to one per sentence, even if the sink turns active again after a
    // pause.
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::ActiveState && !m_started) {
            m_started = true;
            Q_EMIT started();
        } else if (state == QAudio::IdleState && m_buffer && m_buffer->atEnd()) {
            // The whole sentence was in the buffer: idle means it has all played.
            release();
            // Sent after the release, so a listener may call play from it without the new sink
            // being torn down.
            Q_EMIT finished();
        } else if (state == QAudio::StoppedState && m_sink && m_sink->error() != QAudio::NoError) {
            qCWarning(lcAudio) << "audio output failed:" << m_sink->error();
            release();
            Q_EMIT finished();
        }
    });
    m_sink->start(m_buffer);
}

void SinkAudioOutput::stop() { release(); }

void SinkAudioOutput::suspend()
{
    if (m_sink)
        m_sink->suspend();
}

void SinkAudioOutput::resume()
{
    if (m_sink)
        m_sink->resume();
}

std::unique_ptr<AudioOutput> createSystemAudioOutput()
{
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qCInfo(lcAudio) << "No audio device: reading aloud is paced in silence";
        return std::make_unique<NullAudioOutput>();
    }
    return std::make_unique<SinkAudioOutput>();
}

} // namespace tindral::platform
