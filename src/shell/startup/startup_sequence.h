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
    // Starts the reporter without waiting on the network: what the remote settings change about
    // it comes with applyRemoteSettings.
    virtual void startCrashReporter() = 0;
    // The state container with the application root as its only child: the window, on the splash.
    virtual void runApp() = 0;
    // Fetches the remote settings and applies them when they arrive. Not awaited by the start-up:
    // a slow or silent install host never holds the window back.
    virtual QCoro::Task<void> applyRemoteSettings() = 0;
};

// `initializeApp`: runs every step in order, each awaited but the last, which is only started
// (and logs its own failure). The first step that throws is logged ("Main app initialization
// error") and nothing after it runs; the answer says whether the application runs.
[[nodiscard]] QCoro::Task<bool> initializeApp(StartupSteps &steps);

} // namespace tindral::shell
