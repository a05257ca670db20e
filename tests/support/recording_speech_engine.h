#pragma once

// A speech engine that only records what it was asked, for the read-aloud control's tests. The
// test reports the engine's statuses itself (report("start"), report("finish")…); a stop of a
// sentence still speaking or paused reports "cancel" before it returns, as the real engine does,
// and stops can be held until the test releases them.

#include "platform/speech_engine.h"

#include <QCoro/QCoroSignal>
#include <QList>
#include <QStringList>

namespace tindral::test {

class RecordingSpeechEngine final : public platform::SpeechEngine
{
    Q_OBJECT
public:
    QCoro::Task<void> speak(platform::SpeechRequest request) override
    {
        calls.append(QStringLiteral("speak"));
        spoken.append(request);
        co_return;
    }
    QCoro::Task<void> stop() override
    {
        calls.append(QStringLiteral("stop"));
        if (holdStops)
            co_await qCoro(this, &RecordingSpeechEngine::released);
        if (m_sounding) {
            m_sounding = false;
            Q_EMIT status(QStringLiteral("cancel"));
        }
        ++stopsEnded;
    }
    QCoro::Task<void> pause() override
    {
        calls.append(QStringLiteral("pause"));
        co_return;
    }
    QCoro::Task<void> resume() override
    {
        calls.append(QStringLiteral("resume"));
        co_return;
    }

    // A status word as the engine would send it.
    void report(const QString &word)
    {
        m_sounding
            = word == QStringLiteral("start") || word == QStringLiteral("continue") || word == QStringLiteral("pause");
        Q_EMIT status(word);
    }
    // Lets the held stops return.
    void release()
    {
        holdStops = false;
        Q_EMIT released();
    }

    QStringList calls;
    QList<platform::SpeechRequest> spoken;
    bool holdStops = false;
    int stopsEnded = 0;

Q_SIGNALS:
    void released();

private:
    bool m_sounding = false;
};

} // namespace tindral::test
