/*
 * Takes the reader page's read-aloud messages from JSON to the speech engine. A sentence request
 * stores its sentence in the container and sets the start debouncer; once that goes quiet,
 * startPlay reads the stored sentence with the member's settings and speaks it. A resume request
 * blocks that path through m_isResume until it continues the paused sentence or turns into a
 * sentence request itself. The coroutines are static and hold a QPointer or just the container,
 * because the window can go while they wait.
 */
#include "viewer/tts/viewer_tts_handlers.h"

#include "service/json/literal.h"
#include "service/log/pagora_log.h"
#include "service/util/detached.h"
#include "viewer/listener/reader_message_body.h"
#include "viewer/reports/report_settings.h"
#include "viewer/reports/tracking_data_util.h"
#include "viewer/tts/tts_page_calls.h"
#include "viewer/tts/tts_state.h"

#include <QPointer>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

// Used when the member's settings hold no voice or no speed.
constexpr auto kDefaultSpeaker = "Yujin";
constexpr double kDefaultSpeed = 1.0;

// A flag as the page sends it: a JSON boolean, or its text.
std::optional<bool> flagMember(const QJsonObject &body, const QString &key)
{
    // Missing and null both give none, which leaves the choice to the caller. The text "true"
    // gives true, while 1 or "True" throws.
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isBool())
        return value.toBool();
    if (value.isString() && (value.toString() == u"true"_s || value.toString() == u"false"_s))
        return value.toString() == u"true"_s;
    throw RejectedMessage(u"\""_s + key + u"\" is not a flag"_s);
}

// A speed as a JSON number or the text of one.
std::optional<double> speedMember(const QJsonObject &body)
{
    const QJsonValue value = body.value(u"speed"_s);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    bool ok = value.isDouble();
    double speed = value.toDouble();
    if (value.isString())
        speed = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(speed))
        throw RejectedMessage(u"\"speed\" is not a number"_s);
    return speed;
}

} // namespace

ViewerTtsHandlers::ViewerTtsHandlers(Container &container, std::function<void(const QJsonObject &)> updateLogPosition)
    : m_container(container)
    , m_updateLogPosition(std::move(updateLogPosition))
{
    const DelayFunction delay = container.read<ReportClock>().delay();
    m_ttsDebouncer = std::make_unique<Debouncer<QString>>(
        kDebounceInterval, QString(), [this](const QString &) { onStartDebounced(); }, delay);
    m_resumeDebouncer = std::make_unique<Debouncer<ResumeRequest>>(
        kDebounceInterval, ResumeRequest{}, [this](const ResumeRequest &request) { onResumeDebounced(request); },
        delay);
}

ViewerTtsHandlers::~ViewerTtsHandlers() = default;

void ViewerTtsHandlers::dispose()
{
    // A sentence request that is waiting for the engine to stop checks this flag when it wakes.
    // Dropping the debouncers leaves null pointers, hence the null tests in addStartRequest and
    // resumeTtsText.
    m_disposed = true;
    m_ttsDebouncer.reset();
    m_resumeDebouncer.reset();
}

bool ViewerTtsHandlers::hasSpeakableCharacter(const QString &text)
{
    // "3!" passes and "?!" does not; neither does a lone accented letter, as it lies outside the
    // four ranges.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || (u >= 0xAC00 && u <= 0xD7AF))
            return true;
    }
    return false;
}

BookTTSItemModel ViewerTtsHandlers::sentenceOf(const QJsonObject &body)
{
    return {textMember(body, u"text"_s).value_or(QString()), textMember(body, u"cfi"_s).value_or(QString())};
}

void ViewerTtsHandlers::loadTtsText(const QJsonValue &body)
{
    if (m_disposed || !hasBody(body))
        return;
    // The whole body is read first: a member of the wrong kind throws before the log position or
    // the speech changes.
    const QJsonObject request = objectBody(body);
    const BookTTSItemModel item = sentenceOf(request);
    const bool isPrev = flagMember(request, u"isPrev"_s).value_or(false);
    m_updateLogPosition(request);
    // The waiting resume brings its own sentence, so this one only moves the log position and ends
    // the initial state.
    if (m_isResume) {
        m_container.read<TTSInitNotifier>().set(false);
        return;
    }
    TrackingDataUtil::create(m_container)->startTTS();
    m_updateLogPosition(request);
    runDetached(loadThenClearInit(QPointer<ViewerTtsHandlers>(this), item, isPrev), u"loadTtsText"_s);
}

QCoro::Task<void> ViewerTtsHandlers::loadThenClearInit(QPointer<ViewerTtsHandlers> self, BookTTSItemModel item,
                                                       bool isPrev)
{
    // Taken before the first wait: a QCoro task runs at once up to that point, so the window still
    // exists here but may be gone afterwards.
    Container *container = &self->m_container;
    QCoro::Task<void> requesting = requestSentence(self, std::move(item), isPrev);
    co_await std::move(requesting);
    // The init flag is shared by the process, so a window closed during the wait must not clear it
    // for the next one.
    if (!self || self->m_disposed)
        co_return;
    TTSInitNotifier &init = container->read<TTSInitNotifier>();
    if (init.state())
        init.set(false);
}

QCoro::Task<void> ViewerTtsHandlers::requestSentence(QPointer<ViewerTtsHandlers> self, BookTTSItemModel item,
                                                     bool isPrev)
{
    if (!self || self->m_isResume)
        co_return;
    Container *container = &self->m_container;
    TTSItemNotifier &current = container->read<TTSItemNotifier>();
    // Punctuation alone has nothing to say: the page is asked for the sentence beside it.
    if (!item.text.isEmpty() && !hasSpeakableCharacter(item.text)) {
        // Nothing is queued for speech on this path. isPrev keeps the direction, so reading
        // backwards past a line such as "***" goes on backwards.
        current.setItem(item);
        QCoro::Task<void> asking = isPrev ? loadPrevTts(*container) : loadNextTts(*container);
        co_await std::move(asking);
        co_return;
    }
    // Finish is also the initial status, so the first sentence needs no stop. Cancel does not
    // count as finish and takes the path below.
    if (container->read<TtsStatusState>().value() == TtsStatus::finish) {
        current.setItem(item);
        self->addStartRequest();
        co_return;
    }
    // Busy or paused: the sentence speaking now is stopped first.
    QCoro::Task<void> stopping = container->read<TTSPlayerNotifier>().stop();
    co_await std::move(stopping);
    if (!self || self->m_disposed)
        co_return;
    // Stored only after the wait and the check, so a closed window cannot replace the shared
    // sentence.
    current.setItem(item);
    self->addStartRequest();
    container->read<TTSOptionChangeNotifier>().set(false);
}

void ViewerTtsHandlers::addStartRequest()
{
    // The value only has to differ from the last one, as the debouncer ignores an equal value. It
    // does not carry the sentence: startPlay reads the stored one, so requests for A, B and C in
    // quick succession speak C alone.
    if (m_ttsDebouncer)
        m_ttsDebouncer->setValue(QString::number(m_container.read<ReportClock>().now()));
}

void ViewerTtsHandlers::onStartDebounced()
{
    // Drops a start that was already waiting when a resume request came in.
    if (m_isResume || m_disposed)
        return;
    PagoraLog::info(u"Start play 3"_s);
    runDetached(startPlay(&m_container), u"startPlay"_s);
}

QCoro::Task<void> ViewerTtsHandlers::startPlay(Container *container)
{
    TTSPlayerNotifier &player = container->read<TTSPlayerNotifier>();
    player.load();
    const TtsStatus status = container->read<TtsStatusState>().value();
    // Something is already being spoken, so the stored sentence is not sent on top of it. Pause,
    // cancel and finish let the start go ahead.
    if (status == TtsStatus::start || status == TtsStatus::continue_)
        co_return;
    const TTSPlayerModel &settings = player.state();
    platform::SpeechRequest request{
        .speaker = settings.speaker ? speakerName(*settings.speaker) : QLatin1String(kDefaultSpeaker),
        .text = container->read<TTSItemNotifier>().state().text,
        .speed = settings.speed.value_or(kDefaultSpeed),
        .volume = TTSPlayerNotifier::kVolume,
        .pitch = TTSPlayerNotifier::kPitch,
        .readBrackets = settings.isReadBracket.value_or(true),
    };
    QCoro::Task<void> speaking = player.engine().speak(std::move(request));
    co_await std::move(speaking);
}

void ViewerTtsHandlers::pauseTtsText(const QJsonValue &)
{
    if (m_disposed)
        return;
    const TtsStatus status = m_container.read<TtsStatusState>().value();
    // Outside speech there is nothing to pause, and no pause is tracked.
    if (status != TtsStatus::start && status != TtsStatus::continue_)
        return;
    runDetached(m_container.read<TTSPlayerNotifier>().pause(), u"pauseTtsText"_s);
    TrackingDataUtil::create(m_container)->pauseTTS();
}

void ViewerTtsHandlers::resumeTtsText(const QJsonValue &body)
{
    if (m_disposed || !m_resumeDebouncer)
        return;
    // Set before the debounce, not after it, so that sentence requests arriving during the 300 ms
    // are already held off.
    m_isResume = true;
    m_resumeDebouncer->setValue({++m_resumeSequence, u"resumeTtsText"_s, body});
}

void ViewerTtsHandlers::onResumeDebounced(const ResumeRequest &request)
{
    if (m_disposed)
        return;
    // The body is checked only here, so a request without one still replaces the request waiting
    // before it. It then ends the resume without touching the engine.
    if (!hasBody(request.body)) {
        m_isResume = false;
        return;
    }
    runDetached(runResume(QPointer<ViewerTtsHandlers>(this), request), u"resumeTtsText"_s);
}

QCoro::Task<void> ViewerTtsHandlers::runResume(QPointer<ViewerTtsHandlers> self, ResumeRequest request)
{
    Container *container = &self->m_container;
    // The debouncer calls this after the bridge's dispatch has returned, so a failure has to be
    // caught and logged here.
    try {
        const QJsonObject body = objectBody(request.body);
        const BookTTSItemModel item = sentenceOf(body);
        const bool isPrev = flagMember(body, u"isPrev"_s).value_or(false);
        TTSItemNotifier &current = container->read<TTSItemNotifier>();
        // Both comparisons come before setItem, which overwrites the cfi they need.
        const bool optionChanged = container->read<TTSOptionChangeNotifier>().state();
        const bool cfiChanged = current.state().cfi != item.cfi;
        current.setItem(item);
        // The engine can continue only a sentence it has paused, at the same cfi and with
        // unchanged options. Paused at A, a request for A resumes; a request for B, or for A after
        // a speed change, stops and starts over.
        if (cfiChanged || optionChanged || container->read<TtsStatusState>().value() != TtsStatus::pause) {
            // Cleared early because requestSentence and onStartDebounced both return while it is
            // set.
            self->m_isResume = false;
            QCoro::Task<void> stopping = stopThenTrack(container, false);
            co_await std::move(stopping);
            if (!self || self->m_disposed)
                co_return;
            // Handled as a sentence request of its own: tracked, and its position logged.
            TrackingDataUtil::create(*container)->startTTS();
            self->m_updateLogPosition(body);
            QCoro::Task<void> requesting = requestSentence(self, item, isPrev);
            co_await std::move(requesting);
        } else {
            QCoro::Task<void> resuming = container->read<TTSPlayerNotifier>().resume();
            co_await std::move(resuming);
        }
    } catch (const std::exception &e) {
        PagoraLog::error(u"debounce error"_s, {.error = QString::fromUtf8(e.what())});
    }
    // Reached after a failure too; if the flag stayed set, sentence requests would go on being
    // ignored.
    if (self)
        self->m_isResume = false;
}

void ViewerTtsHandlers::stopTtsText(const QJsonValue &, bool isTracking)
{
    if (m_disposed)
        return;
    runDetached(stopThenTrack(&m_container, isTracking), u"stopTtsText"_s);
}

QCoro::Task<void> ViewerTtsHandlers::stopThenTrack(Container *container, bool isTracking)
{
    // Works on the container alone, so it finishes even if the window closes meanwhile. The stop
    // is tracked only once the engine call has completed.
    QCoro::Task<void> stopping = container->read<TTSPlayerNotifier>().stop();
    co_await std::move(stopping);
    if (isTracking)
        TrackingDataUtil::create(*container)->stopTTS();
}

void ViewerTtsHandlers::updateSetting(const QJsonValue &body)
{
    if (m_disposed || !hasBody(body))
        return;
    const QJsonObject options = objectBody(body);
    // Every member is read before anything changes: one of the wrong kind changes nothing.
    const std::optional<double> speed = speedMember(options);
    const std::optional<bool> parens = flagMember(options, u"parens"_s);
    const std::optional<bool> isLoop = flagMember(options, u"isLoop"_s);
    const std::optional<QString> speaker = textMember(options, u"speaker"_s);

    TTSPlayerNotifier &player = m_container.read<TTSPlayerNotifier>();
    // An unset setting differs from any value sent, so a first choice is stored. With 1.0 held, a
    // speed of 1.0 does nothing, while 1.2 is tracked and stored.
    if (speed && player.state().speed != speed) {
        TrackingDataUtil::create(m_container)->updateSpeed(*speed);
        player.updateSpeed(*speed);
    }
    if (parens && player.state().isReadBracket != parens) {
        TrackingDataUtil::create(m_container)->updateParens(*parens);
        player.updateIsReadBracket(*parens);
    }
    if (isLoop && player.state().isLoop != isLoop)
        player.updateIsLoop(*isLoop);
    const std::optional<TTSSpeaker> held = player.state().speaker;
    if (speaker && (!held || speakerName(*held) != *speaker)) {
        TrackingDataUtil::create(m_container)->updateSpeaker(*speaker);
        player.updateSpeaker(*speaker);
    }
    // The next resume request restarts its sentence with the new options.
    m_container.read<TTSOptionChangeNotifier>().set(true);
}

} // namespace tindral::viewer
