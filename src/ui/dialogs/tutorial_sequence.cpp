#include "ui/dialogs/tutorial_sequence.h"

#include "service/log/pagora_log.h"

#include <QCoroTimer>
#include <QPointer>

#include <exception>

namespace tindral::ui {

namespace {

QCoro::Task<void> timerDelay(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }

// Waits on a copy of the delay, which the sequence may not outlive; a failed wait is logged and
// answers false, since nobody awaits the step that waits.
QCoro::Task<bool> waited(TutorialSequence::Delay delay, std::chrono::milliseconds duration)
{
    try {
        QCoro::Task<void> wait = delay(duration);
        co_await std::move(wait);
        co_return true;
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Tutorial delay error: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

} // namespace

TutorialSequence::TutorialSequence(Delay delay, QObject *parent)
    : QObject(parent)
    , m_delay(delay ? std::move(delay) : Delay(timerDelay))
{
}

TutorialSequence::~TutorialSequence() = default;

bool TutorialSequence::guideShown() const { return m_page == 1 && m_step != kLastStep && m_guideVisible; }

int TutorialSequence::bubble() const
{
    if (m_step == kLastStep)
        return m_bubbleStep == kLastStep ? 3 : 0;
    if (!guideShown())
        return 0;
    if (m_step == 0 && m_bubbleStep == 0)
        return 1;
    return m_bubbleStep == 1 ? 2 : 0;
}

void TutorialSequence::start()
{
    if (m_page != 0)
        return;
    m_page = 1;
    m_imageTop = kSlidImageTop;
    Q_EMIT changed();
    showGuideLater(); // not awaited: it checks that this object is still there
}

void TutorialSequence::next()
{
    if (m_step >= kLastStep || bubble() != m_step + 1)
        return;
    ++m_step;
    Q_EMIT changed();
    showBubbleLater(); // not awaited, as above
}

QCoro::Task<void> TutorialSequence::showGuideLater()
{
    // The dialog may close during the wait and take this object with it.
    QPointer<TutorialSequence> self = this;
    QCoro::Task<bool> wait = waited(m_delay, kGuideDelay);
    const bool ended = co_await std::move(wait);
    if (!ended || !self)
        co_return;
    self->m_guideVisible = true;
    Q_EMIT self->changed();
}

QCoro::Task<void> TutorialSequence::showBubbleLater()
{
    QPointer<TutorialSequence> self = this;
    QCoro::Task<bool> wait = waited(m_delay, kBubbleDelay);
    const bool ended = co_await std::move(wait);
    if (!ended || !self)
        co_return;
    ++self->m_bubbleStep;
    Q_EMIT self->changed();
}

} // namespace tindral::ui
