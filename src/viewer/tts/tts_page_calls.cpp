/*
 * Turns the read-aloud state into script calls on the open reader window. `initTts` stores the CFI
 * sent by the page in `TTSItemNotifier` and asks the page at once; `loadNextTts` and `loadPrevTts`
 * go through `askPage`, which reads that CFI back together with the member's settings. A finish
 * reported to `onTtsStatus` starts the next request, and so the reading goes on. `ttsOptionScript`
 * builds the script in each case, and `runInWindow` runs it and drops the result.
 */
#include "viewer/tts/tts_page_calls.h"

#include "service/json/json_fields.h"
#include "service/json/literal.h"
#include "service/log/pagora_log.h"
#include "service/util/detached.h"
#include "viewer/listener/reader_message_body.h"
#include "viewer/window/viewer_web_view_state_notifier.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

constexpr auto kNull = "null";

QString flagText(const std::optional<bool> &flag)
{
    if (!flag)
        return QLatin1String(kNull);
    return *flag ? u"true"_s : u"false"_s;
}

// Runs the script in the open window, if any; its result is not needed.
QCoro::Task<void> runInWindow(Container &container, QString script)
{
    ViewerWebViewStateNotifier &viewers = container.read<ViewerWebViewStateNotifier>();
    QCoro::Task<std::optional<QString>> running = viewers.evaluateJavascript(script);
    co_await std::move(running);
}

QCoro::Task<void> askPage(Container &container, const char *function, const char *logPrefix)
{
    const std::optional<TTSPlayerModel> settings = container.read<TTSPlayerNotifier>().load();
    // Stops before a script is built, whereas `initTts` goes on without settings and sends "null"
    // texts.
    if (!settings)
        co_return;
    const QString script = ttsOptionScript(function, container.read<TTSItemNotifier>().state().cfi, settings);
    PagoraLog::debug(QLatin1String(logPrefix) + script);
    QCoro::Task<void> running = runInWindow(container, script);
    co_await std::move(running);
}

} // namespace

// All values are sent as JSON texts, flags included: a loop flag that is on gives "true" in
// quotes, one that is unset gives "null" in quotes.
QString ttsOptionScript(const char *function, const QString &cfi, const std::optional<TTSPlayerModel> &settings)
{
    const QString null = QLatin1String(kNull);
    QString speaker = null;
    QString speed = null;
    QString isLoop = null;
    QString parens = null;
    if (settings) {
        speaker = settings->speaker ? speakerName(*settings->speaker) : null;
        speed = settings->speed ? json::formatDecimal(*settings->speed) : null;
        isLoop = flagText(settings->isLoop);
        parens = flagText(settings->isReadBracket);
    }
    // Every value goes in JSON-encoded, in the page's order of keys; nothing is quoted by hand.
    const QString object = u"{\"cfi\": "_s + json::literal(cfi) + u", \"speaker\": "_s + json::literal(speaker)
        + u", \"speed\": "_s + json::literal(speed) + u", \"isLoop\": "_s + json::literal(isLoop) + u", \"parens\": "_s
        + json::literal(parens) + u'}';
    return QLatin1String(function) + u'(' + object + u");"_s;
}

QCoro::Task<void> initTts(Container &container, QJsonValue message)
{
    QString cfi;
    // A message without a body, or without a "cfi" text, leaves the CFI empty; it is still stored
    // and the page is still asked.
    if (hasBody(message)) {
        const QJsonObject body = objectBody(message);
        cfi = textMember(body, u"cfi"_s).value_or(QString());
    }
    PagoraLog::debug(u"INIT TTS  "_s + cfi);
    container.read<TTSItemNotifier>().setCfi(cfi);
    const std::optional<TTSPlayerModel> settings = container.read<TTSPlayerNotifier>().load();
    const QString script = ttsOptionScript(kLoadTtsPlayerOption, cfi, settings);
    PagoraLog::debug(u"INIT TTS "_s + script + u' ');
    QCoro::Task<void> running = runInWindow(container, script);
    co_await std::move(running);
}

QCoro::Task<void> loadNextTts(Container &container)
{
    return askPage(container, kLoadTtsPlayerOption, "ask for the next tts : ");
}

QCoro::Task<void> loadPrevTts(Container &container)
{
    return askPage(container, kPrevLoadTtsPlayerOption, "ask for the prev tts : ");
}

void onTtsStatus(Container &container, TtsStatus status)
{
    // A QCoro task starts running when it is called, so the request for the next sentence is under
    // way before the listeners of `TtsStatusState` hear of the finish.
    if (status == TtsStatus::finish)
        runDetached(loadNextTts(container), u"loadNextTts"_s);
    container.read<TtsStatusState>().setValue(status);
}

} // namespace tindral::viewer
