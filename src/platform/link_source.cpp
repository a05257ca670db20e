/*
 * Recognises the client's links by their URL scheme, both among start arguments and in single
 * texts, and passes later links on as a signal.
 */
#include "platform/link_source.h"

#include <QUrl>

namespace tindral::platform {

bool isClientScheme(const QString &scheme)
{
    for (const char *known : kLinkSchemes) {
        if (scheme.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Text without a scheme, such as "/tmp/a", yields an empty one and matches nothing.
bool isClientLink(const QString &text) { return isClientScheme(QUrl(text).scheme()); }

LinkSource::LinkSource(QObject *parent)
    : QObject(parent)
{
}

std::optional<QString> LinkSource::linkArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (isClientLink(argument))
            return argument;
    }
    return std::nullopt;
}

// Passes the link on unchecked and leaves the launch link alone.
void LinkSource::deliver(const QString &link) { Q_EMIT linkReceived(link); }

} // namespace tindral::platform
