/*
 * Turns one FakeMember into scripted replies on a FakeService. answerMember reads the struct once
 * while it registers the routes, so a later change to the member shows only after another call.
 * Unset optionals mostly become missing keys, which lets a test produce partial replies. The
 * routes are split between the api and apis hosts, and a request sent to the wrong one of the two
 * finds no route here.
 */
#include "support/fake_member.h"

using namespace Qt::StringLiterals;

namespace tindral::test {
namespace {

// Wraps the data in the envelope of the member-information and device calls. Only an undefined
// value drops RESP_DATA; a null value is written as null.
QJsonObject respOk(const QJsonValue &data)
{
    QJsonObject reply{{u"RESP_CD"_s, 200}, {u"RESP_MSG"_s, u"OK"_s}};
    if (!data.isUndefined())
        reply.insert(u"RESP_DATA"_s, data);
    return reply;
}

// Takes and returns the object by value, so calls can be chained and an unset value hands the
// object back unchanged.
QJsonObject withOptionalText(QJsonObject object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
    return object;
}

} // namespace

// The one book id fills book_id, book_seq and the episode's own book_id, so the three always
// agree.
QJsonObject FakeMember::lastReadEpisode(const QString &bookId, const QString &episodeUuid)
{
    return {{u"book_id"_s, bookId},
            {u"book_seq"_s, bookId},
            {u"episode"_s, QJsonObject{{u"episode_uuid"_s, episodeUuid}, {u"book_id"_s, bookId}}}};
}

void answerMember(FakeService &service, const FakeMember &member)
{
    // The session refresh goes to the first API host; the member client's other calls to the
    // second.
    const QJsonObject data = member.sessionAfter ? QJsonObject{{u"session_id"_s, *member.sessionAfter}} : QJsonObject{};
    // Without a new session id, data is still sent, as an empty object.
    service.on(FakeHost::api, "POST", u"/v3/member/session/refresh/"_s,
               FakeReply::json(QJsonObject{{u"data"_s, data}, {u"host"_s, u"fake"_s}, {u"time"_s, 1714521600}}));
    service.on(
        FakeHost::apis, "GET", u"/v3/member/myinfo"_s,
        FakeReply::json(QJsonObject{
            {u"data"_s, QJsonObject{{u"member_seq"_s, member.memberSeq}, {u"library_seq"_s, member.librarySeq}}}}));
    // With both flags unset the status reply is a bare {}.
    QJsonObject status = withOptionalText({}, u"free_payment_yn"_s, member.freePaymentYn);
    status = withOptionalText(status, u"is_kovanet_mediapack_logging"_s, member.partnerLogging);
    service.on(FakeHost::apis, "GET", u"/v1/member/status/"_s, FakeReply::json(status));
    service.on(FakeHost::apis, "DELETE", u"/v3/member/logout/"_s, FakeReply::json(QJsonObject{{u"result"_s, u"ok"_s}}));

    // Subscription and PC-viewer report: the member-information client, first API host.
    service.on(FakeHost::api, "GET", u"/v1/memberinfo/get_member_premium"_s, FakeReply::json(respOk(member.premium)));
    // QJsonValue() is null and not undefined, so a member without first-free data gets
    // "RESP_DATA": null and the key stays.
    service.on(FakeHost::api, "GET", u"/v1/memberinfo/first_free_subscribe/"_s,
               FakeReply::json(respOk(member.firstFree ? QJsonValue(*member.firstFree) : QJsonValue())));
    service.on(FakeHost::api, "POST", u"/v1/memberinfo/pc_viewer_device"_s, FakeReply::text("OK"));

    // Devices: the device client, first API host.
    service.on(FakeHost::api, "GET", u"/v1/device/list"_s, FakeReply::json(respOk(member.devices)));
    service.on(FakeHost::api, "POST", u"/v1/device/"_s, FakeReply::json(respOk(QJsonObject{})));

    // Library: second API host.
    service.on(FakeHost::apis, "GET", u"/v3/library/info/"_s,
               FakeReply::json(QJsonObject{{u"library_seq"_s, member.librarySeq},
                                           {u"member_nickname"_s, u"책벌레"_s},
                                           {u"library_memo"_s, u""_s}}));
    // count and content_info are set from the same optional: 1 with the item, or 0 without it.
    QJsonObject lastRead{{u"count"_s, member.lastRead ? 1 : 0}};
    if (member.lastRead)
        lastRead.insert(u"content_info"_s, *member.lastRead);
    service.on(FakeHost::apis, "GET", u"/v3/library/bookread/last_readed/"_s, FakeReply::json(lastRead));
    // Here the code is the text "200", unlike the numeric RESP_CD above. An empty list is sent as
    // "books": [], while an unset one leaves the key out.
    QJsonObject books{{u"code"_s, u"200"_s}};
    if (member.readingBooks)
        books.insert(u"books"_s, QJsonArray::fromStringList(*member.readingBooks));
    service.on(FakeHost::apis, "GET", u"/v3/library/bookread/reading/"_s, FakeReply::json(books));
    // This reply carries no code, so an unset list makes it {}.
    QJsonObject episodes;
    if (member.readingEpisodes)
        episodes.insert(u"episode_uuid"_s, QJsonArray::fromStringList(*member.readingEpisodes));
    service.on(FakeHost::apis, "GET", u"/contents/library/bookread/episode/reading/"_s, FakeReply::json(episodes));

    // The partner's app-session log answers with text the client drops.
    service.on(FakeHost::apis, "POST", u"/v1/external/kovanet/log/app-session/"_s, FakeReply::text("ok"));
}

} // namespace tindral::test
