/*
 * Speaks one fixed request through the container's speech engine and turns a failure into a debug
 * line. A tap enters through playTts, which starts the onTapPlayTTS coroutine and lets its lines
 * go; a caller that wants the lines awaits onTapPlayTTS itself.
 */
#include "devtools/speech/tts_test_actions.h"

#include "design/design_system.h"
#include "devtools/common/debug_lines.h"
#include "service/util/detached.h"
#include "viewer/tts/tts_state.h"

#include <QQmlEngine>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::devtools {

TtsTestActions::TtsTestActions(QObject *parent)
    : TestActions("TtsTestActions", parent)
{
}

TtsTestActions::TtsTestActions(Container &container, QObject *parent)
    : TestActions("TtsTestActions", container, parent)
{
}

platform::SpeechRequest TtsTestActions::testRequest()
{
    platform::SpeechRequest request;
    request.speaker = u"Yujin"_s;
    request.text
        = u"안녕하세요! 이건 테스트에요. 잘되고 있나요? 제 목소리가 잘 들리시나요? 잘 들린다면 대답을 해주세요. 야호~"_s;
    request.speed = 1.0;
    request.volume = 1.0;
    request.pitch = 1.0;
    request.readBrackets = false;
    return request;
}

void TtsTestActions::playTts() { runDroppingLines(onTapPlayTTS(), QLatin1String(kPlayButton)); }

QCoro::Task<QStringList> TtsTestActions::onTapPlayTTS()
{
    DebugLines log;
    Container *container = m_container;
    // Without a container nothing is spoken and no line is added, so the result looks the same as
    // after a successful run.
    if (!container)
        co_return log.lines();
    try {
        platform::SpeechEngine &engine = container->read<platform::SpeechEngine>();
        QCoro::Task<void> speaking = engine.speak(testRequest());
        // Awaited inside the try, so a failure during the speech reaches the handlers below, just
        // like one from the container read.
        co_await std::move(speaking);
    } catch (const std::exception &failure) {
        log.add(u"error: "_s + QString::fromUtf8(failure.what()));
    } catch (...) {
        log.add(u"error: unknown failure"_s);
    }
    co_return log.lines();
}

} // namespace tindral::devtools
