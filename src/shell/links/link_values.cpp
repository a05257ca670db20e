/*
 * Pure checks over strings and URLs that share no state and can be called in any order. Each one
 * refuses at the first test that fails.
 */
#include "shell/links/link_values.h"

namespace tindral::shell::links {
namespace {

constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kLastPrintable = 0x7e;

} // namespace

bool isHeaderValue(const QString &value)
{
    // An empty value never enters the loop and passes, so a caller that needs content tests for
    // that itself, as parseLoginLink does.
    for (const QChar c : value) {
        if (c.unicode() < kFirstPrintable || c.unicode() > kLastPrintable)
            return false;
    }
    return true;
}

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(u'\0'));
}

bool isOnWebHost(const QUrl &target, const QString &webHost)
{
    const QUrl host(webHost);
    if (!target.isValid() || !host.isValid() || target.host().isEmpty() || host.host().isEmpty())
        return false;
    const QString scheme = target.scheme().toLower();
    if (scheme != host.scheme().toLower())
        return false;
    // A missing port counts as the scheme's default, so https without a port equals https with
    // 443. Other schemes get -1, so there an explicit port matches only the same explicit port.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return target.host().compare(host.host(), Qt::CaseInsensitive) == 0
        && target.port(defaultPort) == host.port(defaultPort);
}

} // namespace tindral::shell::links
