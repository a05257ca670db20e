/*
 * Gives an engine's QML views access to the shell state kept in the container. attach() has to run
 * before the views load: it stores the context on the engine, where create() finds it when QML
 * asks for the singleton. The main window and build string are held here instead, and their
 * setters signal only real changes.
 */
#include "shell/shell_context.h"

#include "service/container/engine_attachment.h"
#include "shell/router/route_notifier.h"
#include "shell/state/splash_progress.h"
#include "shell/window/key_util.h"
#include "shell/window/main_window_controller.h"

namespace tindral::shell {
namespace {
constexpr auto kModuleImportPath = "qrc:/qt/qml";
}

ShellContext::ShellContext(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

ShellContext &ShellContext::attach(QQmlEngine &engine, Container &container)
{
    engine.addImportPath(QLatin1String(kModuleImportPath));
    auto *context = new ShellContext(container, &engine);
    // The engine is the parent and deletes the context; C++ ownership keeps the JavaScript garbage
    // collector from deleting it earlier.
    QJSEngine::setObjectOwnership(context, QJSEngine::CppOwnership);
    attachToEngine(engine, kEngineProperty, context);
    return *context;
}

ShellContext *ShellContext::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    auto *context = attachedToEngine<ShellContext>(qmlEngine, kEngineProperty);
    Q_ASSERT_X(context, "ShellContext", "attach the container before loading the shell's views");
    return context;
}

// These getters back CONSTANT properties without a change signal, so the container must keep
// handing out the same objects while views use them.
RouteNotifier *ShellContext::routes() { return &m_container.read<RouteNotifier>(); }
AppRouter *ShellContext::router() { return routes()->router(); }
AppUpdateStatusState *ShellContext::updateStatus() { return &m_container.read<AppUpdateStatusState>(); }
FileDownloadPercentState *ShellContext::downloadPercent() { return &m_container.read<FileDownloadPercentState>(); }
KeyUtil *ShellContext::keys() { return &m_container.read<KeyUtil>(); }

void ShellContext::setMainWindow(MainWindowController *controller)
{
    if (controller == m_mainWindow)
        return;
    m_mainWindow = controller;
    Q_EMIT mainWindowChanged();
}

void ShellContext::setBuildString(const QString &text)
{
    if (text == m_buildString)
        return;
    m_buildString = text;
    Q_EMIT buildStringChanged();
}

QUrl ShellContext::screenSource(const QString &screen) const
{
    // Without a registry the answer is an empty URL, the same as for an unregistered screen.
    ScreenRegistry *registry = m_container.find<ScreenRegistry>();
    return registry ? registry->source(screen) : QUrl();
}

} // namespace tindral::shell
