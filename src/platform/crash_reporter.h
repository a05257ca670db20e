#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace tindral::platform {

// What a capture may add to its report before it is sent.
class CrashScope
{
public:
    virtual ~CrashScope() = default;
    virtual void setExtra(const QString &key, const QVariant &value) = 0;
    virtual void setTag(const QString &key, const QString &value) = 0;
};

using ScopeCallback = std::function<void(CrashScope &)>;

// The crash and error reporter seen from the rest of the client. The shell installs the real
// one at start-up; without one, captures go nowhere (crash reporting disabled).
class CrashReporter
{
public:
    virtual ~CrashReporter() = default;
    virtual void captureMessage(const QString &message) = 0;
    virtual void captureException(const QString &error, const QString &stackTrace, const ScopeCallback &withScope) = 0;
};

[[nodiscard]] CrashReporter *crashReporter();
void setCrashReporter(CrashReporter *reporter);

} // namespace tindral::platform
