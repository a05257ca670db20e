#pragma once

// Waits on real timers that end with their owner. A coroutine suspended on a plain timer whose
// holder is gone is never resumed, and its frame is never freed; these waits are ended (resumed
// at once) when the owner is destroyed, so the code after them must check that its holder lives.

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>

namespace tindral {

class OwnedDelays final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Ends every wait still running, from inside the destructor.
    ~OwnedDelays() override;

    [[nodiscard]] QCoro::Task<void> wait(std::chrono::milliseconds duration);
};

} // namespace tindral
