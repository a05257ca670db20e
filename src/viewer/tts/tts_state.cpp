/*
 * Holds the read-aloud settings and status and connects them to the speech engine. The engine
 * reports its status as words; `TtsStatusListener` translates them and hands them to
 * `onTtsStatus`, which stores the value in `TtsStatusState`. `TTSPlayerNotifier` keeps one
 * member's settings in memory: an update changes them, emits `changed` and writes the member's
 * row. Its provider reads the listener first, so the statuses are followed before the player can
 * be used.
 */
#include "viewer/tts/tts_state.h"

#include "service/log/pagora_log.h"
#include "service/util/detached.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/tts/tts_page_calls.h"

#include <array>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

// In the order of TTSSpeaker (the index the member's row stores).
constexpr std::array<const char *, kTTSSpeakerCount> kSpeakerNames{"Yujin", "Sujin",   "Minjun",
                                                                   "Maru",  "Richard", "Sarah"};

} // namespace

// The match is exact, case included; for other words the result is none, which `onWord` logs and
// drops.
std::optional<TtsStatus> ttsStatusFromWord(const QString &word)
{
    if (word == u"start"_s)
        return TtsStatus::start;
    if (word == u"continue"_s)
        return TtsStatus::continue_;
    if (word == u"cancel"_s)
        return TtsStatus::cancel;
    if (word == u"finish"_s)
        return TtsStatus::finish;
    if (word == u"pause"_s)
        return TtsStatus::pause;
    return std::nullopt;
}

// `at` throws for a value outside the table instead of reading past its end.
QString speakerName(TTSSpeaker speaker) { return QLatin1String(kSpeakerNames.at(std::size_t(speaker))); }

std::optional<TTSSpeaker> speakerFromName(const QString &name)
{
    for (std::size_t i = 0; i < kSpeakerNames.size(); ++i) {
        if (name == QLatin1String(kSpeakerNames[i]))
            return ttsSpeakerFromIndex(qint64(i));
    }
    return std::nullopt;
}

TTSPlayerNotifier::TTSPlayerNotifier(Container &container, platform::SpeechEngine &engine, QString memberSeq)
    : m_container(container)
    , m_engine(engine)
    , m_memberSeq(std::move(memberSeq))
{
}

// Emits even when the new settings equal the old ones, and does not save; the update methods call
// `save` themselves.
void TTSPlayerNotifier::setState(const TTSPlayerModel &state)
{
    m_state = state;
    Q_EMIT changed();
}

// A stored row replaces the settings in memory. A member without a row gets the current ones, so
// none is returned only when there is no member.
std::optional<TTSPlayerModel> TTSPlayerNotifier::load()
{
    if (m_memberSeq.isEmpty())
        return std::nullopt;
    if (const std::optional<TTSPlayerModel> stored
        = m_container.read<storage::DatabaseStateNotifier>().getTtsPlayer(m_memberSeq))
        setState(*stored);
    return m_state;
}

void TTSPlayerNotifier::updateSpeaker(const QString &name)
{
    const std::optional<TTSSpeaker> speaker = speakerFromName(name);
    // An unknown name changes nothing: no signal and no save.
    if (!speaker)
        return;
    setState(m_state.copyWith({.speaker = speaker}));
    save();
}

void TTSPlayerNotifier::updateSpeed(double speed)
{
    setState(m_state.copyWith({.speed = speed}));
    save();
}

void TTSPlayerNotifier::updateIsReadBracket(bool on)
{
    setState(m_state.copyWith({.isReadBracket = on}));
    save();
}

void TTSPlayerNotifier::updateIsLoop(bool on)
{
    setState(m_state.copyWith({.isLoop = on}));
    save();
}

QCoro::Task<void> TTSPlayerNotifier::stop()
{
    QCoro::Task<void> stopping = m_engine.stop();
    co_await std::move(stopping);
}

QCoro::Task<void> TTSPlayerNotifier::pause()
{
    // The notifier may be destroyed while the engine's pause is awaited, and `save` would then use
    // a dead object. `stop` and `resume` touch no member after their wait, so they need no such
    // guard.
    const QPointer<TTSPlayerNotifier> self(this);
    QCoro::Task<void> pausing = m_engine.pause();
    co_await std::move(pausing);
    if (self)
        self->save();
}

QCoro::Task<void> TTSPlayerNotifier::resume()
{
    QCoro::Task<void> resuming = m_engine.resume();
    co_await std::move(resuming);
}

void TTSPlayerNotifier::save()
{
    // The settings belong to a member; without one there is no row to keep them in.
    if (m_memberSeq.isEmpty())
        return;
    m_container.read<storage::DatabaseStateNotifier>().saveTtsPlayer(m_memberSeq, m_state);
}

void TtsStatusState::setValue(TtsStatus value)
{
    m_value = value;
    Q_EMIT changed(value);
}

TtsStatusListener::TtsStatusListener(Container &container)
    : m_container(container)
{
    connect(&container.read<platform::SpeechEngine>(), &platform::SpeechEngine::status, this,
            &TtsStatusListener::onWord);
}

void stopReadingAloud(Container &container)
{
    // Without a player the engine never spoke: nothing to stop or save.
    if (auto *player = container.find<TTSPlayerNotifier>()) {
        // Not awaited, so the settings are saved without waiting for the engine to stop.
        runDetached(player->stop(), u"tts stop"_s);
        player->save();
    }
    container.read<TTSInitNotifier>().set(true);
}

void TtsStatusListener::onWord(const QString &word)
{
    const std::optional<TtsStatus> status = ttsStatusFromWord(word);
    if (!status) {
        PagoraLog::error(u"tts status error: unknown status "_s + word);
        return;
    }
    onTtsStatus(m_container, *status);
}

} // namespace tindral::viewer

namespace tindral {
std::unique_ptr<viewer::TTSPlayerNotifier> Provider<viewer::TTSPlayerNotifier>::create(Container &container)
{
    auto *prefs = container.find<storage::PrefHelper>();
    // Without a preference store or a member the text is empty; `load` then returns none and
    // `save` writes nothing.
    const QString memberSeq = prefs ? prefs->getMemberSeq().value_or(QString()) : QString();
    platform::SpeechEngine &engine = container.read<platform::SpeechEngine>();
    // The engine's statuses are followed from the moment it is first used.
    container.read<viewer::TtsStatusListener>();
    return std::make_unique<viewer::TTSPlayerNotifier>(container, engine, memberSeq);
}
} // namespace tindral
