/*
 * Turns links handed to the client into actions: a login, a book flow, a reload or a page in the
 * main web view. Links that arrive while running go from onLink to handleLink, which picks the
 * action by the link's authority; the launch link takes its own, shorter path through
 * handleInitialLink. Both refuse foreign schemes first. The work is done in coroutines, so code
 * that resumes after a wait checks that this object still exists before it touches a member. The
 * container supplies the shared state: login state, preferences, web view and flows.
 */
#include "shell/links/deep_link_util.h"

#include "service/enums/gnb_tab.h"
#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/user_act_connect.h"
#include "service/util/detached.h"
#include "shell/links/deep_link_open_flows.h"
#include "shell/links/link_source_provider.h"
#include "shell/links/link_values.h"
#include "shell/links/login_link.h"
#include "shell/router/routes.h"
#include "shell/session/login_state_notifier.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "storage/pref_helper.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>
#include <variant>

using namespace Qt::StringLiterals;

namespace tindral::shell::links {
namespace {

// The leading slash plus at least one character: "/" is refused, "/x" passes.
constexpr qsizetype kMinWebviewPathLength = 2;

QString textOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

// A query value as the page wrote it, percent-decoded; none when the key is absent.
std::optional<QString> queryValue(const QUrl &url, const QString &key)
{
    // Keeps an absent key apart from an empty one: "?episode_uuid=" answers an empty text, a link
    // without the key answers none. openMethod chooses its flow by that difference. When a key is
    // repeated, the first value counts.
    const QUrlQuery query(url);
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// Percent-decoded as UTF-8; a "+" stays a "+".
QString percentDecoded(const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// The first segment of the link's path, decoded after the split so that an encoded "/" cannot
// hide a second segment.
QString firstPathSegment(const QUrl &url)
{
    // The path begins with a slash, so section 0 is empty and section 1 is the first name: "/42/x"
    // gives "42". With "/a%2Fb" the split sees one segment, which decodes to "a/b" and reaches the
    // caller's isPlainName check whole. A link without a path gives an empty text.
    const QString path = url.path(QUrl::FullyEncoded);
    const QString segment = path.section(QLatin1Char('/'), 1, 1);
    return percentDecoded(segment);
}

// The flows answer whether they ended well; a link has nobody to tell.
QCoro::Task<void> withoutResult(QCoro::Task<bool> flow) { [[maybe_unused]] const bool done = co_await flow; }

// A user-action id from outside becomes a header value of the tracking calls.
bool isUsableUserActId(const QString &value)
{
    // The refused value itself is kept out of the log line; the callers then leave the stored id
    // as it is.
    if (!isHeaderValue(value)) {
        PagoraLog::info(u"\nma value ignored: not printable ASCII"_s);
        return false;
    }
    return true;
}

} // namespace

Container &DeepLinkUtil::ref() const
{
    // Throws instead of answering null, so callers use the result unchecked. On the paths under
    // handleLink and openMethod the exception ends in their catch blocks and is logged.
    if (!m_ref)
        throw std::logic_error(kNotInitialized);
    return *m_ref;
}

void DeepLinkUtil::initialize(platform::LinkSource &source)
{
    // Drops an earlier subscription first; otherwise a second call would have every link handled
    // twice.
    dispose();
    m_subscription = connect(&source, &platform::LinkSource::linkReceived, this, &DeepLinkUtil::onLink);
}

void DeepLinkUtil::dispose()
{
    if (m_subscription)
        disconnect(m_subscription);
    // Cleared so that a repeated dispose finds nothing to disconnect.
    m_subscription = {};
}

// The signal's reference may end before the coroutine does, which is why handleLink takes its link
// by value.
void DeepLinkUtil::onLink(const QString &link) { runDetached(handleLink(link), u"onLink"_s); }

QCoro::Task<void> DeepLinkUtil::handleLink(QString link)
{
    const QUrl url(link);
    // Worked out before the try because the first log line and the catch block both depend on it.
    const bool isLogin = url.host() == QLatin1String(kLoginAuthority);
    // A login link carries the session: neither it nor its parts reach a log.
    PagoraLog::debug(isLogin ? u"initialUri listen (login link)"_s : u"initialUri listen "_s + link);
    try {
        // Every environment takes all three schemes: any page can hand over a production link anyway.
        if (!platform::isClientScheme(url.scheme())) {
            PagoraLog::info(u"\nlink ignored: scheme "_s + url.scheme() + u" is not the client's"_s);
            co_return;
        }
        // An authority that matches none of the four compared below ends without any action.
        const QString authority = url.host();
        if (isLogin) {
            // Awaited, not detached, so that what loginMethod throws, such as for an undecodable
            // payload, arrives in the catch below.
            QCoro::Task<void> loggingIn = loginMethod(link);
            co_await loggingIn;
        } else if (authority == QLatin1String(kOpenAuthority)) {
            // Detached because openMethod catches and logs its own failures.
            runDetached(openMethod(link), u"openMethod"_s);
        } else if (authority == QLatin1String(kReloadAuthority)) {
            if (isSignedIn()) {
                PagoraLog::debug(u"initialUri event reload isLogin true"_s);
                // The web view is optional: find answers null when there is none, and the reload
                // is then skipped.
                if (MainWebviewController *webview = ref().find<MainWebviewController>())
                    runDetached(webview->reload(), u"reload"_s);
                else
                    PagoraLog::info(u"\nreload skipped: no main web view"_s);
            }
        } else if (authority == QLatin1String(kWebviewAuthority)) {
            QCoro::Task<void> showing = webviewMethod(url);
            co_await showing;
        }
    } catch (const std::exception &e) {
        PagoraLog::debug(u"DeepLink Error: "_s + textOf(e));
        // Only the link and its parts are held back for a login. The exception's text is logged in
        // either case, so nothing thrown on the login path may quote the payload.
        if (!isLogin) {
            PagoraLog::debug(u"DeepLink URI: "_s + link);
            PagoraLog::debug(u"DeepLink Authority: "_s + url.host());
            PagoraLog::debug(u"DeepLink Path: "_s + url.path());
        }
        PagoraLog::error(u"DeepLink error"_s, {.error = textOf(e)});
    }
}

QCoro::Task<void> DeepLinkUtil::webviewMethod(QUrl url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.size() < kMinWebviewPathLength) {
        PagoraLog::error(u"Invalid webview path: too short"_s);
        co_return;
    }
    const QString written = path.mid(1);
    if (written.isEmpty()) {
        PagoraLog::error(u"Invalid webview path: empty after substring"_s);
        co_return;
    }
    const QString target = percentDecoded(written);
    if (!isSignedIn()) {
        PagoraLog::error(u"Webview access denied: not logged in"_s);
        co_return;
    }
    // Failures from here on are logged here and do not reach handleLink. The host check must look
    // at the same decoded text that openPage receives; checking one form and opening another would
    // void it.
    try {
        // Only the service's own pages reach the main web view (it holds the member's cookies).
        if (!isOnWebHost(QUrl(target), webHost()))
            throw std::invalid_argument("the target is not a page of the web host");
        storeUserActIdFromUrl(target);
        PagoraLog::debug(u"initialUri event targetUri "_s + target);
        selectShelfFor(written);
        if (MainWebviewController *webview = ref().find<MainWebviewController>())
            runDetached(webview->openPage(target), u"openPage"_s);
        else
            PagoraLog::info(u"\nopenPage skipped: no main web view"_s);
    } catch (const std::exception &e) {
        PagoraLog::error(u"Webview URI processing error: "_s + textOf(e));
    }
}

void DeepLinkUtil::checkInitialLink() { runDetached(handleInitialLink(), u"checkInitialLink"_s); }

QCoro::Task<void> DeepLinkUtil::handleInitialLink()
{
    if (m_initialLinkHandled)
        co_return;
    // Set before the first wait, so that a second call returns at once even while the first is
    // suspended. It stays set when there is no link or the link is refused: the launch link gets
    // one attempt.
    m_initialLinkHandled = true;
    const std::optional<QString> link = ref().read<platform::LinkSource>().launchLink();
    if (!link)
        co_return;
    const QUrl url(*link);
    // The same scheme rule as for the links that arrive later.
    if (!platform::isClientScheme(url.scheme())) {
        PagoraLog::info(u"\nlaunch link ignored: scheme "_s + url.scheme() + u" is not the client's"_s);
        co_return;
    }
    // The window in which userActConnect is awaited is long enough for this object to be
    // destroyed; the guard is tested before any member is used again.
    const QPointer<DeepLinkUtil> self(this);
    // Runs before the authority and the login state are looked at, so a launch link can bring a
    // user-action id even when nobody is signed in.
    QCoro::Task<void> applying = applyUserActId(link);
    co_await applying;
    if (!self)
        co_return;

    const QString authority = url.host();
    if (authority == QLatin1String(kOpenAuthority)) {
        // openMethod applies the user-action id once more. By then it equals the stored one, so
        // userActConnect is not called a second time.
        runDetached(openMethod(*link), u"openMethod"_s);
        co_return;
    }
    // Login and reload links end here at launch; only open and webview links go further.
    if (authority != QLatin1String(kWebviewAuthority))
        co_return;
    // The launch path opens the target as written in the link.
    const QString written = url.path(QUrl::FullyEncoded).mid(1);
    if (!isSignedIn() || written.isEmpty())
        co_return;
    // Checked undecoded, because this is the very text that setWebUri and openPage receive below.
    if (!isOnWebHost(QUrl(written), webHost())) {
        PagoraLog::error(u"Webview URI processing error: the target is not a page of the web host"_s);
        co_return;
    }
    // Decoded for this lookup only: a query written as "%3F" shows up as a query just after
    // decoding.
    storeUserActIdFromUrl(percentDecoded(written));
    PagoraLog::debug(u"initialUri event targetUri "_s + written);
    selectShelfFor(written);
    MainWebviewController *webview = ref().find<MainWebviewController>();
    if (!webview) {
        PagoraLog::info(u"\nopenPage skipped: no main web view"_s);
        co_return;
    }
    webview->setWebUri(written);
    PagoraLog::debug(u"initialUri event redirectUrl "_s + written);
    runDetached(webview->openPage(written), u"openPage"_s);
}

QCoro::Task<void> DeepLinkUtil::openMethod(QString link)
{
    try {
        // Inside the try so that a call before the container is set is logged like the other
        // failures.
        Container &container = ref();
        if (!isSignedIn() || link.isEmpty())
            co_return;
        PagoraLog::debug(u"initialUri event open isLogin true | uri "_s + link);
        const QPointer<DeepLinkUtil> self(this);
        QCoro::Task<void> applying = applyUserActId(link);
        co_await applying;
        if (!self)
            co_return;

        const QUrl url(link);
        // Three cases, tested in this order. "is_episode=true" downloads all episodes of the book,
        // even if an episode_uuid is present; the match is exact, so "True" does not count.
        // Without an episode_uuid the book is opened. Otherwise that episode is opened, and an
        // empty "episode_uuid=" lands there too, to be judged by isPlainName.
        const std::optional<QString> isEpisode = queryValue(url, u"is_episode"_s);
        const std::optional<QString> episodeUuid = queryValue(url, u"episode_uuid"_s);
        // Checked only in the two branches that use it, so an episode link may come without a book
        // id.
        const QString bookId = firstPathSegment(url);
        // The ids go on to name files and REST paths: plain names only.
        auto *flows = container.find<DeepLinkOpenFlows>();
        if (isEpisode == u"true"_s) {
            if (!isPlainName(bookId))
                throw std::invalid_argument("the book id is not a plain name");
            if (!flows)
                throw std::logic_error("no open flows are registered");
            // The flow is not awaited: a failure inside it does not reach the catch below, which
            // covers the checks and the start.
            QCoro::Task<bool> flow = flows->downloadAllEpisodes(bookId);
            runDetached(withoutResult(std::move(flow)), u"downloadAllEpisodes"_s);
        } else if (!episodeUuid) {
            if (!isPlainName(bookId))
                throw std::invalid_argument("the book id is not a plain name");
            if (!flows)
                throw std::logic_error("no open flows are registered");
            QCoro::Task<bool> flow = flows->openBookBySeq(bookId);
            runDetached(withoutResult(std::move(flow)), u"openBookBySeq"_s);
        } else {
            if (!isPlainName(*episodeUuid))
                throw std::invalid_argument("the episode uuid is not a plain name");
            if (!flows)
                throw std::logic_error("no open flows are registered");
            QCoro::Task<bool> flow = flows->openEpisode(*episodeUuid);
            runDetached(withoutResult(std::move(flow)), u"openEpisode"_s);
        }
    } catch (const std::exception &e) {
        // The whole link may be logged here because only links with the open authority are passed
        // to this method, never a login link.
        PagoraLog::debug(u"Open Method Error: "_s + textOf(e));
        PagoraLog::debug(u"Open Method URI: "_s + link);
        PagoraLog::error(u"Open Method error - URI: "_s + link, {.error = textOf(e)});
    }
}

QCoro::Task<void> DeepLinkUtil::applyUserActId(std::optional<QString> link)
{
    if (!link)
        co_return;
    Container &container = ref();
    auto *prefs = container.find<storage::PrefHelper>();
    if (!prefs)
        throw std::logic_error("the user-action id needs the preference store, which start-up places in the container");
    // A launch link can get here before anything else has opened the store, and the id is read
    // from it below.
    if (!prefs->isInitialised())
        prefs->init();
    const std::optional<QString> value = queryValue(QUrl(*link), QString::fromLatin1(kUserActKey));
    if (!value || !isUsableUserActId(*value))
        co_return;
    const std::optional<QString> stored = prefs->getUserActId();
    // With nothing stored the comparison is against an empty text, so an empty value is no change
    // and triggers no call.
    if (*value != stored.value_or(QString())) {
        if (UserActConnect *connectRecord = container.find<UserActConnect>()) {
            const QPointer<DeepLinkUtil> self(this);
            // Hands over the new id together with the one it replaces, so the store must still
            // hold the old id at this point. If the call throws, the new id is not stored and the
            // next link carrying it tries again.
            QCoro::Task<void> connecting = connectRecord->userActConnect(*value, stored);
            co_await connecting;
            if (!self)
                co_return;
        }
        ref().find<storage::PrefHelper>()->setUserActId(*value);
    }
    storeUserActIdFromUrl(*link);
}

// Stores the id without the userActConnect call that applyUserActId makes on a change, and does
// nothing when there is no preference store. It accepts a link as well as the address of a target
// page.
void DeepLinkUtil::storeUserActIdFromUrl(const QString &address)
{
    const std::optional<QString> value = queryValue(QUrl(address), QString::fromLatin1(kUserActKey));
    if (!value || !isUsableUserActId(*value))
        return;
    if (auto *prefs = ref().find<storage::PrefHelper>())
        prefs->setUserActId(*value);
}

bool DeepLinkUtil::isSignedIn() { return ref().read<LoginState>().value(); }

QString DeepLinkUtil::webHost() { return ref().read<FlavorConfig>().variable(hostkeys::webHost).value_or(QString()); }

void DeepLinkUtil::selectShelfFor(const QString &target)
{
    const QString shelf = url(GnbTab::shelf, webHost());
    // A containment test, so the shelf address followed by a query or a deeper path selects the
    // shelf tab as well.
    if (target.contains(shelf))
        ref().read<MainRailState>().setTab(GnbTab::shelf);
}

// Parses the link, settles a change of member, stores the four values and only then starts the
// login. Each step that fails returns or throws before the next, so login never starts on values
// that were not stored.
QCoro::Task<void> DeepLinkUtil::loginMethod(QString link)
{
    PagoraLog::info(u"\n3. initialUri listen event"_s);
    const std::variant<LoginFields, LoginPayloadFailure> parsed = parseLoginLink(link);
    if (const auto *failure = std::get_if<LoginPayloadFailure>(&parsed)) {
        // An undecodable payload is thrown to handleLink and only logged. The other two cases show
        // the invalid-login toast: a payload of three parts, for example, is tooFewParts with a
        // partCount of 3.
        switch (failure->error) {
        case LoginPayloadError::undecodable:
            // As the general failure path: logged, no toast, nothing stored.
            throw std::runtime_error("the login payload is not padded base64url of UTF-8 text");
        case LoginPayloadError::tooFewParts:
            PagoraLog::debug(u"split parts count: "_s + QString::number(failure->partCount));
            PagoraLog::error(u"Invalid decoded format: expected 5 parts, got "_s + QString::number(failure->partCount));
            break;
        case LoginPayloadError::invalidField:
            PagoraLog::debug(u"split parts count: "_s + QString::number(failure->partCount));
            PagoraLog::error(u"Invalid login fields: a field is empty or the session id is not printable ASCII"_s);
            break;
        }
        showInvalidLogin();
        co_return;
    }
    // A copy that can be changed, since the session id may be replaced below.
    LoginFields fields = std::get<LoginFields>(parsed);
    PagoraLog::debug(u"split parts count: 5 or more"_s);

    const QPointer<DeepLinkUtil> self(this);
    Container &container = ref();
    auto *store = container.find<storage::PrefHelper>();
    if (!store)
        throw std::logic_error("the login link needs the preference store, which start-up places in the container");
    storage::PrefHelper &prefs = *store;
    LoginStateNotifier &login = container.read<LoginStateNotifier>();

    // Another member's link: any page can hand one over, so the present member's data goes
    // (the logout deletes the downloads) only for a session the service takes, and what it
    // hands out for it is stored. Refused or unanswered, nothing changes.
    const std::optional<QString> previousMember = prefs.getMemberSeq();
    // With no stored member, or with the same one, the check and the logout are skipped and the
    // link's own session id is stored.
    if (previousMember && !previousMember->isEmpty() && *previousMember != fields.memberSeq) {
        PagoraLog::info(u"\nlogin link of another member: its session is checked first"_s);
        QCoro::Task<std::optional<QString>> checking = login.checkSession(fields.sessionId, fields.uuid);
        const std::optional<QString> renewed = co_await checking;
        if (!self)
            co_return;
        // The id handed out becomes a header value of every later call.
        if (!renewed || !isHeaderValue(*renewed)) {
            PagoraLog::info(u"\nlogin link of another member: its session was not taken; nothing changed"_s);
            showInvalidLogin();
            co_return;
        }
        // From here on the session id the service handed out counts, and the one from the link is
        // dropped.
        fields.sessionId = *renewed;
        PagoraLog::info(u"\nlogin link of another member: session taken; logout first"_s);
        // Has to finish before setLoginData below; a logout still running then would work against
        // the new member's values.
        QCoro::Task<void> loggingOut = login.logout(false);
        co_await loggingOut;
        if (!self)
            co_return;
    }

    // Caught here and not left to handleLink, whose catch only logs: this way the user also sees
    // the toast.
    try {
        prefs.setLoginData(fields.sessionId, fields.memberSeq, fields.librarySeq, fields.uuid);
    } catch (const std::exception &e) {
        PagoraLog::error(u"storing the login link's values failed; nothing stored"_s, {.error = textOf(e)});
        showInvalidLogin();
        co_return;
    }
    PagoraLog::info(u"\n4. prefhelper - sessionId set"_s);
    PagoraLog::info(u"\n5. prefhelper - memberSeq set"_s);
    PagoraLog::info(u"\n6. prefhelper - librarySeq set"_s);
    PagoraLog::info(u"\n7. prefhelper - UUID set"_s);
    runDetached(login.login(), u"login"_s);
}

void DeepLinkUtil::showInvalidLogin()
{
    // Without overlays the toast is dropped; the callers have already logged the reason.
    if (Overlays *overlays = ref().find<Overlays>())
        runDetached(overlays->showToast(QString::fromUtf8(kInvalidLoginMessage)), u"showToast"_s);
}

} // namespace tindral::shell::links
