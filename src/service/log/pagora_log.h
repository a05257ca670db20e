#pragma once

#include "platform/crash_reporter.h"

#include <QString>

#include <functional>

namespace tindral {

// Written upper-case into every entry line.
enum class LogLevel { debug, info, error, fatal };
enum class LogOutput { console, file, sentry, all };

struct LogDetails
{
    QString error; // text form of the failure; empty when there is none
    QString stackTrace; // empty when there is none
    platform::ScopeCallback withScope;
};

// The one logging facade. Debug entries are discarded; info goes to the console and the daily
// file; error goes to the crash reporter too. Never throws to its caller.
class PagoraLog final
{
public:
    PagoraLog() = delete;

    // Debug entries are never kept; text that is costly to build (a whole reply) is built only
    // when this says they are.
    static constexpr bool keepsDebug = false;

    static void debug(const QString &message);
    static void info(const QString &message);
    static void error(const QString &message, const LogDetails &details = {});
    static void log(const QString &message, LogLevel level, const LogDetails &details = {},
                    LogOutput output = LogOutput::all);

    // Deletes daily files named at or before local midnight three days ago.
    static void cleanupLogFiles();

    [[nodiscard]] static QString logFolder();
    [[nodiscard]] static QString getLogFile();
    [[nodiscard]] static qint64 todayMillis();
    [[nodiscard]] static qint64 cleanupThreshold();
    // "yyyy-MM-ddTHH:mm:ss.mmm", plus three microsecond digits when they are not zero.
    [[nodiscard]] static QString formatLocalTime(qint64 epochMicros);

    // Test seams: the clock (epoch microseconds) and the console.
    using Clock = std::function<qint64()>;
    using ConsoleSink = std::function<void(const QString &)>;
    static void setClock(Clock clock);
    static void setConsoleSink(ConsoleSink sink);

private:
    static void writeToFile(const QString &text);
    static void appendLine(const QString &text);
    static void sendToCrashReporter(const QString &message, const LogDetails &details);
    static void print(const QString &line);
    static qint64 nowMicros();
};

} // namespace tindral
