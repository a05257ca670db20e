#pragma once

// The install host's appcast feed on the fake service: an RSS 2.0 document whose items carry a
// version and an enclosure, and the packages it points at.
//
//   serveUpdateFeed(service, {{"9.0.0", service.baseUrl(FakeHost::install) + "/tindral/t-9.0.0.zip", 4}});
//   service.on(FakeHost::install, "GET", "/tindral/t-9.0.0.zip", FakeReply::text("PKG!"));

#include "support/fake_service.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tindral::test {

struct FeedItem
{
    QString version;
    QString url;
    qint64 length = 0;
};

[[nodiscard]] QByteArray appcastFeed(const QList<FeedItem> &items);
// At "/tindral/appcast.xml".
void serveUpdateFeed(FakeService &service, const QList<FeedItem> &items);

} // namespace tindral::test
