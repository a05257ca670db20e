/*
 * Turns a list of items into an appcast document and scripts it as one fixed reply on the install
 * host; a changed list needs another serveUpdateFeed().
 */
#include "support/fake_update_feed.h"

namespace tindral::test {

QByteArray appcastFeed(const QList<FeedItem> &items)
{
    QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>tindral</title>\n";
    for (const FeedItem &item : items) {
        // The URL sits in a quoted attribute: a bare ampersand from its query, or a quote, would
        // break the XML.
        xml += "<item><title>" + item.version.toUtf8() + "</title><version>" + item.version.toUtf8()
            + "</version><enclosure url=\"" + item.url.toHtmlEscaped().toUtf8() + "\" length=\""
            + QByteArray::number(item.length) + "\" type=\"application/octet-stream\"/></item>\n";
    }
    xml += "</channel>\n</rss>\n";
    return xml;
}

void serveUpdateFeed(FakeService &service, const QList<FeedItem> &items)
{
    FakeReply reply = FakeReply::text(appcastFeed(items));
    reply.contentType = "application/rss+xml";
    service.on(FakeHost::install, "GET", QStringLiteral("/tindral/appcast.xml"), reply);
}

} // namespace tindral::test
