/*
 * Carries out the steps of the application start; `start` hands this object to `initializeApp` as
 * the set of steps to run. The steps share the container: `initPreferences` puts in the preference
 * store that several later steps take out through `placed`, which throws when the piece is not
 * there yet. `routeUiErrors` makes the engine and `initWindowManager` the window controller, and
 * `runApp` dereferences both, so it has to come after them. `runTitleBarView` stands apart from
 * all this, with an application object, container and engine of its own on the stack.
 */
#include "shell/startup/app_startup.h"

#include "design/design_system.h"
#include "platform/crash_reporter.h"
#include "platform/reporting_client.h"
#include "service/http/flavor_config.h"
#include "service/http/network_state_notifier.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/session_preferences.h"
#include "shell/shell_context.h"
#include "shell/splash/splash_sequence.h"
#include "shell/startup/crash_reporter_setup.h"
#include "shell/startup/entry_arguments.h"
#include "shell/startup/remote_settings.h"
#include "shell/startup/user_act_id.h"
#include "shell/window/close_sequence.h"
#include "shell/window/key_util.h"
#include "shell/window/main_window_controller.h"
#include "shell/window/package_info.h"
#include "shell/window/quit_signals.h"
#include "storage/pref_helper.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <chrono>
#include <stdexcept>

namespace tindral::shell {
namespace {

// Microseconds since the epoch by the system clock: the default source for `createUserActId` until
// `setClock` replaces it.
qint64 systemMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Pieces put into the container by an earlier step.
template<class T>
T &placed(Container &container)
{
    // A missing piece means that the steps ran in the wrong order, so this throws instead of
    // giving back a reference to nothing.
    T *item = container.find<T>();
    if (!item)
        throw std::logic_error("start-up step out of order");
    return *item;
}

} // namespace

AppStartup::AppStartup(int &argc, char **argv, EnvFile env)
    : m_argc(argc)
    , m_argv(argv)
    , m_env(std::move(env))
    , m_nowMicros(&systemMicros)
    , m_container(std::make_unique<Container>())
{
    // The container gets its own copy; `m_env` stays filled because `startCrashReporter` and
    // `applyRemoteSettings` read it later.
    m_container->put(std::make_unique<EnvFile>(m_env));
    // The function itself is passed, not its result, so no install host has to be known while this
    // object is being constructed.
    m_container->put(std::make_unique<RemoteSettings>(RemoteSettings::httpFetch(&ServiceHosts::installHost)));
}

AppStartup::~AppStartup()
{
    // The container owns the reporter, so the global pointer to it is cleared before the container
    // frees it.
    platform::setCrashReporter(nullptr);
    // The signals go back to their former handling before the close path they lead to goes.
    m_quitSignals.reset();
    // The views use the container and the window controller was built on preferences that the
    // container owns, so both go before it. `m_app` is left to member destruction and outlives all
    // three.
    m_engine.reset();
    m_windowController.reset();
    m_container.reset();
}

QCoro::Task<bool> AppStartup::start() { co_return co_await initializeApp(*this); }

int AppStartup::run()
{
    // The lambda takes `self` as a parameter and captures nothing: parameters are copied into the
    // coroutine frame, while captures would go with the temporary lambda at the end of this
    // statement, possibly before the coroutine resumes.
    [](AppStartup *self) -> QCoro::Task<void> {
        const bool running = co_await self->start();
        // Not running: end the loop as soon as it starts (the failure is already logged).
        if (!running && QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }(this);
    // Without an application object there is no event loop to enter, and the lambda above had
    // nothing to queue an exit on, so the failure code is returned directly.
    if (!QCoreApplication::instance())
        return 1;
    return QCoreApplication::exec();
}

void AppStartup::bindUiToolkit()
{
    // Names first: every application-support path is resolved from them.
    QCoreApplication::setOrganizationName(QLatin1String(kOrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TINDRAL_VERSION));
    // An application object made by the caller, as a test may do, is kept; `m_app` then stays
    // empty and only the names and version are set.
    if (QCoreApplication::instance())
        return;
    // The web engine must be set up before the application object exists.
    QtWebEngineQuick::initialize();
    m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
}

void AppStartup::configureHttpClients()
{
    // This changes the default of the whole process: connections that bring no TLS configuration
    // of their own take it over, and fail when the peer's certificate does not verify.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration::setDefaultConfiguration(tls);
}

void AppStartup::initPreferences()
{
    auto &prefs = m_container->put(std::make_unique<storage::PrefHelper>());
    // Initialised before it is registered as `SessionPreferences`, so whoever asks for that
    // interface gets a store that is ready. Both entries lead to the same object.
    prefs.init();
    m_container->registerRef<SessionPreferences>(prefs);
}

// The `shell::` prefix picks the free function; the bare name would find this method.
void AppStartup::createUserActId() { shell::createUserActId(placed<storage::PrefHelper>(*m_container), m_nowMicros); }

QCoro::Task<void> AppStartup::checkNetwork()
{
    co_await NetworkUtil::checkNetwork(m_container->read<InternalNetwork>());
}

void AppStartup::flavorInitialize()
{
    ::tindral::flavorInitialize(m_container->read<FlavorConfig>(), m_container->read<InternalNetwork>(),
                                &placed<storage::PrefHelper>(*m_container));
}

void AppStartup::initWindowManager()
{
    m_windowController = std::make_unique<MainWindowController>(placed<storage::PrefHelper>(*m_container));
    // The container gets a reference only. `m_windowController` keeps the ownership, which is why
    // the destructor resets it separately.
    m_container->registerRef<MainWindowController>(*m_windowController);
}

void AppStartup::routeUiErrors()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The handler below takes the place of the standard error output. It logs each warning and
    // also keeps it in `m_uiErrors`, from which `runApp` builds its message when the main window
    // fails to load.
    m_engine->setOutputWarningsToStandardError(false);
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(), [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            m_uiErrors.append(warning.toString());
            PagoraLog::debug(warning.toString());
        }
    });
}

void AppStartup::recordPackageInfo()
{
    const PackageInfo info = PackageInfo::current();
    auto &prefs = placed<storage::PrefHelper>(*m_container);
    prefs.setAppVersion(info.version);
    prefs.setBuildNumber(info.buildNumber);
}

void AppStartup::startCrashReporter()
{
    const PackageInfo info = PackageInfo::current();
    std::optional<QString> hostSetName;
    // An empty flavor name becomes an absent value; passed on as it is, it would replace the
    // default environment with an empty one.
    if (const QString flavor = m_container->read<FlavorConfig>().name(); !flavor.isEmpty())
        hostSetName = flavor;
    const QString release
        = QLatin1String(kApplicationName) + QLatin1Char('@') + info.version + QLatin1Char('+') + info.buildNumber;
    const std::optional<CrashReporterSetup> setup = configureSentryOptions(m_env, hostSetName, release);
    if (!setup)
        return;
    std::unique_ptr<platform::ReportingClient> client = platform::ReportingClient::forDsn(
        setup->dsn, setup->options, QLatin1String(kApplicationName) + QLatin1Char('/') + info.version);
    if (!client) {
        PagoraLog::info(QStringLiteral("Crash reporting is off: SENTRY_DSN is not a reporter address"));
        return;
    }
    // The container takes ownership first, then the global pointer is set to the stored object. On
    // the early returns above nothing is put in, so `applyRemoteSettings` finds no client and
    // changes no rate.
    auto &reporter = m_container->put(std::move(client));
    platform::setCrashReporter(&reporter);
}

// Not a coroutine itself: the arguments are read during the call, and a missing piece throws
// straight to the caller rather than through the task.
QCoro::Task<void> AppStartup::applyRemoteSettings()
{
    // Everything it needs is handed over now: this object may be gone before the settings come.
    return applyListedSampleRate(placed<RemoteSettings>(*m_container), m_container->find<platform::ReportingClient>(),
                                 m_env, placed<storage::PrefHelper>(*m_container).getMemberSeq());
}

void AppStartup::runApp()
{
    // The network state follows the platform from here on; the router watches it.
    m_container->read<NetworkStateNotifier>();
    // The design services go in first, then the added registrations, and both before the load
    // below, because views may ask the container for them as soon as they are created.
    design::registerDesignServices(*m_container);
    for (const std::function<void(Container &)> &registration : m_registrations)
        registration(*m_container);
    design::installDesignSystem(*m_engine, *m_container);
    ShellContext &shell = ShellContext::attach(*m_engine, *m_container);
    shell.setBuildString(buildString(PackageInfo::current(), m_container->read<InternalNetwork>().isDevCheck()));

    // The quit key and the termination signals both call `requestClose` on this one object. It is
    // captured by reference, so it has to outlive both handlers.
    CloseSequence &close = m_container->read<CloseSequence>();
    m_container->read<KeyUtil>().setQuit([&close] { close.requestClose(); });

    m_engine->setUiLanguage(QLatin1String(kUiLanguage));
    m_engine->load(QUrl(QLatin1String(kMainView)));
    const QList<QObject *> roots = m_engine->rootObjects();
    // Loading does not throw by itself. No root object and a first root that is not a window both
    // end up as null here, and the start fails with the collected warnings.
    m_mainWindow = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_mainWindow)
        throw std::runtime_error("The main window did not load: " + m_uiErrors.join(QLatin1Char('\n')).toStdString());
    close.watch(m_mainWindow);
    m_windowController->attach(m_mainWindow);
    shell.setMainWindow(m_windowController.get());
    // From here on the termination signals close the window as its close button does.
    m_quitSignals = std::make_unique<QuitSignals>([&close] { close.requestClose(); });
    // The router shows the splash screen until this sequence sets the initialised flag.
    m_container->read<SplashSequence>().start();
}

int AppStartup::runTitleBarView(int &argc, char **argv, const TitleBarStart &start)
{
    QCoreApplication::setOrganizationName(QLatin1String(kOrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    // The order of these locals matters: they are destroyed in reverse, the engine with its views
    // first, then the container, then the application object.
    QGuiApplication app(argc, argv);
    // No preferences in this process: the theme follows the desktop's appearance.
    Container container;
    QQmlApplicationEngine engine;
    design::installDesignSystem(engine, container);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Initial properties are applied while the root object is created, so they must be set before
    // `load`.
    engine.setInitialProperties({{QStringLiteral("windowId"), start.windowId}, {QStringLiteral("extra"), start.extra}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tindral/Shell/TitleBarView.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QCoreApplication::exec();
}

} // namespace tindral::shell
