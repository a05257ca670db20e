/*
 * Serves the no-thumbnail picture and the listed covers from memory, with one install-host route
 * per picture, and builds their addresses from the same base.
 */
#include "support/fake_covers.h"

namespace tindral::test {

QByteArray FakeCovers::defaultNoThumbnail()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGOYBwAAoACfz3DXOgAAAABJRU5ErkJggg==");
}

QString noThumbnailUrl(const FakeService &service)
{
    return service.baseUrl(FakeHost::install) + QLatin1String(kNoThumbnailPath);
}

// The path is appended as it stands, so it needs its leading slash, like the keys of `pictures`.
QString coverUrl(const FakeService &service, const QString &path) { return service.baseUrl(FakeHost::install) + path; }

void answerCovers(FakeService &service, const FakeCovers &covers)
{
    FakeReply placeholder = FakeReply::stream(covers.noThumbnail);
    placeholder.contentType = "image/png";
    service.on(FakeHost::install, "GET", QString::fromLatin1(kNoThumbnailPath), placeholder);
    for (auto it = covers.pictures.cbegin(); it != covers.pictures.cend(); ++it) {
        FakeReply picture = FakeReply::stream(it.value());
        // Judged by the path and not the bytes: an ending other than lower-case ".png" is sent as
        // JPEG.
        picture.contentType = it.key().endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg";
        service.on(FakeHost::install, "GET", it.key(), picture);
    }
}

} // namespace tindral::test
