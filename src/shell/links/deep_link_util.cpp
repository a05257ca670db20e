#include "shell/links/deep_link_util.h"

#include "service/http/flavor_config.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/overlays.h"
#include "service/util/detached.h"
#include "shell/links/login_link.h"
#include "shell/session/login_state_notifier.h"
#include "storage/pref_helper.h"

#include <QPointer>
#include <QUrl>

#include <stdexcept>
#include <variant>

using namespace Qt::StringLiterals;

namespace tindral::shell::links {
namespace {

QString textOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

Container &DeepLinkUtil::ref() const
{
    if (!m_ref)
        throw std::logic_error(kNotInitialized);
    return *m_ref;
}

void DeepLinkUtil::initialize(platform::LinkSource &source)
{
    dispose();
    m_subscription = connect(&source, &platform::LinkSource::linkReceived, this, &DeepLinkUtil::onLink);
}

void DeepLinkUtil::dispose()
{
    if (m_subscription)
        disconnect(m_subscription);
    m_subscription = {};
}

void DeepLinkUtil::onLink(const QString &link) { runDetached(handleLink(link), u"onLink"_s); }

QCoro::Task<void> DeepLinkUtil::handleLink(QString link)
{
    const QUrl url(link);
    const bool isLogin = url.host() == QLatin1String(kLoginAuthority);
    // A login link carries the session: neither it nor its parts reach a log.
    PagoraLog::debug(isLogin ? u"initialUri listen (login link)"_s : u"initialUri listen "_s + link);
    try {
        const QString environment = ref().read<FlavorConfig>().name();
        if (!isSchemeAccepted(url.scheme(), environment)) {
            PagoraLog::info(u"\nlink ignored: scheme "_s + url.scheme() + u" is not this environment's"_s);
            co_return;
        }
        if (isLogin) {
            QCoro::Task<void> loggingIn = loginMethod(link);
            co_await loggingIn;
        }
    } catch (const std::exception &e) {
        PagoraLog::debug(u"DeepLink Error: "_s + textOf(e));
        if (!isLogin) {
            PagoraLog::debug(u"DeepLink URI: "_s + link);
            PagoraLog::debug(u"DeepLink Authority: "_s + url.host());
            PagoraLog::debug(u"DeepLink Path: "_s + url.path());
        }
        PagoraLog::error(u"DeepLink error"_s, {.error = textOf(e)});
    }
}

QCoro::Task<void> DeepLinkUtil::loginMethod(QString link)
{
    PagoraLog::info(u"\n3. initialUri listen event"_s);
    const std::variant<LoginFields, LoginPayloadFailure> parsed = parseLoginLink(link);
    if (const auto *failure = std::get_if<LoginPayloadFailure>(&parsed)) {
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
    const LoginFields fields = std::get<LoginFields>(parsed);
    PagoraLog::debug(u"split parts count: 5 or more"_s);

    const QPointer<DeepLinkUtil> self(this);
    Container &container = ref();
    auto *store = container.find<storage::PrefHelper>();
    if (!store)
        throw std::logic_error("the login link needs the preference store, which start-up places in the container");
    storage::PrefHelper &prefs = *store;
    LoginStateNotifier &login = container.read<LoginStateNotifier>();

    // Another member's link while one is signed in: the previous member leaves the way a
    // logout does, downloads included, before the new session is stored.
    const std::optional<QString> previousMember = prefs.getMemberSeq();
    if (previousMember && !previousMember->isEmpty() && *previousMember != fields.memberSeq) {
        PagoraLog::info(u"\nlogin link of another member: logout first"_s);
        QCoro::Task<void> loggingOut = login.logout(false);
        co_await loggingOut;
        if (!self)
            co_return;
    }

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
    if (Overlays *overlays = ref().find<Overlays>())
        runDetached(overlays->showToast(QString::fromUtf8(kInvalidLoginMessage)), u"showToast"_s);
}

} // namespace tindral::shell::links
