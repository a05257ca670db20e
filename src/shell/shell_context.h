#pragma once

#include "service/container/container.h"
#include "shell/router/route_notifier.h"
#include "shell/state/splash_progress.h"
#include "shell/window/key_util.h"
#include "shell/window/main_window_controller.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tindral::shell {

// Where the router finds each screen's view. Subsystems register their screens at start-up; a
// screen nobody registered shows a placeholder naming its route.
class ScreenRegistry final
{
public:
    void registerScreen(const QString &screen, const QUrl &source) { m_sources.insert(screen, source); }
    [[nodiscard]] QUrl source(const QString &screen) const { return m_sources.value(screen); }

private:
    QHash<QString, QUrl> m_sources;
};

// The shell's state as the QML views see it (the singleton `Shell` of the module Tindral.Shell).
// One per engine, owned by the engine; the container it reads is handed over with `attach`.
class ShellContext final : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON
    Q_PROPERTY(tindral::shell::RouteNotifier *routes READ routes CONSTANT)
    Q_PROPERTY(tindral::shell::AppRouter *router READ router CONSTANT)
    Q_PROPERTY(tindral::shell::AppUpdateStatusState *updateStatus READ updateStatus CONSTANT)
    Q_PROPERTY(tindral::shell::FileDownloadPercentState *downloadPercent READ downloadPercent CONSTANT)
    Q_PROPERTY(tindral::shell::KeyUtil *keys READ keys CONSTANT)
    Q_PROPERTY(tindral::shell::MainWindowController *mainWindow READ mainWindow NOTIFY mainWindowChanged)
    Q_PROPERTY(QString buildString READ buildString NOTIFY buildStringChanged)
public:
    static constexpr auto kEngineProperty = "tindralShellContext";

    ShellContext(Container &container, QObject *parent = nullptr);

    // Makes `Shell` in this engine read from the container, and adds the module's import path.
    static ShellContext &attach(QQmlEngine &engine, Container &container);
    static ShellContext *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] RouteNotifier *routes();
    [[nodiscard]] AppRouter *router();
    [[nodiscard]] AppUpdateStatusState *updateStatus();
    [[nodiscard]] FileDownloadPercentState *downloadPercent();
    [[nodiscard]] KeyUtil *keys();
    [[nodiscard]] MainWindowController *mainWindow() const { return m_mainWindow; }
    void setMainWindow(MainWindowController *controller);
    [[nodiscard]] QString buildString() const { return m_buildString; }
    void setBuildString(const QString &text);

    // The view of a screen, or an empty URL for the placeholder.
    Q_INVOKABLE QUrl screenSource(const QString &screen) const;

Q_SIGNALS:
    void mainWindowChanged();
    void buildStringChanged();

private:
    Container &m_container;
    MainWindowController *m_mainWindow = nullptr;
    QString m_buildString;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::ScreenRegistry> : DefaultProvider<shell::ScreenRegistry>
{
};
} // namespace tindral
