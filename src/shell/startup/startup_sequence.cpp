/*
 * Runs the start-up steps one after another in one coroutine, then starts the remote settings in a
 * second one that is not awaited. Each has its own handlers, so settings that fail are logged
 * without turning a successful start into false.
 */
#include "shell/startup/startup_sequence.h"

#include "service/log/pagora_log.h"

#include <exception>

namespace tindral::shell {
namespace {

// Started and left running; `steps` is not touched after the first wait.
QCoro::Task<void> applyInBackground(StartupSteps &steps)
{
    try {
        // Called inside the try so that a throw before any task exists is caught too; the local
        // then owns the task during the wait.
        QCoro::Task<void> applying = steps.applyRemoteSettings();
        co_await applying;
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Remote settings not applied"), {.error = QString::fromUtf8(e.what())});
    } catch (...) {
        PagoraLog::error(QStringLiteral("Remote settings not applied"), {.error = QStringLiteral("unknown error")});
    }
}

} // namespace

QCoro::Task<bool> initializeApp(StartupSteps &steps)
{
    try {
        steps.bindUiToolkit();
        steps.configureHttpClients();
        steps.initPreferences();
        steps.createUserActId();
        co_await steps.checkNetwork();
        steps.flavorInitialize();
        steps.initWindowManager();
        steps.routeUiErrors();
        steps.recordPackageInfo();
        steps.startCrashReporter();
        steps.runApp();
        // A QCoro task runs at once up to its first suspension, and dropping the returned task
        // does not cancel it.
        applyInBackground(steps);
        co_return true;
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Main app initialization error"), {.error = QString::fromUtf8(e.what())});
    } catch (...) {
        PagoraLog::error(QStringLiteral("Main app initialization error"), {.error = QStringLiteral("unknown error")});
    }
    co_return false;
}

} // namespace tindral::shell
