/*
 * Swaps process-wide hooks for the lifetime of a test object: constructors install the folder
 * override, console sink or crash reporter, and destructors reset them to empty or null. The
 * earlier hook is not saved, so two live objects of one kind do not nest: the first one destroyed
 * removes the hook for both.
 */
#include "support/test_env.h"

#include "platform/app_paths.h"
#include "service/log/pagora_log.h"

namespace tindral::test {

TempAppDir::TempAppDir() { platform::setAppSupportDirOverride(m_dir.path()); }

// The body runs before m_dir is destroyed, so the override is gone before the folder is deleted.
TempAppDir::~TempAppDir() { platform::setAppSupportDirOverride({}); }

ConsoleCapture::ConsoleCapture()
    : m_lines(std::make_shared<QStringList>())
{
    PagoraLog::setConsoleSink([lines = m_lines](const QString &line) { lines->append(line); });
}

ConsoleCapture::~ConsoleCapture() { PagoraLog::setConsoleSink({}); }

bool ConsoleCapture::contains(const QString &text) const
{
    for (const QString &line : *m_lines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

namespace {
class RecordingScope final : public platform::CrashScope
{
public:
    explicit RecordingScope(CrashEvent &event)
        : m_event(event)
    {
    }
    void setExtra(const QString &key, const QVariant &value) override { m_event.extras.insert(key, value); }
    void setTag(const QString &key, const QString &value) override { m_event.tags.insert(key, value); }

private:
    CrashEvent &m_event;
};
} // namespace

RecordingCrashReporter::RecordingCrashReporter() { platform::setCrashReporter(this); }

RecordingCrashReporter::~RecordingCrashReporter() { platform::setCrashReporter(nullptr); }

void RecordingCrashReporter::captureMessage(const QString &message)
{
    events.append({CrashEvent::message, message, {}, {}, {}});
}

void RecordingCrashReporter::captureException(const QString &error, const QString &stackTrace,
                                              const platform::ScopeCallback &withScope)
{
    // The scope writes into this local event, so the callback must run before the append copies
    // it.
    CrashEvent event{CrashEvent::exception, error, stackTrace, {}, {}};
    RecordingScope scope(event);
    if (withScope)
        withScope(scope);
    events.append(event);
}

} // namespace tindral::test
