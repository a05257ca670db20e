/*
 * Answers a fixed set of test ids: a status route that returns 503, several book routes, and
 * episodes recognised by a pattern. The books have known paths and are scripted as routes, while
 * the episodes go through a fallback that checks each id when a request comes in. The episodes
 * share one package, built while answerDevtools runs. The caller's hosts object receives the
 * status address, so it should be read after this call.
 */
#include "support/fake_devtools.h"

#include "support/zip_fixtures.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::test {
namespace {

constexpr int kStoryComicCode = 911;
constexpr int kEpisodeBookCode = 5001;
constexpr int kEpisodePages = 3;
constexpr int kPageWidth = 360;
constexpr int kPageHeight = 540;

bool isTestEpisode(const QString &uuid)
{
    // Static, so the expression is built on the first call and reused for later requests.
    static const QRegularExpression pattern{QString::fromLatin1(kDevEpisodePattern)};
    return pattern.match(uuid).hasMatch();
}

// The one path segment after `prefix` when it is a test episode id.
std::optional<QString> episodeAfter(const QString &path, const QString &prefix)
{
    if (!path.startsWith(prefix) || !path.endsWith(u'/'))
        return std::nullopt;
    // The closing slash is required and cut off, so the pattern sees the bare id. It is matched as
    // it came, without percent-decoding.
    const QString id = path.mid(prefix.size(), path.size() - prefix.size() - 1);
    return isTestEpisode(id) ? std::optional<QString>(id) : std::nullopt;
}

QJsonObject episodeJson(const QString &uuid)
{
    const QJsonObject book{{u"book_id"_s, QLatin1String(kDevEpisodeBookId)},
                           {u"content_code"_s, kEpisodeBookCode},
                           {u"content_name"_s, u"개발 테스트 스토리"_s},
                           {u"file_type_code"_s, kStoryComicCode}};
    // The last two characters of the id number the episode: they are shown as they are in the
    // title and read as hexadecimal for the order, so an id ending in "0a" sorts as 10. Characters
    // that are not hexadecimal give 0.
    return {{u"episode_uuid"_s, uuid},
            {u"book_id"_s, QLatin1String(kDevEpisodeBookId)},
            {u"title"_s, u"개발 테스트 "_s + uuid.right(2) + u"화"_s},
            {u"sort_number"_s, uuid.right(2).toInt(nullptr, 16)},
            {u"file_type_code"_s, kStoryComicCode},
            {u"book"_s, book}};
}

// A package of picture pages, each a plain colour with its number's shade.
QByteArray episodePackage()
{
    QList<ZipEntrySpec> pages;
    for (int page = 1; page <= kEpisodePages; ++page) {
        QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
        // Pages 1 to 3 get the hues 100, 200 and 300, far enough apart to tell the pages from one
        // another.
        image.fill(QColor::fromHsv(page * 100, 80, 230));
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer writes into `png` itself, so the array holds the whole picture once save()
        // has returned.
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            throw std::runtime_error("cannot write a test page");
        pages.append({.name = u"%1.png"_s.arg(page, 3, 10, QLatin1Char('0')), .content = png});
    }
    // writeZip works on a path, so the package takes a detour through a temporary folder, which is
    // removed on return. The file object is declared after the folder and therefore destroyed, and
    // closed, before the removal.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"episode.zip"_s);
    writeZip(path, pages);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the test episode package");
    return file.readAll();
}

std::optional<FakeReply> answerEpisodes(const QString &install, const RecordedRequest &request)
{
    if (request.method == "GET") {
        if (const auto uuid = episodeAfter(request.path, u"/contents/content/summary/episode/"_s))
            return FakeReply::json(episodeJson(*uuid));
        // The id decides whether to answer, not what: each test episode is sent to the same
        // package address.
        if (episodeAfter(request.path, u"/v3/viewer/episode/down-pc/"_s)) {
            return FakeReply::json(QJsonObject{{u"download_url"_s, install + QLatin1String(kDevEpisodePackagePath)},
                                               {u"signature"_s, QString()}});
        }
        return std::nullopt;
    }
    // Here the id comes in the body and not the path, so the pattern is applied after parsing. An
    // id that fails it falls through to nullopt, which leaves the request to other fakes.
    if (request.method == "POST" && request.path == u"/v3/library/bookread/episode/"_s) {
        const QString uuid = QJsonDocument::fromJson(request.body).object().value(u"episode_uuid"_s).toString();
        if (isTestEpisode(uuid))
            return FakeReply::json(QJsonObject{{u"episode_uuid"_s, uuid}, {u"view_percent"_s, 0}});
    }
    return std::nullopt;
}

// The one id fills both book_id and book_seq.
QJsonObject volume(const char *id, int order, const QString &name)
{
    return {{u"book_id"_s, QLatin1String(id)},
            {u"book_seq"_s, QLatin1String(id)},
            {u"order_num"_s, order},
            {u"book_name"_s, name}};
}

} // namespace

// Besides scripting the service, this writes into `hosts`, replacing any statusTestUrl already
// there. It throws std::runtime_error when the episode package cannot be built, by which time the
// routes above that step are already registered.
void answerDevtools(FakeService &service, QJsonObject &hosts)
{
    // On the web host: the API outage switch of the local run leaves it alone.
    service.on(FakeHost::web, "GET", QLatin1String(kStatusTestPath), FakeReply::text("Service Unavailable", 503));
    hosts.insert(u"statusTestUrl"_s, service.baseUrl(FakeHost::web) + QLatin1String(kStatusTestPath));

    const QString download = QLatin1String(kDevDownloadBookId);
    service.on(FakeHost::apis, "GET", u"/v3/viewer/download/%1/"_s.arg(download),
               FakeReply::json(QJsonObject{
                   {u"download_url"_s, service.baseUrl(FakeHost::install) + QLatin1String(kDevDownloadPath)},
                   {u"signature"_s, QString()}}));
    service.on(FakeHost::apis, "POST", u"/v3/viewer/pc/%1/open/"_s.arg(QLatin1String(kDevViewerBookId)),
               FakeReply::empty());
    // The book asked about is volume 2, so its neighbours carry the orders 1 and 3 and both
    // directions have somewhere to go.
    service.on(FakeHost::apis, "GET", u"/v3/viewer/next/%1/"_s.arg(QLatin1String(kDevNextBookId)),
               FakeReply::json(QJsonObject{{u"data"_s,
                                            QJsonObject{{u"series_name"_s, u"개발 테스트 시리즈"_s},
                                                        {u"series_order"_s, 2},
                                                        {u"is_series_reverse"_s, false},
                                                        {u"before_book"_s, volume("b00c0000000000f1", 1, u"1권"_s)},
                                                        {u"after_book"_s, volume("b00c0000000000f3", 3, u"3권"_s)}}}}));
    service.on(FakeHost::apis, "GET", u"/v3/viewer/transaction/book/%1/"_s.arg(QLatin1String(kDevTransactionBookId)),
               FakeReply::json(QJsonObject{{u"data"_s, QJsonObject{{u"status"_s, true}}}}));

    // In front of the other fakes' answers, for the test episodes only.
    const QString install = service.baseUrl(FakeHost::install);
    // The lambda runs long after this function has returned, so it keeps its own copy of the
    // install address.
    service.addFallback(FakeHost::apis,
                        [install](const RecordedRequest &request) { return answerEpisodes(install, request); });
    // Built once here and not per request, so repeated downloads get identical bytes.
    FakeReply package = FakeReply::stream(episodePackage());
    package.contentType = "application/zip";
    service.on(FakeHost::install, "GET", QLatin1String(kDevEpisodePackagePath), package);
}

} // namespace tindral::test
