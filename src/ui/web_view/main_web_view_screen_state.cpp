/*
 * Ties the one shared web view to a QML screen. Attaching connects the container's notifiers, and
 * appearing installs the key callback and page handler and places the view in the area. From then
 * on theme, address and full-screen signals meet in one rebuild step, which compares the theme
 * with the last one seen, queues a sync if needed and recomputes the back button. The sync is a
 * coroutine that may outlive the screen, so it works through guarded pointers.
 */
#include "ui/web_view/main_web_view_screen_state.h"

#include "design/design_system.h"
#include "design/theme/dark_mode_type.h"
#include "design/theme/system_appearance.h"
#include "design/theme/theme_mode_notifier.h"
#include "library/state/library_state.h"
#include "service/enums/gnb_tab.h"
#include "service/http/service_hosts.h"
#include "service/json/literal.h"
#include "service/log/pagora_log.h"
#include "service/rest/rest_client.h"
#include "service/util/detached.h"
#include "shell/state/app_flags.h"
#include "shell/window/key_util.h"
#include "ui/web_view/web_message_handler.h"
#include "ui/web_view/web_view_controller_state_notifier.h"
#include "ui/web_view/web_view_states.h"

#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tindral::ui::webview {
namespace {

// For the log only: "null" stands for a brightness not recorded yet, as on the first build.
QString brightnessText(const std::optional<bool> &dark)
{
    if (!dark)
        return u"null"_s;
    return *dark ? u"dark"_s : u"light"_s;
}

QString modeText(const std::optional<int> &mode)
{
    return mode ? design::dark_mode::storedText(design::DarkModeType(*mode)) : u"null"_s;
}

} // namespace

// The checks run from the cheapest refusal to the full-screen flag, and any match hides the
// button. With own library number 42, the host's /v4/library/42 hides it, while /v4/library/42/x
// or another member's number does not.
bool backButtonShown(const QString &url, const QString &webHost, const std::optional<qint64> &ownLibrarySeq,
                     bool fullScreen)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.isEmpty() || !parsed.isValid())
        return false;
    // Tab roots match by exact text, so the same address with something appended does not count as
    // a root here. The qualified call is needed because the parameter hides the function of the
    // same name.
    for (int tab = 0; tab < kGnbTabCount; ++tab) {
        if (url == tindral::url(GnbTab(tab), webHost))
            return false;
    }
    if (url.contains(webHost + u"/?"_s))
        return false;
    // Without a known library number this rule is skipped, so a library page then counts as an
    // ordinary page.
    if (ownLibrarySeq && url == webHost + u"/v4/library/"_s + QString::number(*ownLibrarySeq))
        return false;
    return !fullScreen;
}

MainWebviewScreenState::MainWebviewScreenState(QObject *parent)
    : QObject(parent)
{
}

// Attaches but does not appear: until the caller runs appear, rebuild returns at once and no theme
// sync starts from it.
MainWebviewScreenState::MainWebviewScreenState(Container &container, QObject *parent)
    : QObject(parent)
{
    attach(container);
}

MainWebviewScreenState::~MainWebviewScreenState()
{
    // The controller falls back to the handler attached before this one.
    m_handler.reset();
    if (m_controller && m_area)
        m_controller->release(m_area);
}

// A screen built with a container already has one and leaves here, so its creator decides when it
// appears. For a QML screen this runs after the initial bindings are set, so the area is normally
// known before appear shows the view.
void MainWebviewScreenState::componentComplete()
{
    if (m_container)
        return;
    Container *container = design::containerForEngine(qmlEngine(this));
    if (!container) {
        PagoraLog::error(u"MainWebviewScreenState: the engine has no container; the screen stays empty"_s);
        return;
    }
    attach(*container);
    appear();
}

void MainWebviewScreenState::attach(Container &container)
{
    // Set before the controller lookup, so the loading flag can still be read when no web view is
    // registered; appear then does nothing.
    m_container = &container;
    m_controller = container.find<WebViewControllerStateNotifier>();
    if (!m_controller) {
        PagoraLog::error(u"MainWebviewScreenState: no main web view is registered"_s);
        return;
    }
    const auto rebuildLater = [this] { rebuild(); };
    connect(&container.read<design::ThemeModeNotifier>(), &design::ThemeModeNotifier::changed, this, rebuildLater);
    // System brightness matters only while the client follows the system. With a fixed dark or
    // light theme the effective theme cannot change, so the signal is dropped.
    connect(&container.read<design::SystemAppearance>(), &design::SystemAppearance::changed, this, [this] {
        if (appTheme() != u"system")
            return;
        PagoraLog::debug(u"main webview screen didChangePlatformBrightness - system brightness changed"_s);
        rebuild();
    });
    connect(m_controller, &WebViewControllerStateNotifier::webUriChanged, this, rebuildLater);
    connect(&container.read<UrlState>(), &UrlState::changed, this, rebuildLater);
    connect(&container.read<shell::FullScreenState>(), &shell::FullScreenState::changed, this, rebuildLater);
    connect(&container.read<library::LibraryInfoStateNotifier>(), &library::LibraryInfoStateNotifier::changed, this,
            &MainWebviewScreenState::updateBackButton);
    connect(&container.read<LoadingProviderNotifier>(), &LoadingProviderNotifier::changed, this,
            &MainWebviewScreenState::loadingChanged);
    // Second half of a sync that came too early. The flag is cleared before the sync starts, so
    // one deferred request gives one run.
    connect(m_controller, &WebViewControllerStateNotifier::firstPageFinishedChanged, this, [this] {
        if (m_syncDue && m_controller && m_controller->firstPageFinished()) {
            m_syncDue = false;
            runDetached(syncTheme(), u"syncTheme"_s);
        }
    });
    // When the controller's view changes, it has to be placed in the area again. Before appear the
    // area is only remembered.
    connect(m_controller, &WebViewControllerStateNotifier::viewChanged, this, [this] {
        if (m_appeared && m_area)
            m_controller->showIn(m_area);
    });
}

void MainWebviewScreenState::appear()
{
    if (m_appeared || !m_container || !m_controller)
        return;
    m_appeared = true;
    // The key callback is held outside this object and may be called after it is gone; the guarded
    // pointer turns such a call into nothing.
    const QPointer<MainWebviewScreenState> self(this);
    m_container->read<shell::KeyUtil>().setCallback([self](const shell::HotKey &key) {
        if (self)
            self->onHotKey(key.key);
    });
    m_handler = std::make_unique<PageMessageHandler>(*m_container, *m_controller);
    m_controller->attachHandler(m_handler.get());
    if (m_area)
        m_controller->showIn(m_area);
    rebuild();
}

// The old area is released before the new one is stored, since afterwards nothing here would still
// know it. A null area only releases.
void MainWebviewScreenState::setArea(QQuickItem *area)
{
    if (area == m_area)
        return;
    if (m_controller && m_area)
        m_controller->release(m_area);
    m_area = area;
    if (m_appeared && m_controller && m_area)
        m_controller->showIn(m_area);
    Q_EMIT areaChanged();
}

bool MainWebviewScreenState::isLoading() const
{
    return m_container && m_container->read<LoadingProviderNotifier>().loading();
}

QString MainWebviewScreenState::appTheme() const
{
    return design::dark_mode::storedText(m_container->read<design::ThemeModeNotifier>().value());
}

bool MainWebviewScreenState::systemDark() const { return m_container->read<design::SystemAppearance>().isDark(); }

// Runs on every watched signal, address changes included, so it must tell a theme change from the
// rest. The back button is recomputed each time.
void MainWebviewScreenState::rebuild()
{
    if (!m_appeared)
        return;
    const int mode = int(m_container->read<design::ThemeModeNotifier>().value());
    const bool dark = systemDark();
    const bool firstBuild = !m_lastThemeMode.has_value();
    // Due on the first build, on a new mode, or on new brightness while the mode is system. System
    // with light turning dark is due; fixed dark with the same turn is not.
    const bool due = firstBuild || mode != *m_lastThemeMode
        || (design::DarkModeType(mode) == design::DarkModeType::system && m_lastSystemDark
            && dark != *m_lastSystemDark);
    if (due) {
        PagoraLog::debug(u"main webview screen theme changed: isFirstBuild=%1, mode=%2->%3, brightness=%4->%5"_s.arg(
            firstBuild ? u"true"_s : u"false"_s, modeText(m_lastThemeMode), modeText(mode),
            brightnessText(m_lastSystemDark), brightnessText(dark)));
        // After the frame: the page may be taking its new place right now.
        const QPointer<MainWebviewScreenState> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                runDetached(self->syncTheme(), u"syncTheme"_s);
        });
    }
    // Recorded at once and not when the timer fires, so a second signal for the same change finds
    // nothing new and queues no second sync.
    m_lastThemeMode = mode;
    m_lastSystemDark = dark;
    updateBackButton();
}

// Also connected directly to the library state, because the member's own library number may arrive
// after the page address. It signals only when the result differs.
void MainWebviewScreenState::updateBackButton()
{
    if (!m_container)
        return;
    const auto &library = m_container->read<library::LibraryInfoStateNotifier>().state();
    const bool shown = backButtonShown(
        m_container->read<UrlState>().value(), configuredHost(*m_container, hostkeys::webHost),
        library ? library->librarySeq : std::nullopt, m_container->read<shell::FullScreenState>().value());
    if (shown == m_backButtonShown)
        return;
    m_backButtonShown = shown;
    Q_EMIT backButtonChanged();
}

void MainWebviewScreenState::back()
{
    if (m_controller)
        runDetached(m_controller->runJavaScript(QLatin1String(PageMessageHandler::kHistoryBackScript)), u"back"_s);
}

bool MainWebviewScreenState::onHotKey(int key, quint32 nativeScanCode)
{
    // Either match is enough: a key Qt does not name as Escape still counts if its scan code is
    // 458793. The default scan code 0 leaves the decision to the key alone.
    if (key != Qt::Key_Escape && nativeScanCode != kEscapeUsage)
        return false;
    if (m_controller)
        runDetached(m_controller->runJavaScript(QLatin1String(kEscapeScript)), u"escape"_s);
    // The full-screen state is cleared whether or not the window is full screen, which lets the
    // back button return. The container must be attached by now.
    m_container->read<shell::FullScreenState>().setValue(false);
    QQuickWindow *window = m_area ? m_area->window() : nullptr;
    if (window && window->visibility() == QWindow::FullScreen)
        window->showNormal();
    return true;
}

// Compares the effective theme with the page's stored one and reloads only on a difference, so a
// page already in step is left alone.
QCoro::Task<void> MainWebviewScreenState::syncTheme()
{
    PagoraLog::debug(u"main webview screen _syncTheme"_s);
    if (!m_container || !m_controller)
        co_return;
    const QString app = appTheme();
    // Resolves system to a concrete value, for example system with a dark desktop gives dark,
    // because the page is given the effective theme.
    const QString system = app == u"system" ? (systemDark() ? u"dark"_s : u"light"_s) : app;
    if (!m_controller->firstPageFinished()) {
        // Runs once when the first page finishes, so the page never keeps the other theme.
        m_syncDue = true;
        co_return;
    }
    const QPointer<MainWebviewScreenState> self(this);
    const QPointer<WebViewControllerStateNotifier> controller(m_controller);
    try {
        PagoraLog::debug(u"main webview screen _syncTheme appTheme "_s + app);
        QCoro::Task<QVariant> reading = controller->evaluate(QLatin1String(kReadThemeScript));
        const QVariant stored = co_await reading;
        // Either object may have been destroyed while the page answered, so both are checked
        // before going on.
        if (!self || !controller)
            co_return;
        // Quotes are stripped so that a value stored as "dark" with its quotes equals plain dark.
        // A page with no stored theme yields the word null, which matches neither dark nor light
        // and so leads to a write.
        const QString web = stored.isNull() ? u"null"_s : stored.toString().remove(u'"');
        PagoraLog::debug(u"appTheme "_s + app + u" webTheme "_s + web + u" systemTheme "_s + system);
        const QString wanted = app == u"system" ? system : app;
        if (wanted == web)
            co_return;
        QCoro::Task<void> writing
            = controller->runJavaScript(u"localStorage.setItem(\"theme\",  "_s + json::literal(wanted) + u")"_s);
        co_await writing;
        // Only the controller is checked here, because nothing after this point touches the
        // screen.
        if (!controller)
            co_return;
        // The reload comes after the write has been awaited, so the page starts again with the new
        // value in its storage.
        runDetached(controller->reload(), u"reload"_s);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"theme sync error e "_s + QString::fromUtf8(e.what()) + u" t "_s);
    }
}

} // namespace tindral::ui::webview
