/*
 * Builds the address of the member's shelf page, wraps it in a long dynamic link and posts that to
 * the shortening service for a short one. ShelfShareLink::create drives the path: it takes the key
 * and the settings from the container, has shelfAddress and longLink make the request body, and
 * waits only for the reply. The settings start from the constants below, and the hosts file can
 * replace just the shortening host.
 */
#include "ui/shelf/shelf_share_link.h"

#include "service/http/dio_provider.h"
#include "service/http/http_client.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/session_preferences.h"
#include "shell/startup/env_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace tindral::ui {

namespace {

// The deployment's values; a build for another deployment changes them here.
constexpr auto kDynamicLinkHost = "https://pagora.page.link";
constexpr auto kAndroidAppId = "kr.co.pagora.app";
constexpr auto kAndroidStoreUrl = "https://play.google.com/store/apps/details?id=kr.co.pagora.app";
constexpr auto kIosScheme = "pagora";
constexpr auto kIosStoreUrl = "https://apps.apple.com/kr/app/id0000000000";
constexpr auto kIosBundleId = "kr.co.pagora.app";
constexpr auto kShortLinkHost = "https://firebasedynamiclinks.googleapis.com";

// As a page's encodeURIComponent: only the unreserved marks stay.
QString uriComponent(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()")); }

// Every way of not naming a host gives nullopt, so the built-in one stands: no variable, a file
// that does not open, text that is not a JSON object, a missing key, or a value that is not a
// string or is empty.
std::optional<QString> hostsFileShortLinkHost()
{
    const QString path = qEnvironmentVariable(ServiceHosts::kHostsFileVariable);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // the host configuration reports the unreadable file
    const QJsonValue host
        = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(ShelfShareSettings::kShortLinkHostKey));
    if (!host.isString() || host.toString().isEmpty())
        return std::nullopt;
    return host.toString();
}

} // namespace

ShelfShareSettings ShelfShareSettings::defaults()
{
    ShelfShareSettings settings{
        .dynamicLinkHost = QLatin1String(kDynamicLinkHost),
        .androidAppId = QLatin1String(kAndroidAppId),
        .androidStoreUrl = QLatin1String(kAndroidStoreUrl),
        .iosScheme = QLatin1String(kIosScheme),
        .iosStoreUrl = QLatin1String(kIosStoreUrl),
        .iosBundleId = QLatin1String(kIosBundleId),
        .shortLinkHost = QLatin1String(kShortLinkHost),
    };
    if (const std::optional<QString> host = hostsFileShortLinkHost())
        settings.shortLinkHost = *host;
    return settings;
}

QString ShelfShareLink::shelfAddress(Container &container)
{
    // Without preferences or a stored number the address simply ends in "library_seq=". The
    // environment is fixed to production, whichever one the client itself runs against.
    const SessionPreferences *prefs = container.find<SessionPreferences>();
    const QString librarySeq = prefs ? prefs->getLibrarySeq().value_or(QString()) : QString();
    return ServiceHosts::forEnvironment(envnames::production).webHost + QLatin1String(kShelfPath)
        + uriComponent(librarySeq);
}

QString ShelfShareLink::longLink(const ShelfShareSettings &settings, const QString &shelfAddress)
{
    // The address is encoded whole as the value of "link", on top of the encoding its library
    // number already has: "a&1" is "a%261" in the address and "a%25261" here, so decoding the
    // parameter once gives the address back. The store suffix is written in encoded form and must
    // be appended as it is; its "%26" keeps menu_id inside the "afl" value instead of starting a
    // new parameter.
    return settings.dynamicLinkHost + QStringLiteral("/?link=") + uriComponent(shelfAddress) + QStringLiteral("&apn=")
        + settings.androidAppId + QStringLiteral("&afl=") + settings.androidStoreUrl
        + QLatin1String(ShelfShareSettings::kAndroidStoreSuffix) + QStringLiteral("&ius=") + settings.iosScheme
        + QStringLiteral("&ifl=") + settings.iosStoreUrl + QStringLiteral("&ibi=") + settings.iosBundleId
        + QStringLiteral("&ofl=") + shelfAddress + QStringLiteral("&efr=1");
}

QCoro::Task<QString> ShelfShareLink::create(Container &container)
{
    // Everything the request needs is read before the first wait.
    const shell::EnvFile *env = container.find<shell::EnvFile>();
    const std::optional<QString> key = env ? env->value(QLatin1String(shell::EnvFile::kFirebaseKey)) : std::nullopt;
    // This is a coroutine, so the exception reaches the caller when it awaits the task, not at the
    // call itself.
    if (!key || key->isEmpty())
        throw std::runtime_error("no link-shortening key is configured");
    const ShelfShareSettings &settings = container.read<ShelfShareSettings>();

    QUrl url(settings.shortLinkHost + QLatin1String(ShelfShareSettings::kShortLinksPath));
    // Encoded so that an "&" in the key cannot end the value early.
    url.setQuery(QStringLiteral("key=") + uriComponent(*key));

    const QJsonObject body{
        {QStringLiteral("longDynamicLink"), longLink(settings, shelfAddress(container))},
        {QStringLiteral("suffix"), QJsonObject{{QStringLiteral("option"), QStringLiteral("SHORT")}}},
    };
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = HttpBody::json(QJsonDocument(body).toJson(QJsonDocument::Compact));

    // The local pointer lives in the coroutine's frame and so holds the client for the whole wait.
    const std::shared_ptr<HttpClient> http = dioProvider(container);
    QCoro::Task<HttpResponse> posting = http->fetch(std::move(request));
    const HttpResponse response = co_await std::move(posting);
    // A reply that is not an object reads as an empty one, so it ends in the same "" as a reply
    // without the field.
    const QJsonValue shortLink = response.data.toObject().value(QStringLiteral("shortLink"));
    co_return shortLink.isString() ? shortLink.toString() : QString();
}

} // namespace tindral::ui
