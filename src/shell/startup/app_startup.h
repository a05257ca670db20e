#pragma once

#include "service/container/container.h"
#include "shell/startup/env_file.h"
#include "shell/startup/startup_sequence.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QGuiApplication;
class QQmlApplicationEngine;
class QQuickWindow;

namespace tindral::shell {

class MainWindowController;
class QuitSignals;
struct TitleBarStart;

// The real start-up: owns the application object, the state container and the view engine, and
// fills in each step with the piece that does it.
class AppStartup final : public StartupSteps
{
public:
    static constexpr auto kOrganizationName = "pagora";
    static constexpr auto kApplicationName = "tindral";
    static constexpr auto kMainView = "qrc:/qt/qml/Tindral/Shell/Main.qml";
    static constexpr auto kUiLanguage = "en_US";

    AppStartup(int &argc, char **argv, EnvFile env);
    ~AppStartup() override;

    // `initializeApp`, then the event loop. The process exit code.
    int run();
    // Only `initializeApp`; the caller runs the loop (tests).
    [[nodiscard]] QCoro::Task<bool> start();

    [[nodiscard]] Container &container() { return *m_container; }
    [[nodiscard]] QQmlApplicationEngine *engine() const { return m_engine.get(); }
    [[nodiscard]] QQuickWindow *mainWindow() const { return m_mainWindow; }

    // Puts a subsystem's implementations of the neighbour interfaces into the container; each
    // runs in `runApp`, in the order added, before the views load.
    void addRegistration(std::function<void(Container &)> registration)
    {
        m_registrations.push_back(std::move(registration));
    }

    // Test seam: the clock of the user-action id (epoch microseconds).
    void setClock(std::function<qint64()> nowMicros) { m_nowMicros = std::move(nowMicros); }

    void bindUiToolkit() override;
    void configureHttpClients() override;
    void initPreferences() override;
    void createUserActId() override;
    QCoro::Task<void> checkNetwork() override;
    void flavorInitialize() override;
    void initWindowManager() override;
    void routeUiErrors() override;
    void recordPackageInfo() override;
    void startCrashReporter() override;
    void runApp() override;
    QCoro::Task<void> applyRemoteSettings() override;

    // A process that only draws the title-bar view of a web-view window.
    static int runTitleBarView(int &argc, char **argv, const TitleBarStart &start);

private:
    int &m_argc;
    char **m_argv;
    EnvFile m_env;
    std::function<qint64()> m_nowMicros;
    // Destroyed in reverse: the views first, then the state, then the application object.
    std::unique_ptr<QGuiApplication> m_app;
    std::unique_ptr<Container> m_container;
    std::unique_ptr<MainWindowController> m_windowController;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<QuitSignals> m_quitSignals;
    QQuickWindow *m_mainWindow = nullptr;
    QStringList m_uiErrors;
    std::vector<std::function<void(Container &)>> m_registrations;
};

} // namespace tindral::shell
