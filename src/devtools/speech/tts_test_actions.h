#pragma once

// The speech test: "Play TTS" asks the process's one speech engine (from the container) to speak
// a fixed Korean sentence. The engine is never made here: its backend keeps process-wide state,
// so a second handle would fight the viewer's.
//
// QML creates it as `TtsTestActions {}` and it takes the engine's container; C++ makes it with
// the container.

#include "devtools/common/test_actions.h"
#include "platform/speech_engine.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class TtsTestActions : public TestActions
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr auto kPlayButton = "Play TTS";

    explicit TtsTestActions(QObject *parent = nullptr);
    explicit TtsTestActions(Container &container, QObject *parent = nullptr);

    // What "Play TTS" asks the engine to say, and how.
    [[nodiscard]] static platform::SpeechRequest testRequest();

    // A tap: the handler runs on without anyone waiting for it.
    Q_INVOKABLE void playTts();
    // The handler, awaited: its debug lines.
    QCoro::Task<QStringList> onTapPlayTTS();
};

} // namespace tindral::devtools
