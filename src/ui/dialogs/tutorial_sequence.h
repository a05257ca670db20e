#pragma once

// The counters of the shelf tutorial: which picture, which guide step and which speech bubble
// show. The view draws from them; the two timed waits live here so that tests drive them with a
// manual clock.

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>

namespace tindral::ui {

class TutorialSequence final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(double imageTop READ imageTop NOTIFY changed)
    Q_PROPERTY(bool guideVisible READ guideVisible NOTIFY changed)
    Q_PROPERTY(int bubbleStep READ bubbleStep NOTIFY changed)
    Q_PROPERTY(bool guideShown READ guideShown NOTIFY changed)
    Q_PROPERTY(int bubble READ bubble NOTIFY changed)

public:
    // Waits the given time; tests pass a manual clock. None: a timer waits.
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds kGuideDelay{1000};
    static constexpr std::chrono::milliseconds kBubbleDelay{700};
    static constexpr double kSlidImageTop = -700;
    static constexpr int kLastStep = 2;

    explicit TutorialSequence(Delay delay = {}, QObject *parent = nullptr);
    ~TutorialSequence() override;

    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] double imageTop() const { return m_imageTop; }
    [[nodiscard]] bool guideVisible() const { return m_guideVisible; }
    [[nodiscard]] int bubbleStep() const { return m_bubbleStep; }
    // The highlight frame with its bubbles: on the shelf picture, before the menu step.
    [[nodiscard]] bool guideShown() const;
    // The bubble that shows: 1 to 3, or 0 for none.
    [[nodiscard]] int bubble() const;

    // "알아보기": slides the picture up, then shows the guide after a second. Only from the start
    // picture: a second click delivered before the view dropped the button does nothing.
    Q_INVOKABLE void start();
    // "다음": moves the guide on, then shows the next bubble after 700 ms. Only while the current
    // step's bubble shows, so that a double click cannot skip a bubble.
    Q_INVOKABLE void next();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> showGuideLater();
    QCoro::Task<void> showBubbleLater();

    Delay m_delay;
    int m_page = 0;
    int m_step = 0;
    double m_imageTop = 0;
    bool m_guideVisible = false;
    int m_bubbleStep = 0;
};

} // namespace tindral::ui
