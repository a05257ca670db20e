#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace tindral {

// Cancellation of one running download. The item that owns the download holds it; the code that
// transfers or unpacks the file watches `cancelled` (or polls isCancelled from a worker) and stops.
// Cancelling twice has no further effect.
class CancelToken final : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }

    CancelToken() = default;

    void cancel(const QString &reason = {});
    [[nodiscard]] bool isCancelled() const { return m_cancelled.load(); }
    [[nodiscard]] QString reason() const { return m_reason; }

Q_SIGNALS:
    void cancelled(const QString &reason);

private:
    std::atomic<bool> m_cancelled{false};
    QString m_reason;
};

} // namespace tindral
