#include "platform/folder_opener.h"

#include <QCoroSignal>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace tindral::platform {
namespace {

// One signal for the three ways a run ends (finished, failed to start, timed out), so the
// coroutine waits on a signal of ours rather than on QTimer's private one.
class ProcessRun final : public QObject
{
    Q_OBJECT
public:
    explicit ProcessRun(std::chrono::milliseconds timeout)
    {
        connect(&process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            if (timedOut)
                end(QStringLiteral("the opener did not end in time"));
            else if (status != QProcess::NormalExit)
                end(QStringLiteral("the opener crashed"));
            else if (code != 0)
                end(QStringLiteral("the opener exited with code ") + QString::number(code));
            else
                end(std::nullopt);
        });
        connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end(QStringLiteral("the opener did not start: ") + process.errorString());
        });
        timer.setSingleShot(true);
        timer.setInterval(timeout);
        // Killed, it ends through `finished`, so the process is gone before the run is.
        connect(&timer, &QTimer::timeout, this, [this] {
            timedOut = true;
            process.kill();
        });
    }

    void end(std::optional<QString> outcome)
    {
        if (done)
            return;
        done = true;
        result = std::move(outcome);
        timer.stop();
        Q_EMIT ended();
    }

    QProcess process;
    QTimer timer;
    bool done = false;
    bool timedOut = false;
    std::optional<QString> result;

Q_SIGNALS:
    void ended();
};

} // namespace

DesktopFolderOpener::DesktopFolderOpener(QString program, std::chrono::milliseconds timeout)
    : m_program(std::move(program))
    , m_timeout(timeout)
{
}

QStringList DesktopFolderOpener::arguments(const QString &path) { return {path}; }

QCoro::Task<std::optional<QString>> DesktopFolderOpener::openFolder(QString path)
{
    // An absolute path starts with "/", so the opener can never take it for an option.
    if (!QDir::isAbsolutePath(path))
        co_return QStringLiteral("not an absolute folder path");
    auto run = std::make_unique<ProcessRun>(m_timeout);
    ProcessRun *watched = run.get();
    watched->timer.start();
    watched->process.start(m_program, arguments(path));
    if (!watched->done)
        co_await qCoro(watched, &ProcessRun::ended);
    co_return watched->result;
}

} // namespace tindral::platform

#include "folder_opener.moc"
