#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace tindral::platform {

// One timed operation of a performance trace. A span that was not sampled records nothing:
// every call on it is accepted and ignored, so callers never branch on sampling.
class TraceSpan
{
public:
    virtual ~TraceSpan() = default;
    virtual void setData(const QString &key, const QVariant &value) = 0;
    [[nodiscard]] virtual std::shared_ptr<TraceSpan> startChild(const QString &operation, const QString &description)
        = 0;
    // Finishing twice is harmless; a finished transaction is delivered with its finished children.
    virtual void finish() = 0;
    [[nodiscard]] virtual bool isSampled() const = 0;
};

// Starts performance transactions (the root spans of a trace).
class Tracer
{
public:
    virtual ~Tracer() = default;
    [[nodiscard]] virtual std::shared_ptr<TraceSpan> startTransaction(const QString &name, const QString &operation)
        = 0;
};

} // namespace tindral::platform
