#include "shell/startup/startup_sequence.h"

#include "service/log/pagora_log.h"

#include <exception>

namespace tindral::shell {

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
        co_await steps.startCrashReporter();
        steps.runApp();
        co_return true;
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Main app initialization error"), {.error = QString::fromUtf8(e.what())});
    } catch (...) {
        PagoraLog::error(QStringLiteral("Main app initialization error"), {.error = QStringLiteral("unknown error")});
    }
    co_return false;
}

} // namespace tindral::shell
