#pragma once

// The reader page's read-aloud messages for one viewer window: sentence requests, pause, resume,
// stop and option changes. Bursts are serialised by two 300 ms debouncers, one for the start of
// speech and one for resume requests; while a resume request waits, sentence requests and starts
// are ignored. The window's listener owns one and hands it the messages by name.

#include "service/container/container.h"
#include "service/models/viewer/tts_models.h"
#include "viewer/util/debouncer.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace tindral::viewer {

class ViewerTtsHandlers final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounceInterval{300};

    // `updateLogPosition` takes the reading-log position from a body.
    ViewerTtsHandlers(Container &container, std::function<void(const QJsonObject &)> updateLogPosition);
    ~ViewerTtsHandlers() override;

    void loadTtsText(const QJsonValue &body);
    void pauseTtsText(const QJsonValue &body);
    void resumeTtsText(const QJsonValue &body);
    void stopTtsText(const QJsonValue &body, bool isTracking = true);
    void updateSetting(const QJsonValue &body);

    // Cancels both debouncers; later messages do nothing.
    void dispose();

    [[nodiscard]] bool isResume() const { return m_isResume; }
    // Whether a debounced start or resume is still waiting.
    [[nodiscard]] bool hasPendingStart() const { return m_ttsDebouncer && m_ttsDebouncer->isPending(); }
    [[nodiscard]] bool hasPendingResume() const { return m_resumeDebouncer && m_resumeDebouncer->isPending(); }

    // Whether a sentence has something to say: an ASCII letter or digit, or a Hangul syllable.
    [[nodiscard]] static bool hasSpeakableCharacter(const QString &text);

private:
    // A resume request as the debouncer holds it. Each request is a new value: the same sentence
    // resumed twice in a row must still be delivered twice.
    struct ResumeRequest
    {
        quint64 sequence = 0;
        QString name;
        QJsonValue body;
        friend bool operator==(const ResumeRequest &, const ResumeRequest &) = default;
    };

    static QCoro::Task<void> requestSentence(QPointer<ViewerTtsHandlers> self, BookTTSItemModel item, bool isPrev);
    static QCoro::Task<void> loadThenClearInit(QPointer<ViewerTtsHandlers> self, BookTTSItemModel item, bool isPrev);
    static QCoro::Task<void> startPlay(Container *container);
    static QCoro::Task<void> stopThenTrack(Container *container, bool isTracking);
    static QCoro::Task<void> runResume(QPointer<ViewerTtsHandlers> self, ResumeRequest request);
    void onStartDebounced();
    void onResumeDebounced(const ResumeRequest &request);
    void addStartRequest();
    [[nodiscard]] static BookTTSItemModel sentenceOf(const QJsonObject &body);

    Container &m_container;
    std::function<void(const QJsonObject &)> m_updateLogPosition;
    std::unique_ptr<Debouncer<QString>> m_ttsDebouncer;
    std::unique_ptr<Debouncer<ResumeRequest>> m_resumeDebouncer;
    quint64 m_resumeSequence = 0;
    bool m_isResume = false;
    bool m_disposed = false;
};

} // namespace tindral::viewer
