/*
 * Holds the process-wide reporter pointer, null until set, atomically for use across threads,
 * without owning it.
 */
#include "platform/crash_reporter.h"

#include <atomic>

namespace tindral::platform {
namespace {
std::atomic<CrashReporter *> g_reporter{nullptr};
}

CrashReporter *crashReporter() { return g_reporter.load(); }

void setCrashReporter(CrashReporter *reporter) { g_reporter.store(reporter); }

} // namespace tindral::platform
