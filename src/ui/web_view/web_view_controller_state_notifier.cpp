/*
 * Runs the application's main web view and turns its events into results that coroutines can
 * await. initialize builds profile, scripts, channel and view once, and screens then borrow the
 * view through showIn and release. openPage goes through load, which retries loadOnce; loadOnce
 * waits on a PendingLoad that onLoadingChanged ends, and runScript waits in the same way on a
 * PendingScript found by its ticket. View events arrive through WebViewEvents and page messages
 * through ChannelBridge; a message must pass the size and origin checks before the last attached
 * handler gets it. On destruction the waiters end first, then the view goes, then the profile.
 */
#include "ui/web_view/web_view_controller_state_notifier.h"

#include "platform/app_paths.h"
#include "service/http/flavor_config.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/models/server/web_message_models.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/session_preferences.h"
#include "service/neighbours/url_launcher.h"
#include "service/util/detached.h"
#include "shell/router/route_notifier.h"
#include "shell/state/main_rail_state.h"
#include "ui/web_view/page_scripts.h"
#include "ui/web_view/save_file_chooser.h"
#include "ui/web_view/web_message_handler.h"
#include "ui/web_view/web_url_rules.h"
#include "ui/web_view/web_view_events.h"
#include "ui/web_view/web_view_settings.h"
#include "ui/web_view/web_view_states.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlWebChannel>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QtWebEngineQuick/qquickwebengineprofile.h>

#include <stdexcept>

namespace tindral::ui::webview {
namespace {

constexpr auto kProfileName = "main";
// Both folders lie under webCacheDir; under another name the profile would start with an empty
// store.
constexpr auto kStorageFolder = "storage";
constexpr auto kCacheFolder = "cache";
constexpr auto kWebChannelLibrary = ":/qtwebchannel/qwebchannel.js";
constexpr auto kFontScriptName = "tindral-fonts";
// replacePageScript finds the installed script by this name, so it must differ from the names of
// the other two.
constexpr auto kPageScriptName = "tindral-channel";
constexpr auto kBridgeScriptName = "tindral-bridge";

// The default for m_options.delay, through which load pauses between its tries.
QCoro::Task<void> timerDelay(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }

QQuickWindow *applicationMainWindow()
{
    // The main window is the one top-level window its QML engine loaded as the root.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // A window without a QML engine is passed over, because initialize needs that engine to
        // create the view.
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && qmlEngine(quick))
            return quick;
    }
    return nullptr;
}

QWebEngineScript documentScript(const char *name, const QString &source, quint32 world)
{
    QWebEngineScript script;
    script.setName(QLatin1String(name));
    script.setSourceCode(source);
    // Runs before the page's own code, so whatever the script defines is there when that code
    // first asks for it.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    // Only the main frame gets the script; embedded frames do not.
    script.setRunsOnSubFrames(false);
    return script;
}

QObject *scriptCollection(QQuickWebEngineProfile *profile)
{
    // The collection is handled as a plain QObject and called by method name, so its own type is
    // not needed here.
    return profile->property("userScripts").value<QObject *>();
}

void insertScript(QQuickWebEngineProfile *profile, const QWebEngineScript &script)
{
    // invokeMethod reports a method it cannot call only through its return value; the throw makes
    // initialize fail instead of going on without the script.
    if (!QMetaObject::invokeMethod(scriptCollection(profile), "insert", Q_ARG(QWebEngineScript, script)))
        throw std::runtime_error("the web view's user scripts cannot be set");
}

QString webChannelLibrary()
{
    // Read from the Qt resources built into the program. A missing library throws before the
    // bridge script that needs it is inserted.
    QFile file(QString::fromLatin1(kWebChannelLibrary));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the web channel library is missing");
    return QString::fromUtf8(file.readAll());
}

} // namespace

// One page load the controller waits for: ends with the view's next final loading event.
class WebViewControllerStateNotifier::PendingLoad final : public QObject
{
    Q_OBJECT
public:
    void end(LoadOutcome result, const QString &text = {})
    {
        // The first end wins: a loading event that arrives after the time-out, or after a newer
        // load took over, changes nothing.
        if (ended)
            return;
        // The result is stored before the signal goes out, because the waiter reads these fields
        // as soon as it resumes.
        ended = true;
        outcome = result;
        error = text;
        Q_EMIT finished();
    }
    // The view reports its loading state rather than each navigation: the end of the load that
    // was running when this one was asked for may still arrive. An event belongs to this load when
    // it names the address asked for, or once the view has said it started that address (after
    // which redirects may change the address).
    [[nodiscard]] bool owns(const QUrl &url) const { return started || sameAddress(url, requested); }

    static bool sameAddress(QUrl a, QUrl b)
    {
        for (QUrl *url : {&a, &b}) {
            if (url->path().isEmpty())
                url->setPath(QStringLiteral("/"));
            url->setFragment(QString());
        }
        return a == b;
    }

    bool ended = false;
    // Set by onLoadingChanged; from then on owns accepts whatever address the view reports.
    bool started = false;
    LoadOutcome outcome = LoadOutcome::failed;
    QString error;
    QUrl requested;
Q_SIGNALS:
    void finished();
};

// One script run that runScript waits for. Its ticket goes out with the script and comes back with
// the result, which is how onScriptFinished finds the right waiter.
class WebViewControllerStateNotifier::PendingScript final : public QObject
{
    Q_OBJECT
public:
    explicit PendingScript(int ticket)
        : ticket(ticket)
    {
    }
    void end(const QVariant &value)
    {
        result = value;
        Q_EMIT finished();
    }
    const int ticket;
    // Stays an invalid QVariant when the wait times out, and runScript returns it like that.
    QVariant result;
Q_SIGNALS:
    void finished();
};

WebViewControllerStateNotifier::WebViewControllerStateNotifier(Container &container, Options options)
    : m_container(container)
    , m_options(std::move(options))
    , m_urlState(container.read<UrlState>())
    , m_loading(container.read<LoadingProviderNotifier>())
    , m_events(new WebViewEvents(*this, this))
    , m_bridge(new ChannelBridge(*this, this))
{
    if (!m_options.delay)
        m_options.delay = &timerDelay;
    if (!m_options.hostWindow)
        m_options.hostWindow = &applicationMainWindow;
    // The web host is the first page unless setWebUri or openPage replaces it before initialize
    // opens m_webUri.
    m_webUri = webHost();
    // The page script is built with the proxy address, so a change needs a new script. Before a
    // profile exists there is nothing to replace, and installScripts reads the current value
    // later.
    connect(&container.read<ProxyServerState>(), &ProxyServerState::changed, this, [this] {
        if (m_profile)
            replacePageScript();
    });
}

WebViewControllerStateNotifier::~WebViewControllerStateNotifier()
{
    PagoraLog::debug(QStringLiteral("webview controller dispose"));
    // The pointers are weak: a handler that went with its screen reads as null and is skipped.
    for (const QPointer<WebMessageHandler> &handler : m_handlers) {
        if (handler)
            handler->clearProcessing();
    }
    // A page load still awaited ends here, with its waiter: its resumption is queued on the load,
    // and no event loop would run it once the controller is gone. openPage sees it superseded.
    if (PendingLoad *pending = m_pendingLoad.data()) {
        pending->end(LoadOutcome::superseded);
        // Delivers the queued resumption now, so the waiting coroutine runs on while the
        // controller's members still exist.
        QCoreApplication::sendPostedEvents(pending, QEvent::MetaCall);
    }
    // So do the scripts still awaited, with no result.
    const QList<QPointer<PendingScript>> scripts = m_pendingScripts;
    // Walks a copy, because a resumed waiter may start another script and so change
    // m_pendingScripts.
    for (const QPointer<PendingScript> &pending : scripts) {
        if (PendingScript *script = pending.data()) {
            script->end(QVariant());
            QCoreApplication::sendPostedEvents(script, QEvent::MetaCall);
        }
    }
    // The page goes before its profile: a profile deleted under a live page takes the process down.
    delete m_view.data();
    delete m_profile;
}

QString WebViewControllerStateNotifier::webHost() const
{
    // Without a configured host this is empty; an empty host has no origin, so no page passes
    // isOnWebHost against it.
    return m_container.read<FlavorConfig>().variable(hostkeys::webHost).value_or(QString());
}

bool WebViewControllerStateNotifier::isOnServicePage(const QUrl &url) const
{
    // Pages of the production web host count as well, also when another web host is configured.
    return isOnWebHost(url, webHost()) || isOnWebHost(url, productionWebHost());
}

bool WebViewControllerStateNotifier::inspectable() const
{
    // When no InternalNetwork is found, the answer is no.
    auto *network = m_container.find<InternalNetwork>();
    return network && network->isDevCheck();
}

QQuickItem *WebViewControllerStateNotifier::view() const { return m_view.data(); }

void WebViewControllerStateNotifier::showIn(QQuickItem *area)
{
    if (!m_view || !area)
        return;
    QObject::disconnect(m_areaSize);
    m_view->setParentItem(area);
    m_view->setPosition(QPointF(0, 0));
    m_view->setSize(area->size());
    m_area = area;
    // m_view is the context object, so the connection ends with the view. The lambda reads m_area,
    // the area that holds the view at that moment, and copies both dimensions.
    m_areaSize = connect(area, &QQuickItem::widthChanged, m_view, [this] {
        if (m_view && m_area)
            m_view->setSize(m_area->size());
    });
    m_areaHeight = connect(area, &QQuickItem::heightChanged, m_view, [this] {
        if (m_view && m_area)
            m_view->setSize(m_area->size());
    });
    m_view->setVisible(true);
}

void WebViewControllerStateNotifier::release(QQuickItem *area)
{
    // A newer screen may have taken the view already; only the one that holds it (or one whose
    // area is already gone) gives it back.
    if (!m_view || (m_area && m_area != area))
        return;
    QObject::disconnect(m_areaSize);
    QObject::disconnect(m_areaHeight);
    m_area = nullptr;
    // Hidden, not destroyed: the page is still there for the next showIn.
    m_view->setVisible(false);
    // The host window may itself be going (the application's teardown): then the view goes with it.
    m_view->setParentItem(m_host ? m_host->contentItem() : nullptr);
}

// Without a view this is an empty address, which isOnServicePage refuses.
QUrl WebViewControllerStateNotifier::currentUrl() const { return m_view ? m_view->property("url").toUrl() : QUrl(); }

void WebViewControllerStateNotifier::setWebUri(const QString &url)
{
    // An unchanged address sends no signal.
    if (url == m_webUri)
        return;
    m_webUri = url;
    Q_EMIT webUriChanged();
}

void WebViewControllerStateNotifier::resetWebUri() { setWebUri(webHost()); }

void WebViewControllerStateNotifier::attachHandler(WebMessageHandler *handler)
{
    m_handlers.removeAll(nullptr);
    // Attaching a handler again moves it to the end, where onChannelMessage looks for the
    // receiver: with A and B attached, attaching A once more gives B, A.
    m_handlers.removeAll(QPointer<WebMessageHandler>(handler));
    m_handlers.append(handler);
}

void WebViewControllerStateNotifier::ensureProfile()
{
    // Both initialize and setCookie come here, so a cookie can be set before the view exists and
    // the view then uses the same profile.
    if (m_profile)
        return;
    const QString folder = platform::webCacheDir();
    // Prepared before the profile is pointed at it, since storage and cache are both subfolders of
    // this one.
    platform::ensureOwnerOnlyDir(folder);
    m_profile = new QQuickWebEngineProfile();
    m_profile->setStorageName(QLatin1String(kProfileName));
    // A profile made in code starts off the record, and a storage name alone does not change that.
    m_profile->setOffTheRecord(false);
    m_profile->setPersistentStoragePath(folder + QLatin1Char('/') + QLatin1String(kStorageFolder));
    m_profile->setCachePath(folder + QLatin1Char('/') + QLatin1String(kCacheFolder));
    // An application that never set its version falls back to the build's TINDRAL_VERSION, so the
    // user agent is not built from an empty text.
    const QString version = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(TINDRAL_VERSION)
                                                                             : QCoreApplication::applicationVersion();
    m_profile->setHttpUserAgent(userAgent(version));
}

void WebViewControllerStateNotifier::installScripts()
{
    insertScript(m_profile,
                 documentScript(kFontScriptName, scripts::fontScript(fontHost()), QWebEngineScript::MainWorld));
    // The page's own code cannot reach objects in this world. It has to be the world that
    // initialize passes as webChannelWorld, since the channel's transport is offered only there.
    insertScript(m_profile,
                 documentScript(kBridgeScriptName, scripts::bridgeScript(webChannelLibrary()),
                                QWebEngineScript::ApplicationWorld));
    replacePageScript();
}

void WebViewControllerStateNotifier::replacePageScript()
{
    QObject *collection = scriptCollection(m_profile);
    QList<QWebEngineScript> previous;
    // The previous script is looked up by name and removed first; otherwise the old and the new
    // one would both run in each new document.
    QMetaObject::invokeMethod(collection, "find", Q_RETURN_ARG(QList<QWebEngineScript>, previous),
                              Q_ARG(QString, QLatin1String(kPageScriptName)));
    for (const QWebEngineScript &script : previous) {
        bool removed = false;
        QMetaObject::invokeMethod(collection, "remove", Q_RETURN_ARG(bool, removed), Q_ARG(QWebEngineScript, script));
    }
    const std::optional<QString> proxy = m_container.read<ProxyServerState>().value();
    // An empty proxy address counts as no proxy.
    const std::optional<QString> server = proxy && !proxy->isEmpty() ? proxy : std::nullopt;
    // Takes effect with the next document; a page already shown keeps the script it was created
    // with.
    insertScript(m_profile,
                 documentScript(kPageScriptName, scripts::pageChannelScript(server), QWebEngineScript::MainWorld));
}

QCoro::Task<void> WebViewControllerStateNotifier::initialize()
{
    // Does nothing once the view exists. After a failed try m_view is still null, so initialize
    // can be called again.
    if (m_view)
        co_return;
    QQuickWindow *window = m_options.hostWindow();
    QQmlEngine *engine = window ? qmlEngine(window) : nullptr;
    if (!engine)
        throw std::runtime_error("the main web view has no window to live in");

    // Comes first, because the scripts are inserted into the profile and the view is created with
    // it.
    ensureProfile();
    if (!m_channel) {
        // Once, also when a first try failed further on.
        installScripts();
        m_channel = new QQmlWebChannel(this);
        // Registered before the view is created, so the bridge object is there when the first page
        // connects.
        m_channel->registerObject(QLatin1String(scripts::kBridgeObjectName), m_bridge);
    }
    // A chooser given in the options is kept; the default one needs the engine and so cannot be
    // made earlier.
    if (!m_options.saveChooser)
        m_options.saveChooser = std::make_shared<QmlSaveFileChooser>(engine);

    // Initial properties are set before the component completes, so the view starts with this
    // profile, channel and event receiver.
    QQmlComponent component(engine, QUrl(QLatin1String(kViewSource)));
    QObject *created = component.createWithInitialProperties({
        {QStringLiteral("events"), QVariant::fromValue<QObject *>(m_events)},
        {QStringLiteral("profile"), QVariant::fromValue<QObject *>(m_profile)},
        {QStringLiteral("webChannel"), QVariant::fromValue<QObject *>(m_channel)},
        {QStringLiteral("webChannelWorld"), int(QWebEngineScript::ApplicationWorld)},
    });
    auto *item = qobject_cast<QQuickItem *>(created);
    if (!item) {
        // An object that is not an item is discarded. When creation failed outright this is null,
        // and deleting null does nothing.
        delete created;
        throw std::runtime_error("the main web view did not load: " + component.errorString().toStdString());
    }
    // Keeps the QML engine's garbage collector from deleting an item that the controller still
    // points to.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // Owned by the window, so that it goes before the window's engine; hidden until a screen shows it.
    item->setParent(window);
    item->setParentItem(window->contentItem());
    // release hands the view back to this window when a screen gives it up.
    m_host = window;
    item->setVisible(false);
    m_view = item;
    Q_EMIT viewChanged();

    // Detached, so initialize does not wait for the page. m_webUri may come from an openPage call
    // made before the view existed.
    runDetached(openPage(m_webUri), QStringLiteral("openPage"));
}

QCoro::Task<void> WebViewControllerStateNotifier::openPage(QString url)
{
    PagoraLog::debug(QStringLiteral("openPage webUri ") + url);
    // Stored before the checks below, because a call that comes too early relies on initialize
    // reading it. An address refused by loadableUrl stays stored too.
    setWebUri(url);
    const std::optional<QUrl> target = loadableUrl(url);
    if (!target) {
        PagoraLog::debug(QStringLiteral("openPage uri is null"));
        co_return;
    }
    if (!m_view) {
        // initialize opens the web URI once the view exists.
        PagoraLog::info(QStringLiteral("openPage before the web view exists: kept for its first load"));
        co_return;
    }
    QCoro::Task<void> loading = load(*target);
    co_await loading;
}

QCoro::Task<void> WebViewControllerStateNotifier::load(QUrl target)
{
    // The controller may be gone when a wait returns, so self is tested before any member is read.
    const QPointer<WebViewControllerStateNotifier> self(this);
    // The newest call owns the view: when call 2 starts while call 1 pauses before a retry, call 1
    // finds m_openCalls at 2 and stops.
    const quint64 call = ++m_openCalls;
    QString error;
    for (int attempt = 1; attempt <= kOpenPageTries; ++attempt) {
        QCoro::Task<LoadOutcome> loading = loadOnce(target, &error);
        const LoadOutcome outcome = co_await loading;
        // Only a failed load is tried again; a loaded or superseded one ends the call.
        if (!self || call != m_openCalls || outcome != LoadOutcome::failed)
            co_return;
        // No pause follows the last try, so n tries have n - 1 pauses between them.
        if (attempt == kOpenPageTries)
            break;
        QCoro::Task<void> waiting = m_options.delay(kOpenPageRetryDelay);
        co_await waiting;
        if (!self || call != m_openCalls)
            co_return;
    }
    PagoraLog::error(QStringLiteral("openPage failed after 3 retries"), {.error = error});
}

QCoro::Task<WebViewControllerStateNotifier::LoadOutcome> WebViewControllerStateNotifier::loadOnce(QUrl url,
                                                                                                  QString *error)
{
    // Only one load is awaited at a time. The earlier waiter ends as superseded, which makes its
    // load return instead of retrying over the new address.
    if (m_pendingLoad)
        m_pendingLoad->end(LoadOutcome::superseded);
    if (!m_view)
        co_return LoadOutcome::superseded;
    // The coroutine's own pointer keeps the load alive during the wait; m_pendingLoad is given
    // only the raw pointer.
    auto pending = std::make_shared<PendingLoad>();
    m_pendingLoad = pending.get();
    pending->requested = url;
    m_view->setProperty("url", url);
    // Setting the address may report an end at once. Waiting for a signal that has already gone
    // out would last until the time-out, so the flag is checked first.
    if (!pending->ended) {
        auto waiting = qCoro(pending.get(), &PendingLoad::finished, kPageLoadTimeout);
        co_await waiting;
    }
    // The wait also returns on time-out, with nothing recorded. Marking the load failed here makes
    // load try again.
    if (!pending->ended) {
        pending->end(LoadOutcome::failed, QStringLiteral("no answer within the load time-out"));
    }
    *error = pending->error;
    co_return pending->outcome;
}

QCoro::Task<void> WebViewControllerStateNotifier::reload()
{
    if (!m_view)
        co_return;
    // The view's own reload restarts the page it shows and drops a load still under way; that load
    // is what was asked for last, so it is the one started again.
    if (m_pendingLoad && !m_pendingLoad->ended) {
        // loadOnce ends the load under way as superseded, and the address gets a full set of tries
        // again.
        runDetached(load(m_pendingLoad->requested), QStringLiteral("reload"));
        co_return;
    }
    QMetaObject::invokeMethod(m_view, "reload");
}

QCoro::Task<void> WebViewControllerStateNotifier::runJavaScript(QString script)
{
    PagoraLog::debug(QStringLiteral("runJavaScript javaScript ") + script);
    QCoro::Task<QVariant> running = runScript(script);
    co_await running;
}

QCoro::Task<QVariant> WebViewControllerStateNotifier::evaluate(QString script)
{
    // Unlike runJavaScript, this hands back the result and does not log the script.
    QCoro::Task<QVariant> running = runScript(script);
    co_return co_await running;
}

QCoro::Task<QVariant> WebViewControllerStateNotifier::runScript(QString script)
{
    if (!m_view) {
        PagoraLog::debug(QStringLiteral("runJavaScript error: no web view"));
        co_return QVariant();
    }
    auto pending = std::make_shared<PendingScript>(++m_scriptTickets);
    // Waiters that are finished have been destroyed and read as null; dropping them here keeps the
    // list short.
    m_pendingScripts.removeAll(nullptr);
    m_pendingScripts.append(pending.get());
    // To invokeMethod the untyped parameters of a QML function are QVariants, so the ticket and
    // the script are both passed as such.
    QMetaObject::invokeMethod(m_view, "runScript", Q_ARG(QVariant, pending->ticket), Q_ARG(QVariant, script));
    // A navigation or a crashed page drops the callback: the wait ends at the time-out then.
    auto waiting = qCoro(pending.get(), &PendingScript::finished, kScriptTimeout);
    co_await waiting;
    co_return pending->result;
}

QCoro::Task<void> WebViewControllerStateNotifier::callPageFunction(QString name, QJsonArray arguments)
{
    const std::optional<QString> call = scripts::pageCall(name, arguments);
    if (!call) {
        PagoraLog::info(QStringLiteral("page call refused: not a function name"));
        co_return;
    }
    // Read once, so the check and the script's origin guard use the same address.
    const QUrl shown = currentUrl();
    if (!isOnServicePage(shown)) {
        // The arguments may carry the member's data: they are not logged.
        PagoraLog::info(QStringLiteral("page call %1 dropped: the page is on %2").arg(name, originOf(shown)));
        co_return;
    }
    // The page can change between the check above and the moment the script runs, so the script
    // itself is tied to the origin that was checked.
    QCoro::Task<QVariant> running = runScript(scripts::onlyOnOrigin(*call, originOf(shown)));
    co_await running;
}

void WebViewControllerStateNotifier::setCookie(const QByteArray &name, const QByteArray &value)
{
    ensureProfile();
    QNetworkCookie cookie(name, value);
    // With the root path the cookie goes with requests for any path on the host.
    cookie.setPath(QStringLiteral("/"));
    // Lets the page's script read the cookie, which an HTTP-only cookie would prevent.
    cookie.setHttpOnly(false);
    // The cookie names no domain of its own, so the web host's address supplies it.
    m_profile->cookieStore()->setCookie(cookie, QUrl(webHost()));
}

QCoro::Task<void> WebViewControllerStateNotifier::setLoginCookie(QJsonObject values)
{
    // A failure while building or setting the cookie is logged and goes no further, so the
    // awaiting caller carries on.
    try {
        setCookie(kLoginCookieName, scripts::loginCookieValue(values));
    } catch (const std::exception &e) {
        PagoraLog::debug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()) + QStringLiteral("\nStack: "));
    }
    co_return;
}

QCoro::Task<void> WebViewControllerStateNotifier::setDomainCookie()
{
    setCookie(kDomainCookieName, kServiceDomain);
    co_return;
}

QCoro::Task<void> WebViewControllerStateNotifier::saveDataImage(QString payload, QString baseName)
{
    // A payload starting with "iVBO" and the base name "a" give "a.png".
    const QString name = baseName + QLatin1Char('.') + dataImageExtension(payload);
    const QByteArray bytes = QByteArray::fromBase64(payload.toLatin1());
    // A shared copy keeps the chooser alive while the dialog is open, even if the controller goes;
    // no member is used after the wait.
    const std::shared_ptr<SaveFileChooser> chooser = m_options.saveChooser;
    if (!chooser)
        co_return;
    QCoro::Task<std::optional<QString>> choosing = chooser->chooseSaveFile(QLatin1String(kSaveDialogTitle), name);
    const std::optional<QString> path = co_await choosing;
    if (!path)
        co_return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        PagoraLog::info(QStringLiteral("the image could not be saved: ") + file.errorString());
}

void WebViewControllerStateNotifier::onLoadingChanged(const QUrl &url, int status, int errorDomain, int errorCode,
                                                      const QString &errorString)
{
    switch (QWebEngineLoadingInfo::LoadStatus(status)) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        if (m_pendingLoad && m_pendingLoad->owns(url))
            m_pendingLoad->started = true;
        if (auto *routes = m_container.find<shell::RouteNotifier>())
            runDetached(routes->startWebviewNavigation(url.toString()), QStringLiteral("startWebviewNavigation"));
        PagoraLog::debug(QStringLiteral("setOnPageStarted ") + url.toString());
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Runs before the waiter is released, so the loading flag and the routes are settled when
        // openPage continues.
        onPageFinished(url);
        endPendingLoad(url, LoadOutcome::loaded);
        return;
    // A stopped load counts as superseded, not failed, so load does not start it again.
    case QWebEngineLoadingInfo::LoadStoppedStatus: endPendingLoad(url, LoadOutcome::superseded); return;
    case QWebEngineLoadingInfo::LoadFailedStatus: break;
    }
    PagoraLog::debug(QStringLiteral("web resource error ") + QString::number(errorCode));
    // An HTTP error page is still a page the service sent.
    if (errorDomain == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        // A 404 or 500 therefore ends the load as loaded and is not retried.
        onPageFinished(url);
        endPendingLoad(url, LoadOutcome::loaded);
        return;
    }
    // Reached only when no page arrived at all; load then tries again or logs this text after its
    // last try.
    endPendingLoad(url, LoadOutcome::failed, QStringLiteral("%1 (%2)").arg(errorString, QString::number(errorCode)));
}

void WebViewControllerStateNotifier::endPendingLoad(const QUrl &url, LoadOutcome outcome, const QString &error)
{
    // The late end of an earlier load is ignored here, so it cannot end the wait for the current
    // one.
    if (m_pendingLoad && m_pendingLoad->owns(url))
        m_pendingLoad->end(outcome, error);
}

void WebViewControllerStateNotifier::onPageFinished(const QUrl &url)
{
    m_loading.setLoading(false);
    if (auto *routes = m_container.find<shell::RouteNotifier>()) {
        routes->finishWebviewNavigation();
        routes->finishWebviewSession();
    }
    PagoraLog::debug(QStringLiteral("setOnPageFinished ") + url.toString());
    if (m_firstPageFinished)
        return;
    // Set before the signal, so its receivers already read the new value; later pages return above
    // and do not set the domain cookie again.
    m_firstPageFinished = true;
    Q_EMIT firstPageFinishedChanged();
    runDetached(setDomainCookie(), QStringLiteral("domain cookie"));
}

void WebViewControllerStateNotifier::onUrlChanged(const QUrl &url)
{
    // An empty address is published as the text "null", and the checks below receive that text
    // too.
    const QString text = url.isEmpty() ? QStringLiteral("null") : url.toString();
    m_loading.setLoading(false);
    m_urlState.setValue(text);
    PagoraLog::debug(QStringLiteral("OnUrlChange url ") + text);

    auto &rail = m_container.read<shell::MainRailState>();
    if (const std::optional<GnbTab> tab = tabForUrl(text, webHost()))
        rail.setTab(*tab);

    if (const std::optional<QString> library = libraryNumber(text)) {
        const QJsonObject reply{
            {QStringLiteral("funcName"), QStringLiteral("myShelf")},
            {QStringLiteral("params"), QJsonObject{{QStringLiteral("library_seq"), *library}}},
        };
        // The page gets one string argument holding JSON, not an object: for library 12 it is
        // {"funcName":"myShelf","params":{"library_seq":"12"}}.
        const QString replyText = QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
        runDetached(callPageFunction(QStringLiteral("callAppCallback"), QJsonArray{replyText}),
                    QStringLiteral("myShelf callback"));
        const auto *prefs = m_container.find<SessionPreferences>();
        // Only the library stored in the session preferences selects the shelf; other library
        // pages leave the tab alone.
        if (prefs && prefs->getLibrarySeq() == *library)
            rail.setTab(GnbTab::shelf);
    }

    // A page that navigates to a PNG data address gets the save dialog; the time in milliseconds
    // keeps the suggested names apart.
    if (const std::optional<QString> payload = dataImagePayload(text)) {
        const QString baseName
            = QLatin1String(kDataImageBaseName) + QString::number(QDateTime::currentMSecsSinceEpoch());
        runDetached(saveDataImage(*payload, baseName), QStringLiteral("saveDataImage"));
    }
}

bool WebViewControllerStateNotifier::onNavigationRequested(const QUrl &url, bool isMainFrame)
{
    PagoraLog::debug(QStringLiteral("navigationRequest ") + url.toString() + QLatin1Char(' ')
                     + (isMainFrame ? QStringLiteral("true") : QStringLiteral("false")));
    // True lets the view load the address. False stops it there, after the address went to the
    // machine's browser.
    if (!opensInBrowser(url, isMainFrame, productionWebHost()))
        return true;
    m_container.read<platform::UrlLauncher>().open(url);
    return false;
}

void WebViewControllerStateNotifier::onScriptFinished(int ticket, const QVariant &result)
{
    // A ticket without a live waiter, such as an answer after the time-out, is ignored.
    for (const QPointer<PendingScript> &pending : std::as_const(m_pendingScripts)) {
        if (pending && pending->ticket == ticket) {
            pending->end(result);
            break;
        }
    }
    m_pendingScripts.removeAll(nullptr);
}

void WebViewControllerStateNotifier::onDownloadRequested(QObject *object)
{
    auto *download = qobject_cast<QWebEngineDownloadRequest *>(object);
    if (!download)
        return;
    const QString url = download->url().toString(QUrl::FullyEncoded);
    // Nothing downloads behind the member's back; a data image is offered through the save dialog.
    download->cancel();
    // Any other download ends here, cancelled and without a dialog.
    if (const std::optional<QString> payload = anyDataImagePayload(url)) {
        const QString baseName
            = QLatin1String(kDataImageBaseName) + QString::number(QDateTime::currentMSecsSinceEpoch());
        runDetached(saveDataImage(*payload, baseName), QStringLiteral("saveDataImage"));
    }
}

void WebViewControllerStateNotifier::onRenderProcessGone()
{
    PagoraLog::info(QStringLiteral("the main web view's page process ended"));
    // A process that ended sends no answers, so the waiters get an invalid result now instead of
    // sitting out the time-out.
    for (const QPointer<PendingScript> &pending : std::as_const(m_pendingScripts)) {
        if (pending)
            pending->end(QVariant());
    }
    m_pendingScripts.clear();
}

void WebViewControllerStateNotifier::onChannelMessage(const QString &text, const QString &senderOrigin)
{
    // The character count is the cheap first test, which spares converting a huge text. UTF-8 is
    // never shorter than that count, but can be longer: a Hangul syllable counts 1 in the first
    // test and 3 in the second.
    if (text.size() > kMaxMessageBytes || text.toUtf8().size() > kMaxMessageBytes) {
        PagoraLog::info(QStringLiteral("tindralChannel message dropped: over %1 bytes").arg(kMaxMessageBytes));
        return;
    }
    // The view names a page it was asked to load before that page replaces the one still running:
    // the sender is judged by its own origin, and the view's address as well.
    const QUrl sender(senderOrigin);
    if (!isOnServicePage(sender)) {
        PagoraLog::info(QStringLiteral("tindralChannel message refused: posted from ") + originOf(sender));
        return;
    }
    const QUrl shown = currentUrl();
    if (!isOnServicePage(shown)) {
        PagoraLog::info(QStringLiteral("tindralChannel message refused: the page is on ") + originOf(shown));
        return;
    }
    PagoraLog::debug(QStringLiteral("JavaScriptMessage : ") + text);
    // A quick text test before parsing; whether the message is really readable is decided by the
    // parse below.
    if (!text.contains(QLatin1String("function")) || !text.contains(QLatin1String("parameter"))) {
        PagoraLog::info(QStringLiteral("tindralChannel message ignored: not a function call"));
        return;
    }
    // With the handlers of closed screens removed, last() is the most recently attached one still
    // alive. With none left, the message is dropped.
    m_handlers.removeAll(nullptr);
    if (m_handlers.isEmpty())
        return;
    WebMessageHandler *handler = m_handlers.last();
    try {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (!document.isObject())
            throw std::runtime_error("not a JSON object");
        WebMessageModel message = WebMessageModel::fromJson(document.object());
        // The catch below covers parsing. What the handler throws inside its coroutine ends up in
        // the task, which runDetached takes over.
        runDetached(handler->handle(std::move(message)), QStringLiteral("web message"));
    } catch (const std::exception &e) {
        PagoraLog::debug(QStringLiteral("e !! is me ") + QString::fromUtf8(e.what()));
        // The text may carry the member's data: the line only says that it was refused.
        PagoraLog::info(QStringLiteral("tindralChannel message ignored: not a readable message"));
    }
}

void WebViewEvents::loadingChanged(const QUrl &url, int status, int errorDomain, int errorCode,
                                   const QString &errorString)
{
    // status and errorDomain come as plain integers; onLoadingChanged compares them with Qt's
    // enums.
    m_controller.onLoadingChanged(url, status, errorDomain, errorCode, errorString);
}

void WebViewEvents::urlChanged(const QUrl &url) { m_controller.onUrlChanged(url); }

// The return value is the decision the view acts on, so this call has to answer at once and cannot
// wait for anything.
bool WebViewEvents::navigationAllowed(const QUrl &url, bool isMainFrame)
{
    return m_controller.onNavigationRequested(url, isMainFrame);
}

void WebViewEvents::consoleMessage(const QString &message)
{
    PagoraLog::debug(QStringLiteral("OnConsoleMessage ") + message);
}

void WebViewEvents::scriptFinished(int ticket, const QVariant &result)
{
    m_controller.onScriptFinished(ticket, result);
}

void WebViewEvents::downloadRequested(QObject *download) { m_controller.onDownloadRequested(download); }

void WebViewEvents::renderProcessGone() { m_controller.onRenderProcessGone(); }

// The entry point of the object registered on the web channel; nothing is checked here, since
// onChannelMessage judges both text and origin.
void ChannelBridge::postMessage(const QString &text, const QString &origin)
{
    m_controller.onChannelMessage(text, origin);
}

} // namespace tindral::ui::webview

#include "web_view_controller_state_notifier.moc"
