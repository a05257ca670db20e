/*
 * Decides from an address alone how the web view treats it, keeping no state between calls.
 * isSameHostAndPath and loadableUrl parse their text strictly, and a failed parse gives a plain
 * text comparison or no result. originOf reduces an address to one comparable form, on which
 * isOnWebHost rests. The data image functions cut out the payload and pick a file extension for
 * it.
 */
#include "ui/web_view/web_url_rules.h"

#include "ui/web_view/web_view_settings.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace tindral::ui::webview {
namespace {

// First character of the base64 text → what the bytes start with.
constexpr std::array<std::pair<char, const char *>, 5> kPayloadExtensions{{
    {'/', "jpeg"},
    {'i', "png"},
    {'R', "gif"},
    {'U', "webp"},
    {'J', "pdf"},
}};

std::optional<QUrl> parsed(const QString &text)
{
    // Strict mode refuses malformed text that tolerant parsing would repair, such as a bare space.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// -1 marks a scheme without a web port, for which originOf returns no origin.
int defaultPort(const QString &scheme) { return scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1; }

} // namespace

bool isSameHostAndPath(const QString &a, const QString &b)
{
    const std::optional<QUrl> first = parsed(a);
    const std::optional<QUrl> second = parsed(b);
    if (!first || !second)
        return a == b;
    return first->host() == second->host() && first->path() == second->path();
}

std::optional<GnbTab> tabForUrl(const QString &url, const QString &webHost)
{
    if (isSameHostAndPath(url, tindral::url(GnbTab::home, webHost)))
        return GnbTab::home;
    for (const GnbTab tab : {GnbTab::story, GnbTab::feed, GnbTab::search, GnbTab::shelf}) {
        if (url == tindral::url(tab, webHost))
            return tab;
    }
    return std::nullopt;
}

std::optional<QString> libraryNumber(const QString &url)
{
    // Anchored at the end: /v4/library/12 passes, while /v4/library/12/ and /v4/library/12?x=1 do
    // not.
    static const QRegularExpression libraryPage(QStringLiteral("\\/v4\\/library\\/\\d+$"));
    static const QRegularExpression number(QStringLiteral("\\/library\\/(\\d+)(?:\\/|$)"));
    if (!libraryPage.match(url).hasMatch())
        return std::nullopt;
    const QRegularExpressionMatch match = number.match(url);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QUrl> loadableUrl(const QString &text)
{
    const std::optional<QUrl> url = parsed(text);
    if (!url)
        return std::nullopt;
    const QString scheme = url->scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || url->host().isEmpty())
        return std::nullopt;
    return url;
}

QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.host().isEmpty() || defaultPort(scheme) < 0)
        return {};
    QString origin = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower();
    const int port = url.port(defaultPort(scheme));
    if (port != defaultPort(scheme))
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

bool isOnWebHost(const QUrl &url, const QString &webHost)
{
    const QString origin = originOf(url);
    // Without the empty check, about:blank would count as on an empty web host, since neither has
    // an origin.
    return !origin.isEmpty() && origin == originOf(QUrl(webHost));
}

bool opensInBrowser(const QUrl &url, bool isMainFrame, const QString &productionWebHost)
{
    if (!isMainFrame)
        return false;
    const QString text = url.toString(QUrl::FullyEncoded);
    if (text.contains(QLatin1String(kIdentityVerificationUrl)))
        return false;
    // The whole address must be equal, so a terms page with a query or fragment stays in the view.
    return text == productionWebHost + QLatin1String(kMarketingTermsPath)
        || text == productionWebHost + QLatin1String(kThirdPartyTermsPath);
}

std::optional<QString> dataImagePayload(const QString &url)
{
    if (!url.startsWith(QLatin1String(kDataImagePrefix)))
        return std::nullopt;
    const QStringList parts = url.split(QLatin1Char(','));
    if (parts.size() < 2)
        return std::nullopt;
    return parts.at(1);
}

std::optional<QString> anyDataImagePayload(const QString &url)
{
    static const QRegularExpression dataImage(QStringLiteral("^data:image/[^,;]*;base64,"));
    if (!dataImage.match(url).hasMatch())
        return std::nullopt;
    // The pattern has matched a comma, so the second part exists.
    return url.split(QLatin1Char(',')).at(1);
}

QString dataImageExtension(const QString &payload)
{
    if (!payload.isEmpty()) {
        // Only the first character is looked at, not the content: "iVBO" gives png, "AAAA" gives
        // unknown.
        for (const auto &[first, extension] : kPayloadExtensions) {
            if (payload.front() == QLatin1Char(first))
                return QLatin1String(extension);
        }
    }
    return QStringLiteral("unknown");
}

} // namespace tindral::ui::webview
