/*
 * Turns each log call into one time-stamped line and routes it to the console, a daily file and
 * the crash reporter. log() is the common path behind debug(), info() and error(). The clock and
 * console sink live in replaceable slots, and the one clock drives line stamps, file names and the
 * cleanup limit alike. Failures inside the file and reporter paths are printed to the console
 * instead of logged, because logging them would lead back into the path that failed.
 */
#include "service/log/pagora_log.h"

#include "platform/app_paths.h"
#include "service/util/file_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <exception>

namespace tindral {
namespace {

constexpr qint64 kRetentionMillis = 259'200'000; // three days
constexpr auto kLogFolderName = "log";

// A function-local static is built on first use, so it is ready even when another static object
// logs during start-up. An empty function means the system clock.
PagoraLog::Clock &clockSlot()
{
    static PagoraLog::Clock clock;
    return clock;
}

PagoraLog::ConsoleSink &consoleSlot()
{
    static PagoraLog::ConsoleSink sink;
    return sink;
}

const char *levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return "DEBUG";
    case LogLevel::info: return "INFO";
    case LogLevel::error: return "ERROR";
    case LogLevel::fatal: return "FATAL";
    }
    // Reached only by a value outside the enum, since the switch covers each named level.
    return "INFO";
}

bool reachesConsole(LogOutput output) { return output == LogOutput::console || output == LogOutput::all; }
bool reachesFile(LogOutput output) { return output == LogOutput::file || output == LogOutput::all; }
bool reachesSentry(LogOutput output) { return output == LogOutput::sentry || output == LogOutput::all; }

} // namespace

void PagoraLog::setClock(Clock clock) { clockSlot() = std::move(clock); }
void PagoraLog::setConsoleSink(ConsoleSink sink) { consoleSlot() = std::move(sink); }

qint64 PagoraLog::nowMicros()
{
    if (clockSlot())
        return clockSlot()();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Splits the time because QDateTime stops at milliseconds. For 1234005 the parts are 1234 ms and 5
// µs, so the fraction reads .234 and then gains the padded 005, giving .234005.
QString PagoraLog::formatLocalTime(qint64 epochMicros)
{
    const qint64 millis = epochMicros / 1000;
    const int micros = int(epochMicros % 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

void PagoraLog::print(const QString &line)
{
    // An installed sink replaces stdout entirely and gets the line without a newline.
    if (consoleSlot()) {
        consoleSlot()(line);
        return;
    }
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line so that the output is not left in the buffer if the process dies.
    std::fflush(stdout);
}

// Debug entries reach no output at all: they may carry payloads we must not keep.
void PagoraLog::debug(const QString &message) { log(message, LogLevel::debug, {}, LogOutput::console); }
void PagoraLog::info(const QString &message) { log(message, LogLevel::info); }
void PagoraLog::error(const QString &message, const LogDetails &details) { log(message, LogLevel::error, details); }

void PagoraLog::log(const QString &message, LogLevel level, const LogDetails &details, LogOutput output)
{
    if (level == LogLevel::debug)
        return;
    // Built once, so console and file show the same time for the entry.
    const QString line
        = QStringLiteral("[%1] [%2] %3").arg(formatLocalTime(nowMicros()), QLatin1String(levelName(level)), message);
    if (reachesConsole(output)) {
        print(line);
        if (!details.error.isEmpty())
            print(QStringLiteral("Error: ") + details.error);
        if (!details.stackTrace.isEmpty())
            print(QStringLiteral("StackTrace: ") + details.stackTrace);
    }
    if (reachesFile(output)) {
        writeToFile(line);
        // Error and stack trace are separate records, each with its own time prefix from
        // appendLine().
        if (!details.error.isEmpty())
            writeToFile(QStringLiteral("Error: ") + details.error);
        if (!details.stackTrace.isEmpty())
            writeToFile(QStringLiteral("StackTrace: ") + details.stackTrace);
    }
    // Info entries stop here even with LogOutput::all. The reporter gets the bare message, not the
    // stamped line.
    if (reachesSentry(output) && (level == LogLevel::error || level == LogLevel::fatal))
        sendToCrashReporter(message, details);
}

void PagoraLog::sendToCrashReporter(const QString &message, const LogDetails &details)
{
    try {
        platform::CrashReporter *reporter = platform::crashReporter();
        if (!reporter)
            return;
        // Without an error text there is no exception to report, so the message itself becomes the
        // event.
        if (details.error.isEmpty()) {
            reporter->captureMessage(message);
            return;
        }
        // The lambda captures by reference, so it must run before this method returns. The
        // caller's withScope runs after log_message is set and can add to the scope.
        reporter->captureException(details.error, details.stackTrace, [&](platform::CrashScope &scope) {
            scope.setExtra(QStringLiteral("log_message"), message);
            if (details.withScope)
                details.withScope(scope);
        });
    } catch (const std::exception &e) {
        print(QStringLiteral("Failed to send to Sentry: ") + QString::fromUtf8(e.what()));
    }
}

// Stops the exceptions appendLine() throws, so a full disk or locked file costs a record and does
// not reach the code that logged.
void PagoraLog::writeToFile(const QString &text)
{
    try {
        appendLine(text);
    } catch (const std::exception &e) {
        print(QStringLiteral("Failed to write to log file: ") + QString::fromUtf8(e.what()));
    }
}

void PagoraLog::appendLine(const QString &text)
{
    // An empty path has already been reported by getLogFile(), so it is not treated as a second
    // failure.
    const QString path = getLogFile();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray record = (formatLocalTime(nowMicros()) + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
    // A short write counts as a failure too.
    if (file.write(record) != record.size())
        throw std::runtime_error(file.errorString().toStdString());
}

QString PagoraLog::logFolder()
{
    const QString support = platform::appSupportDir();
    if (support.isEmpty())
        return {};
    return QDir(support).filePath(QLatin1String(kLogFolderName));
}

QString PagoraLog::getLogFile()
{
    const QString folder = logFolder();
    QDir dir(folder);
    // The empty check comes first because QDir takes an empty path as the current directory. mkdir
    // creates one level only, so the support folder must already exist.
    if (folder.isEmpty() || (!dir.exists() && !QDir().mkdir(folder))) {
        print(QStringLiteral("Failed to get log file: cannot create the log folder ") + folder);
        return {};
    }
    return dir.filePath(QString::number(todayMillis()) + QStringLiteral(".txt"));
}

// Local midnight of the current day in epoch milliseconds. It names the daily file, so the first
// entry after midnight starts a new one.
qint64 PagoraLog::todayMillis()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMicros() / 1000);
    return QDateTime(now.date(), QTime(0, 0)).toMSecsSinceEpoch();
}

// With today at 1700000000000 the limit is 1699740800000.
qint64 PagoraLog::cleanupThreshold() { return todayMillis() - kRetentionMillis; }

void PagoraLog::cleanupLogFiles()
{
    const QString folder = logFolder();
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        print(QStringLiteral("Failed to cleanup log files: no such folder ") + folder);
        return;
    }
    const qint64 threshold = cleanupThreshold();
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        QString name = entry.fileName();
        if (!name.contains(QStringLiteral(".txt")))
            continue;
        name.remove(QStringLiteral(".txt"));
        bool ok = false;
        const qint64 number = name.toLongLong(&ok);
        // Names that are not plain numbers are left alone. The limit itself is deleted, so with
        // 24-hour days the files of today and the two days before remain.
        if (ok && number <= threshold)
            FileUtil::removeFile(entry.absoluteFilePath());
    }
}

} // namespace tindral
