/*
 * Answers batch-download requests from a catalogue of books held in memory. FakeBatch registers a
 * fallback on each of two hosts and shares the catalogue with the API one, so books added after
 * construction are served too. The API answers hand out package addresses on the install host,
 * whose fallback builds the bytes from the name in the path without consulting the catalogue. A
 * request that a fallback does not recognise is declined with nullopt. Lookups and add() meet on
 * the catalogue's mutex.
 */
#include "support/fake_batch.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

namespace tindral::test {

using namespace Qt::StringLiterals;

// Held through a shared_ptr by both FakeBatch and the API fallback, so it lives until the last of
// them is gone.
struct FakeBatch::Catalogue
{
    QMutex mutex;
    QHash<QString, FakeBatchBook> books;
    QString install;

    std::optional<FakeBatchBook> book(const QString &id)
    {
        const QMutexLocker lock(&mutex);
        // The book is copied out while the lock is held, so the caller can go on using it after a
        // later add() changes the hash.
        const auto found = books.constFind(id);
        return found == books.cend() ? std::nullopt : std::optional<FakeBatchBook>(*found);
    }
    // The serial an episode uuid "<id>-e<n>" belongs to.
    std::optional<FakeBatchBook> serialOf(const QString &uuid)
    {
        // The last "-e" is the cut, so an id may contain one itself: "a-e1-e12" belongs to "a-e1".
        // Without a marker the cut is -1, and with nothing before it 0; both give none. The lock
        // is left to book(), as QMutex is not recursive and taking it here too would deadlock.
        const qsizetype cut = uuid.lastIndexOf(u"-e"_s);
        return cut > 0 ? book(uuid.left(cut)) : std::nullopt;
    }
};

namespace {

constexpr int kPdfCode = 290;

QJsonObject bodyOf(const RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

// The one path segment after `prefix`, decoded; none when the path is not of that shape.
std::optional<QString> segmentAfter(const QString &path, const QString &prefix)
{
    if (!path.startsWith(prefix) || !path.endsWith(u'/'))
        return std::nullopt;
    // The closing slash is cut off: "/v3/library/books/series/30001/" gives "30001". For a path
    // equal to the prefix the length is -1, which mid() takes as "to the end", so the result is
    // empty and declined.
    const QString raw = path.mid(prefix.size(), path.size() - prefix.size() - 1);
    // Checked before decoding, so an id with an encoded slash still counts as one segment.
    if (raw.isEmpty() || raw.contains(u'/'))
        return std::nullopt;
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

// The name is percent-encoded to stay one path segment whatever the id holds; answerInstall
// decodes it again.
QJsonObject packageAddress(const QString &install, const QString &name)
{
    return {
        {u"download_url"_s, install + u"/packages/"_s + QString::fromUtf8(QUrl::toPercentEncoding(name)) + u".pdf"_s},
        {u"signature"_s, QString()}};
}

std::optional<FakeReply> answerApi(FakeBatch::Catalogue &catalogue, const RecordedRequest &request)
{
    const QString &path = request.path;
    if (request.method == "POST" && path == u"/v3/library/bookread/"_s) {
        QJsonArray content;
        // Unknown ids are skipped and the rest keep the order they were asked in.
        for (const QJsonValue &id : bodyOf(request).value(u"books"_s).toArray()) {
            if (const std::optional<FakeBatchBook> book = catalogue.book(id.toString()))
                content.append(book->toJson());
        }
        // None of these books: another fake of the service may know them.
        if (content.isEmpty())
            return std::nullopt;
        return FakeReply::json(QJsonObject{{u"content_info"_s, content}});
    }
    // Echoes the ids asked for, whether or not the catalogue knows them.
    if (request.method == "POST" && path == u"/v3/library/books/"_s)
        return FakeReply::json(QJsonObject{{u"books"_s, bodyOf(request).value(u"books"_s)}});
    if (request.method == "POST" && path == u"/contents/library/bookread/episode/all/"_s) {
        const std::optional<FakeBatchBook> book = catalogue.book(bodyOf(request).value(u"book_id"_s).toString());
        if (!book)
            return std::nullopt;
        QJsonArray episodes;
        // Episodes count from 1, as in their uuids. A known book with no episodes answers an empty
        // array, which is not the same as declining.
        for (int number = 1; number <= book->episodes; ++number) {
            QJsonObject read{{u"book_seq"_s, book->id}, {u"title"_s, u"%1화"_s.arg(number)}};
            if (!book->episodesWithoutUuid.contains(number))
                read.insert(u"episode_uuid"_s, FakeBatchBook::episodeUuid(book->id, number));
            episodes.append(read);
        }
        return FakeReply::json(episodes);
    }
    if (request.method == "POST" && path == u"/v3/library/bookread/episode/"_s) {
        return FakeReply::json(
            QJsonObject{{u"episode_uuid"_s, bodyOf(request).value(u"episode_uuid"_s)}, {u"view_percent"_s, 0}});
    }
    if (request.method != "GET")
        return std::nullopt;
    if (const auto id = segmentAfter(path, u"/v3/library/books/series/"_s)) {
        const std::optional<FakeBatchBook> series = catalogue.book(*id);
        if (!series)
            return std::nullopt;
        QJsonArray volumes;
        // A volume that was never added is still listed, with its id alone, so the series keeps
        // its length and order.
        for (const QString &volumeId : series->volumes) {
            const std::optional<FakeBatchBook> volume = catalogue.book(volumeId);
            volumes.append(volume ? volume->toJson() : QJsonObject{{u"book_id"_s, volumeId}});
        }
        return FakeReply::json(QJsonObject{{u"series_list"_s, volumes}});
    }
    if (const auto uuid = segmentAfter(path, u"/contents/content/summary/episode/"_s)) {
        const std::optional<FakeBatchBook> book = catalogue.serialOf(*uuid);
        if (!book)
            return std::nullopt;
        return FakeReply::json(QJsonObject{
            {u"episode_uuid"_s, *uuid}, {u"book_id"_s, book->id}, {u"title"_s, *uuid}, {u"book"_s, book->toJson()}});
    }
    if (const auto id = segmentAfter(path, u"/v3/viewer/download/"_s)) {
        if (!catalogue.book(*id))
            return std::nullopt;
        return FakeReply::json(packageAddress(catalogue.install, *id));
    }
    if (const auto uuid = segmentAfter(path, u"/v3/viewer/episode/down-pc/"_s)) {
        if (!catalogue.serialOf(*uuid))
            return std::nullopt;
        return FakeReply::json(packageAddress(catalogue.install, *uuid));
    }
    return std::nullopt;
}

std::optional<FakeReply> answerInstall(const RecordedRequest &request)
{
    const QString prefix = u"/packages/"_s;
    if (request.method != "GET" || !request.path.startsWith(prefix) || !request.path.endsWith(u".pdf"_s))
        return std::nullopt;
    // The cut comes before the decoding: "/packages/30002.pdf" loses its prefix and the four
    // characters of ".pdf", leaving "30002".
    const QString name = QUrl::fromPercentEncoding(request.path.mid(prefix.size()).chopped(4).toUtf8());
    FakeReply reply = FakeReply::stream(FakeBatch::packageBytes(name));
    reply.contentType = "application/pdf";
    return reply;
}

} // namespace

QJsonObject FakeBatchBook::toJson() const
{
    QJsonObject book{{u"book_id"_s, id},
                     {u"content_name"_s, u"묶음 도서 "_s + id},
                     {u"file_type_code"_s, fileTypeCode},
                     {u"is_adult"_s, isAdult}};
    // Unset optional fields are left out altogether, not sent as null.
    if (code)
        book.insert(u"download_result"_s, QJsonObject{{u"code"_s, *code}});
    if (seriesType)
        book.insert(u"series_type"_s, *seriesType);
    return book;
}

// The inverse of Catalogue::serialOf, which finds the book by this "-e" marker; change the two
// together.
QString FakeBatchBook::episodeUuid(const QString &bookId, int number) { return u"%1-e%2"_s.arg(bookId).arg(number); }

FakeBatch::FakeBatch(FakeService &service)
    : m_catalogue(std::make_shared<Catalogue>())
{
    // Set before the fallbacks are registered, because the answers read it without taking the
    // lock.
    m_catalogue->install = service.baseUrl(FakeHost::install);
    // The fallback captures the catalogue and not `this`, so it stays valid after the FakeBatch is
    // destroyed.
    const std::shared_ptr<Catalogue> catalogue = m_catalogue;
    // In front of what other fakes of the service answer, which keep the requests it declines.
    service.addFallback(FakeHost::apis,
                        [catalogue](const RecordedRequest &request) { return answerApi(*catalogue, request); });
    service.addFallback(FakeHost::install, answerInstall);
}

void FakeBatch::add(const FakeBatchBook &book)
{
    const QMutexLocker lock(&m_catalogue->mutex);
    // Adding an id again replaces the earlier book.
    m_catalogue->books.insert(book.id, book);
}

// The id is part of the bytes, so the packages of two books differ and a mixed-up download shows.
QByteArray FakeBatch::packageBytes(const QString &id) { return "%PDF-1.4 batch " + id.toUtf8() + "\n%%EOF\n"; }

void answerBatch(FakeService &service)
{
    // This object goes away when the function returns; the registered fallback keeps the catalogue
    // alive.
    FakeBatch batch(service);
    batch.add({.id = u"30001"_s, .seriesType = 1, .volumes = {u"30002"_s, u"30003"_s, u"30004"_s}});
    for (const QString &volume : {u"30002"_s, u"30003"_s, u"30004"_s})
        batch.add({.id = volume, .fileTypeCode = kPdfCode});
    batch.add({.id = u"30010"_s, .episodes = 4});
}

} // namespace tindral::test
