/*
 * Turns an address into one that opens with the member signed in, in two requests. The member
 * service answers with a sign-on address, which the content service then stores under a fresh key;
 * the caller gets a web-host address carrying that key. Either step ends in none when it fails,
 * after logLinkFailure has written the cause to the debug log.
 */
#include "service/http/network_util.h"

#include "service/http/flavor_config.h"
#include "service/http/http_types.h"
#include "service/log/pagora_log.h"
#include "service/rest/content_repository.h"
#include "service/rest/member_repository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <exception>

namespace tindral {
namespace {

const QString kSsoAuthUrl = QStringLiteral("sso_auth_url");

// Lists and objects need QJsonDocument: through QVariant, as on the last line, they would come out
// as empty text.
QString bodyText(const QJsonValue &body)
{
    if (body.isObject())
        return QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
    if (body.isArray())
        return QString::fromUtf8(QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact));
    return body.isUndefined() ? QStringLiteral("null") : body.toVariant().toString();
}

// Debug lines only: these failures are expected (offline, signed out) and the caller simply
// opens nothing.
void logLinkFailure(const std::exception &failure)
{
    PagoraLog::debug(QStringLiteral("Error: ") + QString::fromUtf8(failure.what()));
    // Of the failures caught here, an HttpRequestError brings the server's answer, which may say
    // more than what().
    if (const auto *http = dynamic_cast<const HttpRequestError *>(&failure))
        PagoraLog::debug(QStringLiteral("data ") + bodyText(http->body()));
}

} // namespace

// The task holds its own copy of `redirectUrl` but only a reference to `ref`, so the container
// must outlive it.
QCoro::Task<std::optional<QString>> NetworkUtil::getSsoUrl(Container &ref, QString redirectUrl)
{
    PagoraLog::debug(QStringLiteral("getSsoUrl redirectUrl ") + redirectUrl);
    QJsonValue reply;
    try {
        const MemberRepository members = memberRepositoryProvider(ref);
        QCoro::Task<QJsonValue> request = members.getSso(redirectUrl);
        reply = co_await std::move(request);
    } catch (const std::exception &failure) {
        logLinkFailure(failure);
        co_return std::nullopt;
    }
    if (!reply.isObject())
        co_return std::nullopt;
    // Without a sign-on address there is nothing to store: storing a null would hand out a
    // redirect that leads nowhere.
    const QJsonValue ssoUrl = reply.toObject().value(kSsoAuthUrl);
    if (!ssoUrl.isString()) {
        PagoraLog::debug(QStringLiteral("getSsoUrl: no sso_auth_url in the reply"));
        co_return std::nullopt;
    }
    // Needs no try block: getContentDeepUrl turns its own failures into none.
    QCoro::Task<std::optional<QString>> deep = getContentDeepUrl(ref, ssoUrl.toString());
    co_return co_await std::move(deep);
}

QCoro::Task<std::optional<QString>> NetworkUtil::getContentDeepUrl(Container &ref, QString ssoUrl)
{
    try {
        // The key goes into the redirect address as it is, hence no braces.
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const std::optional<QString> webHost = ref.read<FlavorConfig>().variable(hostkeys::webHost);
        // Checked before the request, so a missing web host leaves nothing stored. The throw lands
        // in the catch below.
        if (!webHost)
            throw std::runtime_error("no web host configured");
        const ContentRepository content = contentRepositoryProvider(ref);
        const QJsonObject body{{QStringLiteral("key"), key}, {QStringLiteral("value"), ssoUrl}};
        QCoro::Task<QJsonValue> request = content.postContentDeep(body);
        // The answer's content is not used; returning without an exception counts as stored.
        co_await std::move(request);
        PagoraLog::debug(QStringLiteral("getContentDeepUrl ssoUrl ") + ssoUrl);
        co_return *webHost + QLatin1String(kRedirectPath) + key;
    } catch (const std::exception &failure) {
        logLinkFailure(failure);
    }
    co_return std::nullopt;
}

} // namespace tindral
