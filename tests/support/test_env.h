#pragma once

// Shared test fixtures: a private application-support folder, a captured console and a
// recording crash reporter.

#include "platform/crash_reporter.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace tindral::test {

// Points the application-support folder at a fresh temporary folder for its lifetime.
class TempAppDir
{
public:
    TempAppDir();
    ~TempAppDir();
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Collects what PagoraLog prints while alive.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    [[nodiscard]] const QStringList &lines() const { return *m_lines; }
    [[nodiscard]] bool contains(const QString &text) const;

private:
    std::shared_ptr<QStringList> m_lines;
};

struct CrashEvent
{
    enum Kind { message, exception } kind;
    QString text; // the message, or the error's text form
    QString stackTrace;
    QVariantMap extras;
    QMap<QString, QString> tags;
};

// Installed as the process crash reporter while alive.
class RecordingCrashReporter final : public platform::CrashReporter
{
public:
    RecordingCrashReporter();
    ~RecordingCrashReporter() override;
    void captureMessage(const QString &message) override;
    void captureException(const QString &error, const QString &stackTrace,
                          const platform::ScopeCallback &withScope) override;

    QList<CrashEvent> events;
};

} // namespace tindral::test
