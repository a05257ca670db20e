/*
 * Builds the library info reply and scripts the routes around it, so that the picture URLs a
 * client finds in the reply lead back to the same fake. libraryHeader() only makes the JSON;
 * answerShelf() puts it on its route together with the pictures and the short link. ApiOutage
 * works apart from the routes: it sets host overrides, which are asked before them, and a flag
 * shared with those overrides turns the 503 on and off without changing what is scripted.
 */
#include "support/fake_shelf.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace tindral::test {

namespace {

// 8 × 8 pictures of one colour.
QByteArray bluePng()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGMwKLiAFTEMLQkAytVcAS+/7z4AAAAASUVORK5CYII=");
}

QByteArray redPng()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGO44GCAFTEMLQkAaplQARqfGIQAAAAASUVORK5CYII=");
}

FakeReply picture(const QByteArray &png)
{
    FakeReply reply = FakeReply::stream(png);
    reply.contentType = "image/png";
    return reply;
}

} // namespace

// An optional field without a value leaves its key out of the reply. With `pictures` off the URL
// keys stay, as empty strings.
QJsonObject libraryHeader(const FakeService &service, const LibraryHeader &header)
{
    const QString install = service.baseUrl(FakeHost::install);
    QJsonObject info{
        {u"library_seq"_s, header.librarySeq},
        {u"member_nickname"_s, header.nickname},
        {u"library_memo"_s, u""_s},
        {u"is_paid"_s, header.paid},
        {u"is_pre_reader"_s, header.preReader ? u"Y"_s : u"N"_s},
        {u"member_thumb_url"_s, header.pictures ? install + QLatin1String(kAvatarPath) : QString()},
        {u"library_thumbnail"_s, header.pictures ? install + QLatin1String(kBackgroundPath) : QString()},
    };
    if (header.followers)
        info.insert(u"follower_count"_s, *header.followers);
    if (header.followings)
        info.insert(u"following_count"_s, *header.followings);
    if (header.goalCount) {
        info.insert(u"pagora_goal"_s,
                    QJsonObject{{u"goal_count"_s, *header.goalCount},
                                {u"pagora_count"_s, 12},
                                {u"pagora_goal_day_passed"_s, 5},
                                {u"goal_sucess_status"_s, header.goalStatus}});
    }
    if (header.favoriteName) {
        info.insert(
            u"favorite_book"_s,
            QJsonObject{{u"content_info"_s,
                         QJsonObject{{u"book_id"_s, u"501"_s},
                                     {u"content_name"_s, *header.favoriteName},
                                     {u"content_thumb_url"_s,
                                      header.pictures ? install + QLatin1String(kFavoriteThumbPath) : QString()}}}});
    }
    return info;
}

void answerShelf(FakeService &service, const FakeShelf &shelf)
{
    // An empty header leaves the route as an earlier call scripted it.
    if (!shelf.libraryInfo.isEmpty())
        service.on(FakeHost::apis, "GET", QLatin1String(kLibraryInfoPath), FakeReply::json(shelf.libraryInfo));
    service.on(FakeHost::install, "GET", QLatin1String(kAvatarPath), picture(bluePng()));
    service.on(FakeHost::install, "GET", QLatin1String(kBackgroundPath), picture(redPng()));
    service.on(FakeHost::install, "GET", QLatin1String(kFavoriteThumbPath), picture(bluePng()));
    QJsonObject reply;
    if (shelf.shortLink)
        reply.insert(u"shortLink"_s, *shelf.shortLink);
    // Only status 200 sends the link (or an empty object when there is none); any other, even 201,
    // goes out with the error body.
    service.on(kShortLinkHost, "POST", QLatin1String(kShortLinksPath),
               shelf.shortLinkStatus == 200
                   ? FakeReply::json(reply)
                   : FakeReply::json(QJsonObject{{u"error"_s, u"failed"_s}}, shelf.shortLinkStatus));
}

ApiOutage::ApiOutage(FakeService &service)
{
    // The overrides own a share of the flag, so they can still run on the hosts' threads once this
    // object is gone; the last state set then stays.
    const std::shared_ptr<std::atomic<bool>> on = m_on;
    const FakeService::Fallback answer = [on](const RecordedRequest &) -> std::optional<FakeReply> {
        // None hands the request on to the scripted routes.
        if (!on->load())
            return std::nullopt;
        return FakeReply::json(QJsonObject{{u"detail"_s, u"Service Unavailable"_s}}, 503);
    };
    for (FakeHost host : {FakeHost::api, FakeHost::apis, FakeHost::userAct})
        service.setOverride(host, answer);
}

} // namespace tindral::test
