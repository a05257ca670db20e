#pragma once

// The image host's side of the shelf covers: the no-thumbnail picture and the books' cover
// pictures, on the install host. An address not listed answers 404.
//
//   FakeCovers covers;
//   covers.pictures["/covers/101.jpg"] = jpegBytes;
//   answerCovers(service, covers);
//   config.configure(…, {{kNoThumbnailUrlKey, noThumbnailUrl(service)}});

#include "support/fake_service.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tindral::test {

inline constexpr auto kNoThumbnailPath = "/images/common/no_thumbnail.png";

struct FakeCovers
{
    QMap<QString, QByteArray> pictures; // by path on the install host
    QByteArray noThumbnail = defaultNoThumbnail();

    // A 1 × 1 grey PNG.
    [[nodiscard]] static QByteArray defaultNoThumbnail();
};

// The address of the no-thumbnail picture on this fake.
[[nodiscard]] QString noThumbnailUrl(const FakeService &service);
// The address of a cover picture on this fake.
[[nodiscard]] QString coverUrl(const FakeService &service, const QString &path);

void answerCovers(FakeService &service, const FakeCovers &covers = {});

} // namespace tindral::test
