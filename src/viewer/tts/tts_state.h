#pragma once

// The read-aloud state of the process: the member's player settings with the one speech engine,
// the engine's last status, the sentence being read and the two flags of the viewer's control.
// All of it lives in the container and outlasts the viewer windows.

#include "platform/speech_engine.h"
#include "service/container/container.h"
#include "service/models/viewer/tts_models.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::viewer {

// The engine's statuses, from its five words.
enum class TtsStatus { start, continue_, cancel, finish, pause };
// None for any other word.
[[nodiscard]] std::optional<TtsStatus> ttsStatusFromWord(const QString &word);

// The name the engine and the page use for a voice ("Yujin"), and back; none for other names.
[[nodiscard]] QString speakerName(TTSSpeaker speaker);
[[nodiscard]] std::optional<TTSSpeaker> speakerFromName(const QString &name);

// `ttsPlayerProvider`: the member's player settings, saved per member number. The member number
// is read once, when the holder is made.
class TTSPlayerNotifier final : public QObject
{
    Q_OBJECT
public:
    static constexpr double kVolume = 1.4;
    static constexpr double kPitch = 1.0;

    TTSPlayerNotifier(Container &container, platform::SpeechEngine &engine, QString memberSeq);

    [[nodiscard]] const TTSPlayerModel &state() const { return m_state; }
    [[nodiscard]] platform::SpeechEngine &engine() const { return m_engine; }
    [[nodiscard]] const QString &memberSeq() const { return m_memberSeq; }

    // The member's stored settings become the state; none without a member number.
    std::optional<TTSPlayerModel> load();
    // A name outside the voice table changes nothing.
    void updateSpeaker(const QString &name);
    void updateSpeed(double speed);
    void updateIsReadBracket(bool on);
    void updateIsLoop(bool on);

    QCoro::Task<void> stop();
    // Pauses the engine, then saves the settings.
    QCoro::Task<void> pause();
    QCoro::Task<void> resume();
    // Saves the state for the member; nothing without a member number.
    void save();

Q_SIGNALS:
    void changed();

private:
    void setState(const TTSPlayerModel &state);

    Container &m_container;
    platform::SpeechEngine &m_engine;
    QString m_memberSeq;
    TTSPlayerModel m_state = TTSPlayerModel::defaults();
};

// `ttsStatusProvider`
class TtsStatusState final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] TtsStatus value() const { return m_value; }
    void setValue(TtsStatus value);

Q_SIGNALS:
    void changed(tindral::viewer::TtsStatus value);

private:
    TtsStatus m_value = TtsStatus::finish;
};

// `ttsItemProvider`: the sentence being read.
class TTSItemNotifier final
{
public:
    [[nodiscard]] const BookTTSItemModel &state() const { return m_state; }
    void setItem(const BookTTSItemModel &item) { m_state = item; }
    void setCfi(const QString &cfi) { m_state = m_state.copyWith(cfi); }

private:
    BookTTSItemModel m_state;
};

// `ttsInitProvider`: no sentence has been loaded since the last viewer closed.
class TTSInitNotifier final
{
public:
    [[nodiscard]] bool state() const { return m_state; }
    void set(bool value) { m_state = value; }

private:
    bool m_state = true;
};

// `ttsOptionChangeProvider`: the options changed since the engine was last stopped for a new
// sentence.
class TTSOptionChangeNotifier final
{
public:
    [[nodiscard]] bool state() const { return m_state; }
    void set(bool value) { m_state = value; }

private:
    bool m_state = false;
};

// The engine's status stream, followed once for the process: each word is checked, a FINISH asks
// the page for the next sentence, and the status is stored. Made with the first viewer window.
class TtsStatusListener final : public QObject
{
    Q_OBJECT
public:
    explicit TtsStatusListener(Container &container);

private:
    void onWord(const QString &word);

    Container &m_container;
};

// The viewer's close: the engine stops (not awaited), the settings are saved and the next
// sentence request counts as the first again.
void stopReadingAloud(Container &container);

} // namespace tindral::viewer

namespace tindral {
// The speech engine of the process: espeak-ng, on the desktop's sound output.
template<>
struct Provider<platform::SpeechEngine> : DefaultProvider<platform::SpeechEngine, platform::EspeakSpeechEngine>
{
};
template<>
struct Provider<viewer::TTSPlayerNotifier>
{
    static std::unique_ptr<viewer::TTSPlayerNotifier> create(Container &container);
};
template<>
struct Provider<viewer::TtsStatusState> : DefaultProvider<viewer::TtsStatusState>
{
};
template<>
struct Provider<viewer::TTSItemNotifier> : DefaultProvider<viewer::TTSItemNotifier>
{
};
template<>
struct Provider<viewer::TTSInitNotifier> : DefaultProvider<viewer::TTSInitNotifier>
{
};
template<>
struct Provider<viewer::TTSOptionChangeNotifier> : DefaultProvider<viewer::TTSOptionChangeNotifier>
{
};
template<>
struct Provider<viewer::TtsStatusListener>
{
    static std::unique_ptr<viewer::TtsStatusListener> create(Container &container)
    {
        return std::make_unique<viewer::TtsStatusListener>(container);
    }
};
} // namespace tindral
