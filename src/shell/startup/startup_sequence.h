#pragma once

#include <QCoro/QCoroTask>

namespace tindral::shell {

// The steps of the process start, in the order `initializeApp` runs them.
class StartupSteps
{
public:
    virtual ~StartupSteps() = default;
    virtual void bindUiToolkit() = 0;
    virtual void configureHttpClients() = 0;
    virtual void initPreferences() = 0;
    virtual void createUserActId() = 0;
    virtual QCoro::Task<void> checkNetwork() = 0;
    virtual void flavorInitialize() = 0;
    // Reads the window options and asks for them to be applied once the window can be shown;
    // does not wait for the window.
    virtual void initWindowManager() = 0;
    virtual void routeUiErrors() = 0;
    virtual void recordPackageInfo() = 0;
    virtual QCoro::Task<void> startCrashReporter() = 0;
    // The state container with the application root as its only child.
    virtual void runApp() = 0;
};

// `initializeApp`: runs every step in order, each awaited. The first step that throws is logged
// ("Main app initialization error") and nothing after it runs; the answer says whether the
// application runs.
[[nodiscard]] QCoro::Task<bool> initializeApp(StartupSteps &steps);

} // namespace tindral::shell
