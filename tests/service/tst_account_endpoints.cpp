/*
 * Runs the account-side HTTP repositories (library, content, review, member, member info, device,
 * business member) against a fake service and checks both directions of the exchange. A table row
 * pairs the expected request with a canned reply, a lambda that makes the repository call, and the
 * text its decoded result should give. The first table goes to checkEndpoint; the second holds
 * unusual replies and compares the outcome of runCall alone. The last test builds its own harness
 * without a stored session. Replies are registered before a call is made, since the call waits for
 * its answer.
 */
#include "service/rest/b2b_repository.h"
#include "service/rest/content_repository.h"
#include "service/rest/device_repository.h"
#include "service/rest/library_repository.h"
#include "service/rest/member_info_repository.h"
#include "service/rest/member_repository.h"
#include "service/rest/review_repository.h"

#include "endpoint_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tindral;
using namespace tindral::test;

namespace {

// Base URL of the fake service's second API host, for the repository calls that take their host as
// an argument. It has to come from the running FakeService, so it is asked for inside the row's
// lambda and not while the table is built.
QString apisHost(const FakeService &s)
{
    return s.baseUrl(FakeHost::apis);
}

// Turns an untyped reply into one line of text, so that rows whose call returns raw JSON can be
// compared with a literal. QJsonObject keeps its keys sorted, so an expected text with several
// keys has to list them in that order.
QString compact(const QJsonValue &value)
{
    // QJsonDocument can wrap just an object or an array, hence the two branches; {"ok": true}
    // comes out as {"ok":true}, without the space.
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // Scalars, null and undefined have no document form and go through textOf, like the fields of
    // the typed models.
    return textOf(value);
}

// Device description shared by the session refresh, which sends it as JSON, and the device
// registration, which sends it as a form. Both rows spell out these values in their expected
// request, so a change here has to be made in both. The os_ver "mac" they also expect is not set
// here; it comes from the model.
PCDeviceModel thisComputer()
{
    PCDeviceModel device;
    device.chanCode = QStringLiteral("38");
    device.osDiv = QStringLiteral("F");
    device.appVer = QStringLiteral("1.4.0");
    device.modelName = QStringLiteral("MacBookPro18,3");
    return device;
}

// Reply shared by the two premium calls, which check different fields of it. The flags arrive as
// "Y" and "N" but decode to booleans, while premium_grade is a plain number.
const char *const kPremiumReply = R"({"RESP_CD": 200, "RESP_MSG": "OK",
    "RESP_DATA": {"premium_yn": "Y", "free_payment_yn": "N", "is_b2b": "N", "premium_grade": 2}})";

} // namespace

// Qt Test finds the private slots through the meta-object and pairs a test with the slot of the
// same name plus "_data". The data slot runs first, then the test slot runs once per row, so a
// failing row is reported under its own name and the later rows still run.
class TestAccountEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per repository call with an ordinary reply. The fields of Endpoint are given by
    // designated initializers, which C++ requires in declaration order: a new row has to keep the
    // order host, method, path, query, session, body or form, reply, call, decoded.
    void endpointsSendAndDecode_data()
    {
        // The column has to exist before the first newRow, and its name has to match the variable
        // in QFETCH, which looks the value up by that name.
        QTest::addColumn<Endpoint>("row");

        // Library: the second API host.
        QTest::newRow("getLibraryInfo") << Endpoint{
            .method = "GET", .path = "/v3/library/info/", .query = {{"library_seq", "77"}}, .session = "true",
            .reply = FakeReply::rawJson(R"({"library_seq": 77, "member_nickname": "책벌레", "is_pre_reader": "Y", "library_memo": null,
                "pagora_goal": {"goal_count": 30, "pagora_count": 12}})"),
            .call = [](Container &c, const FakeService &) {
                // The lambda runs when the row is tested, not when the table is filled, so it gets
                // its container and service as parameters. The null library_memo becomes an empty
                // string, which leaves the two spaces between the separators in the expected text;
                // is_pre_reader goes from "Y" to true.
                const auto m = awaitTask(libraryRepositoryProvider(c).getLibraryInfo(QStringLiteral("77")));
                return parts({textOf(m.librarySeq), textOf(m.memberNickname), textOf(m.isPreReader), m.libraryMemo,
                              textOf(m.pagoraGoal->pagoraCount)});
            },
            .decoded = "77 | 책벌레 | true |  | 12"};

        QTest::newRow("getLastReadBook") << Endpoint{
            .method = "GET", .path = "/v3/library/bookread/last_readed/", .session = "true",
            .reply = FakeReply::rawJson(R"({"timestamp": 1718000000, "library_book_count": 12,
                "content_info": {"book_id": "1001", "content_name": "작은 아씨들", "episode": {"episode_uuid": "ep-1"}}})"),
            .call = [](Container &c, const FakeService &) {
                // Follows two nested optional objects, content_info and the episode within it. The
                // arrow does not check for a missing value, so the canned reply has to contain
                // both.
                const auto m = awaitTask(libraryRepositoryProvider(c).getLastReadBook());
                return parts({textOf(m.contentInfo->bookId), textOf(m.contentInfo->contentName),
                              textOf(m.contentInfo->episode->episodeUuid), textOf(m.libraryBookCount)});
            },
            .decoded = "1001 | 작은 아씨들 | ep-1 | 12"};

        // Every id of the shelf reply stays a book of its own.
        QTest::newRow("postLibraryBooks") << Endpoint{
            .method = "POST", .path = "/v3/library/books/", .session = "true", .body = R"({"books":["1001","1002"],"certificate":"Y"})",
            .reply = FakeReply::rawJson(R"({"bookshelf_seq": 3, "bookshelf_name": "기본 책장", "books": ["1001", "1002"]})"),
            .call = [](Container &c, const FakeService &) {
                // The second member of the body, true, is sent as "certificate":"Y". In the reply
                // the ids are bare strings, yet they are read back as book objects: "1001" ends up
                // as books->at(0).bookId.
                const auto m = awaitTask(libraryRepositoryProvider(c).postLibraryBooks(
                    LibraryBookBody{{QStringLiteral("1001"), QStringLiteral("1002")}, true}));
                return parts({textOf(m.bookshelfSeq), textOf(m.bookshelfName), textOf(m.books->at(0).bookId), textOf(m.books->at(1).bookId)});
            },
            .decoded = "3 | 기본 책장 | 1001 | 1002"};

        // The flag passed to the call travels in the query as is_update_read_at=true, apart from
        // the body. The body is built without its second member here, and the expected JSON has no
        // certificate key.
        QTest::newRow("postBookRead") << Endpoint{
            .method = "POST", .path = "/v3/library/bookread/", .query = {{"is_update_read_at", "true"}}, .session = "true",
            .body = R"({"books":["1001"]})",
            .reply = FakeReply::rawJson(R"({"count": 1, "content_info": [{"book_id": "1001", "read_percent": "37"}]})"),
            .call = [](Container &c, const FakeService &) {
                // The reply names the book by book_id alone, and the row reads it through bookSeq,
                // so it checks that this key also fills that field. read_percent arrives as the
                // string "37".
                const auto m = awaitTask(libraryRepositoryProvider(c).postBookRead(true, LibraryBookBody{{QStringLiteral("1001")}}));
                return parts({textOf(m.count), textOf(m.contentInfo->at(0).bookSeq), textOf(m.contentInfo->at(0).readPercent)});
            },
            .decoded = "1 | 1001 | 37"};

        // The sizes come in two JSON kinds, view_percent as a number and file_size as a string,
        // and both have to be readable from one reply.
        QTest::newRow("postEpisodeRead") << Endpoint{
            .method = "POST", .path = "/v3/library/bookread/episode/", .session = "true", .body = R"({"episode_uuid":"ep-1"})",
            .reply = FakeReply::rawJson(R"({"episode_uuid": "ep-1", "view_percent": 40, "file_size": "2048"})"),
            .call = [](Container &c, const FakeService &) {
                const auto m = awaitTask(libraryRepositoryProvider(c).postEpisodeRead(QStringLiteral("ep-1")));
                return parts({textOf(m.episodeUuid), textOf(m.viewPercent), textOf(m.fileSize)});
            },
            .decoded = "ep-1 | 40 | 2048"};

        QTest::newRow("postEpisodeReadAll") << Endpoint{
            .method = "POST", .path = "/contents/library/bookread/episode/all/", .session = "true", .body = R"({"book_id":"1001"})",
            .reply = FakeReply::rawJson(R"([{"episode_uuid": "ep-1", "view_percent": 100}, {"episode_uuid": "ep-2"}])"),
            .call = [](Container &c, const FakeService &) {
                // The reply is a bare array, so the result is the list itself with no wrapping
                // model. The second element has no view_percent, which must not stop the list from
                // being read; its uuid is checked for that reason.
                const auto m = awaitTask(libraryRepositoryProvider(c).postEpisodeReadAll(QStringLiteral("1001")));
                return parts({textOf(m.at(0).episodeUuid), textOf(m.at(0).viewPercent), textOf(m.at(1).episodeUuid)});
            },
            .decoded = "ep-1 | 100 | ep-2"};

        QTest::newRow("getBookSeries") << Endpoint{
            .method = "GET", .path = "/v3/library/books/series/1001/", .session = "true",
            .reply = FakeReply::rawJson(R"({"series_master_seq": 9, "series_name": "토지", "is_series_completed": true,
                "series_list": [{"book_id": "1001"}, {"book_id": "1002"}]})"),
            .call = [](Container &c, const FakeService &) {
                // The book id is part of the path, not of the query. Taking the second entry of
                // series_list shows that the list goes beyond its first element and keeps its
                // order: at(1) is 1002.
                const auto m = awaitTask(libraryRepositoryProvider(c).getBookSeries(QStringLiteral("1001")));
                return parts({textOf(m.seriesMasterSeq), textOf(m.seriesName), textOf(m.seriesList->at(1).bookId)});
            },
            .decoded = "9 | 토지 | 1002"};

        // The key episode_uuid holds a list here, unlike the single string it holds in the other
        // episode replies. textOf writes the list in brackets with a comma and a space between the
        // items.
        QTest::newRow("getReadingEpisodes") << Endpoint{
            .method = "GET", .path = "/contents/library/bookread/episode/reading/", .session = "true",
            .reply = FakeReply::rawJson(R"({"episode_uuid": ["ep-1", "ep-7"]})"),
            .call = [](Container &c, const FakeService &) { return textOf(awaitTask(libraryRepositoryProvider(c).getReadingEpisodes()).episodeUuid); },
            .decoded = "[ep-1, ep-7]"};

        QTest::newRow("getReadingBooks") << Endpoint{
            .method = "GET", .path = "/v3/library/bookread/reading/", .session = "true",
            .reply = FakeReply::rawJson(R"({"code": "0000", "result_code": "OK", "message": "성공", "books": ["1001", "1003"]})"),
            .call = [](Container &c, const FakeService &) {
                // The code is text: "0000" has to keep its leading zeros, which a conversion to a
                // number would reduce to 0.
                const auto m = awaitTask(libraryRepositoryProvider(c).getReadingBooks());
                return parts({textOf(m.code), textOf(m.message), textOf(m.books)});
            },
            .decoded = "0000 | 성공 | [1001, 1003]"};

        // Content: the reads take the second API host as an argument; the deep link uses the
        // content area's own host and needs no session.
        QTest::newRow("getBookSummary") << Endpoint{
            .method = "GET", .path = "/v3/content/summary/book/1001/", .session = "true",
            .reply = FakeReply::rawJson(R"({"book_id": "1001", "content_seq": 555, "content_name": "작은 아씨들", "file_type_code": 288})"),
            .call = [](Container &c, const FakeService &s) {
                // As with the read books, bookSeq is filled from the reply's book_id. content_seq
                // is a separate number, 555, so a mix-up of the two ids would show in the result.
                const auto m = awaitTask(contentRepositoryProvider(c).getBookSummary(apisHost(s), QStringLiteral("1001")));
                return parts({textOf(m.bookSeq), textOf(m.contentSeq), textOf(m.contentName)});
            },
            .decoded = "1001 | 555 | 작은 아씨들"};

        QTest::newRow("getEpisodeSummary") << Endpoint{
            .method = "GET", .path = "/contents/content/summary/episode/ep-1/", .session = "true",
            .reply = FakeReply::rawJson(R"({"episode_uuid": "ep-1", "title": "1화", "book_id": "9999", "book": {"book_id": "1001"}})"),
            .call = [](Container &c, const FakeService &s) {
                // The reply carries two different book ids on purpose: 9999 at the top level and
                // 1001 inside the nested book. The expected 1001 pins down that the nested one
                // wins.
                const auto m = awaitTask(contentRepositoryProvider(c).getEpisodeSummary(apisHost(s), QStringLiteral("ep-1")));
                return parts({textOf(m.episodeUuid), textOf(m.title), textOf(m.bookId)});
            },
            .decoded = "ep-1 | 1화 | 1001"};

        QTest::newRow("getEpisodes") << Endpoint{
            .method = "GET", .path = "/contents/content/b1/episodes/",
            .query = {{"page", "1"}, {"size", "1"}, {"ordering", "sort_number"}}, .session = "true",
            .reply = FakeReply::rawJson(R"({"count": 24, "final_yn": "N", "results": [{"episode_uuid": "ep-1", "episode_read": {"read_percent": 100}}]})"),
            .call = [](Container &c, const FakeService &s) {
                // The count is the field from the reply, 24, and not the length of results, which
                // holds a single episode here. The read percentage sits one level deeper, in
                // episode_read.
                const auto m = awaitTask(contentRepositoryProvider(c).getEpisodes(apisHost(s), QStringLiteral("b1"), QStringLiteral("sort_number"), 1, 1));
                return parts({textOf(m.count), textOf(m.results->at(0).episodeUuid), textOf(m.results->at(0).episodeRead->readPercent)});
            },
            .decoded = "24 | ep-1 | 100"};

        // The host is named because this call does not go to the second API host. Session "false"
        // is the expected marker of a call without a session, where the neighbouring rows expect
        // "true".
        QTest::newRow("postContentDeep") << Endpoint{
            .host = FakeHost::api, .method = "POST", .path = "/v3/content/deep", .session = "false",
            .body = R"({"key":"k-1","value":"sso-address"})", .reply = FakeReply::rawJson(R"({"result": "ok"})"),
            .call = [](Container &c, const FakeService &) {
                const QJsonObject body{{QStringLiteral("key"), QStringLiteral("k-1")}, {QStringLiteral("value"), QStringLiteral("sso-address")}};
                return compact(awaitTask(contentRepositoryProvider(c).postContentDeep(body)));
            },
            .decoded = R"({"result":"ok"})"};

        QTest::newRow("getReviewPoint") << Endpoint{
            .method = "GET", .path = "/v3/review/point/1001/", .session = "true",
            .reply = FakeReply::rawJson(R"({"review_seq": 5, "content_seq": "1001", "content_point": 4, "read_yn": "Y"})"),
            .call = [](Container &c, const FakeService &) {
                // read_yn stays the text "Y" in this model; it is not turned into a boolean as the
                // premium flags are. content_seq is sent as a string and left out of the
                // comparison.
                const auto m = awaitTask(reviewRepositoryProvider(c).getReviewPoint(QStringLiteral("1001")));
                return parts({textOf(m.reviewSeq), textOf(m.contentPoint), textOf(m.readYn)});
            },
            .decoded = "5 | 4 | Y"};

        // Member: the callers read the untyped replies into the member models.
        QTest::newRow("getMyInfo") << Endpoint{
            .method = "GET", .path = "/v3/member/myinfo", .session = "true",
            .reply = FakeReply::rawJson(R"({"data": {"member_seq": 501, "library_seq": 77}})"),
            .call = [](Container &c, const FakeService &) {
                // The repository returns the JSON as it came, so the caller has to take out "data"
                // first. A missing key would give an undefined value, and toObject() would turn
                // that into an empty object without an error, so the ids are compared to show that
                // the right level was read.
                const QJsonValue reply = awaitTask(memberRepositoryProvider(c).getMyInfo());
                const auto m = MemberInfoModel::fromJson(reply[QStringLiteral("data")].toObject());
                return parts({textOf(m.memberSeq), textOf(m.librarySeq)});
            },
            .decoded = "501 | 77"};

        QTest::newRow("getMemberStatus") << Endpoint{
            .method = "GET", .path = "/v1/member/status/", .session = "true",
            .reply = FakeReply::rawJson(R"({"free_payment_yn": "N", "is_kovanet_mediapack_logging": "Y"})"),
            .call = [](Container &c, const FakeService &) {
                // There is no "data" envelope in this reply, so the model reads the top-level
                // object. Both flags keep their text form, "N" and "Y".
                const auto m = MemberStatusModel::fromJson(awaitTask(memberRepositoryProvider(c).getMemberStatus()).toObject());
                return parts({textOf(m.freePaymentYn), textOf(m.isKovanetMediapackLogging)});
            },
            .decoded = "N | Y"};

        // The one DELETE in the table. The reply is passed through untyped, so compact has to give
        // back the same object.
        QTest::newRow("logout") << Endpoint{
            .method = "DELETE", .path = "/v3/member/logout/", .session = "true", .reply = FakeReply::rawJson(R"({"RESP_CD": 200})"),
            .call = [](Container &c, const FakeService &) { return compact(awaitTask(memberRepositoryProvider(c).logout())); },
            .decoded = R"({"RESP_CD":200})"};

        // The session refresh goes to the first API host, as JSON.
        QTest::newRow("refreshSession") << Endpoint{
            .host = FakeHost::api, .method = "POST", .path = "/v3/member/session/refresh/", .session = "true",
            .body = R"({"chan_code":"38","os_div":"F","os_ver":"mac","app_ver":"1.4.0","model_name":"MacBookPro18,3"})",
            .reply = FakeReply::rawJson(R"({"data": {"session_id": "S-8b21"}, "host": "api", "time": 1718000000})"),
            .call = [](Container &c, const FakeService &s) {
                // The first API host is passed in explicitly, in line with the host of the row.
                // The body expects five fields although thisComputer sets four, because os_ver is
                // supplied by the model. The session id is read from inside "data", the time from
                // the level above.
                const auto m = awaitTask(memberRepositoryProvider(c).refreshSession(s.baseUrl(FakeHost::api), thisComputer()));
                return parts({textOf(m.data->sessionId), textOf(m.time)});
            },
            .decoded = "S-8b21 | 1718000000"};

        QTest::newRow("postMemberHistory") << Endpoint{
            .method = "POST", .path = "/v3/member/history/", .session = "true",
            .body = R"({"service_type":1,"service_id":"1001","detail":{"view_percent":37}})",
            .reply = FakeReply::rawJson(R"({"ok": true})"),
            .call = [](Container &c, const FakeService &) {
                // The body is built from an id and a detail object alone; the service_type of 1 in
                // the expected JSON is added by MemberHistoryBody. The detail object is nested as
                // it is, with 37 as a number.
                const MemberHistoryBody body{QStringLiteral("1001"), QJsonObject{{QStringLiteral("view_percent"), 37}}};
                return compact(awaitTask(memberRepositoryProvider(c).postMemberHistory(body)));
            },
            .decoded = R"({"ok":true})"};

        // A return address with its own query travels as one value.
        QTest::newRow("getSso") << Endpoint{
            .method = "GET", .path = "/v1/member/sso/pagora/", .query = {{"next", "https://web.example/v3/product?tab=1&plan=a b"}},
            .session = "true", .reply = FakeReply::json(QJsonObject{{QStringLiteral("sso_auth_url"), QStringLiteral("https://auth.example/sso?t=1")}}),
            .call = [](Container &c, const FakeService &) {
                // The address contains "?", "&", "=" and a space. Unless these are encoded, the
                // "&" would end the value at "tab=1" and make "plan" a parameter of its own; the
                // row expects a single "next" entry holding the whole address.
                const QJsonValue reply = awaitTask(memberRepositoryProvider(c).getSso(QStringLiteral("https://web.example/v3/product?tab=1&plan=a b")));
                return reply[QStringLiteral("sso_auth_url")].toString();
            },
            .decoded = "https://auth.example/sso?t=1"};

        // Member info: the device registration is the one form body and the one text reply.
        QTest::newRow("postPcViewerDevice") << Endpoint{
            .host = FakeHost::api, .method = "POST", .path = "/v1/memberinfo/pc_viewer_device", .session = "true",
            .form = {{"chan_code", "38"}, {"os_div", "F"}, {"os_ver", "mac"}, {"app_ver", "1.4.0"}, {"model_name", "MacBookPro18,3"}},
            .reply = FakeReply::text("등록 완료"),
            .call = [](Container &c, const FakeService &) {
                // The form is filled from the same ordered object that toJson gives, so the field
                // names and their order are defined in one place, the model. The repository takes
                // a finished form and knows nothing about the device model.
                HttpFormData form;
                const json::OrderedObject fields = thisComputer().toJson();
                for (const QString &key : fields.keys())
                    form.add(key, fields.value(key).toString());
                // The reply is plain text and is returned without any JSON parsing. Its Korean
                // characters also check that the bytes are read in the right encoding.
                return awaitTask(memberInfoRepositoryProvider(c).postPcViewerDevice(form));
            },
            .decoded = "등록 완료"};

        QTest::newRow("getFirstFreeSubscribe") << Endpoint{
            .host = FakeHost::api, .method = "GET", .path = "/v1/memberinfo/first_free_subscribe/", .session = "true",
            .reply = FakeReply::rawJson(kPremiumReply),
            .call = [](Container &c, const FakeService &) {
                // Reads three fields of the shared reply: "Y" gives true, "N" gives false, and the
                // grade 2 stays a number.
                const auto m = awaitTask(memberInfoRepositoryProvider(c).getFirstFreeSubscribe());
                return parts({textOf(m.respData->premiumYn), textOf(m.respData->freePaymentYn), textOf(m.respData->premiumGrade)});
            },
            .decoded = "true | false | 2"};

        QTest::newRow("getMemberPremium") << Endpoint{
            .host = FakeHost::api, .method = "GET", .path = "/v1/memberinfo/get_member_premium", .session = "true",
            .reply = FakeReply::rawJson(kPremiumReply),
            .call = [](Container &c, const FakeService &) {
                // Takes the message from the outer level and is_b2b from RESP_DATA, two fields
                // that the row before it leaves unchecked.
                const auto m = awaitTask(memberInfoRepositoryProvider(c).getMemberPremium());
                return parts({textOf(m.respMsg), textOf(m.respData->isB2b)});
            },
            .decoded = "OK | false"};

        // Devices.
        QTest::newRow("postDevice") << Endpoint{
            .host = FakeHost::api, .method = "POST", .path = "/v1/device/", .session = "true",
            .body = R"({"udid":"d-1","device_type":"pc","device_name":"서재 맥","device_os":"mac","model_name":"MacBookPro18,3"})",
            .reply = FakeReply::rawJson(R"({"RESP_CD": 200})"),
            .call = [](Container &c, const FakeService &) {
                // The expected body holds just the five fields set here, so setting another one
                // means extending the JSON in the row as well.
                DeviceModel device;
                device.udid = QStringLiteral("d-1");
                device.deviceType = QStringLiteral("pc");
                device.deviceName = QStringLiteral("서재 맥");
                device.deviceOs = QStringLiteral("mac");
                device.modelName = QStringLiteral("MacBookPro18,3");
                return compact(awaitTask(deviceRepositoryProvider(c).postDevice(device)));
            },
            .decoded = R"({"RESP_CD":200})"};

        QTest::newRow("getDeviceList") << Endpoint{
            .host = FakeHost::api, .method = "GET", .path = "/v1/device/list", .session = "true",
            .reply = FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": {"DELETE_LIMIT": 3, "DEVICE_COUNT": 2,
                "DEVICES": [{"UDID": "d-1", "DEVICE_TYPE": "pc", "CURRRENT_DEVICE_YN": "Y"}, {"UDID": "d-2", "DEVICE_TYPE": "mobile"}]}})"),
            .call = [](Container &c, const FakeService &) {
                // The reply uses upper-case keys at every level, from RESP_DATA down to the
                // entries of DEVICES. The second device has no CURRRENT_DEVICE_YN, and its udid is
                // checked to show that an entry without the flag is still read; for the first, "Y"
                // becomes true.
                const auto m = awaitTask(deviceRepositoryProvider(c).getDeviceList());
                return parts({textOf(m.respData->deleteLimit), textOf(m.respData->deviceCount), textOf(m.respData->devices->at(0).udid),
                              textOf(m.respData->devices->at(0).currrentDeviceYn), textOf(m.respData->devices->at(1).udid)});
            },
            .decoded = "3 | 2 | d-1 | true | d-2"};

        // Business members: both calls take the second API host as an argument.
        QTest::newRow("sendAuthEmail") << Endpoint{
            .method = "POST", .path = "/v1/b2b/auth_email/send/", .session = "true", .body = R"({"email":"reader@company.example"})",
            .reply = FakeReply::rawJson(R"({"code": "0000", "message": "인증 메일을 보냈습니다."})"),
            .call = [](Container &c, const FakeService &s) {
                // The address goes in a JSON body, not in the query, and the caller builds the
                // object itself instead of using a model.
                const QJsonObject body{{QStringLiteral("email"), QStringLiteral("reader@company.example")}};
                const auto m = awaitTask(b2BRepositoryProvider(c).sendAuthEmail(apisHost(s), body));
                return parts({textOf(m.code), textOf(m.message)});
            },
            .decoded = "0000 | 인증 메일을 보냈습니다."};

        QTest::newRow("checkAuthEmail") << Endpoint{
            .method = "POST", .path = "/v1/b2b/auth_email/check/", .session = "true",
            .body = R"({"auth_code":"482913","email":"reader@company.example"})",
            .reply = FakeReply::rawJson(R"({"code": "E401", "result_code": "FAIL", "message": "인증 번호가 다릅니다."})"),
            .call = [](Container &c, const FakeService &s) {
                // QJsonObject sorts its keys, which is why the expected body starts with auth_code
                // although email is inserted first.
                const QJsonObject body{{QStringLiteral("email"), QStringLiteral("reader@company.example")},
                                       {QStringLiteral("auth_code"), QStringLiteral("482913")}};
                // A refusal reported in the reply's own fields, here result_code "FAIL", is an
                // ordinary result: the call returns the model and the caller has to look at the
                // code. It does not count as a failed call.
                const auto m = awaitTask(b2BRepositoryProvider(c).checkAuthEmail(apisHost(s), body));
                return parts({textOf(m.resultCode), textOf(m.message)});
            },
            .decoded = "FAIL | 인증 번호가 다릅니다."};
    }
    // Runs once for each row above; checkEndpoint does the work, so a new call needs a new row and
    // no new code here.
    void endpointsSendAndDecode()
    {
        // QFETCH declares the local variable and copies the value of the column with that name for
        // the current row; a wrong type or name ends the test with an error.
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    // Replies with missing, empty or wrongly shaped parts. The rows give no session, query or
    // body, because replyShapes compares the decoded text alone. The text "fails" stands for a
    // call that ends in an error; the lambdas do not produce it themselves.
    void replyShapes_data()
    {
        QTest::addColumn<Endpoint>("row");
        QTest::newRow("book read without content") << Endpoint{
            .method = "POST", .path = "/v3/library/bookread/", .reply = FakeReply::rawJson(R"({"count": 0})"),
            .call = [](Container &c, const FakeService &) {
                // An absent content_info leaves the optional empty, which is not the same as an
                // empty list. The test asks has_value() and does not dereference it.
                return textOf(awaitTask(libraryRepositoryProvider(c).postBookRead(true, {})).contentInfo.has_value());
            },
            .decoded = "false"};
        QTest::newRow("book read whose content is an object") << Endpoint{
            .method = "POST", .path = "/v3/library/bookread/", .reply = FakeReply::rawJson(R"({"content_info": {"book_id": "1001"}})"),
            .call = [](Container &c, const FakeService &) {
                // An object where a list is expected gives a list that is present but empty, so
                // the size is 0. Using value() matters here: it throws when the optional is empty,
                // so an absent field could not pass as 0.
                const auto m = awaitTask(libraryRepositoryProvider(c).postBookRead(true, {}));
                return textOf(qint64(m.contentInfo.value().size()));
            },
            .decoded = "0"};
        QTest::newRow("book read with an element that is not an object") << Endpoint{
            .method = "POST", .path = "/v3/library/bookread/", .reply = FakeReply::rawJson(R"({"content_info": [{"book_id": "1001"}, "1002"]})"),
            .call = [](Container &c, const FakeService &) {
                // One bad element makes the whole read fail. The string "1002" is not skipped,
                // which would give a size of 1, in contrast to the row above, where a wrong
                // container is accepted.
                return textOf(qint64(awaitTask(libraryRepositoryProvider(c).postBookRead(true, {})).contentInfo->size()));
            },
            .decoded = "fails"};
        QTest::newRow("all episodes read, empty reply list") << Endpoint{
            .method = "POST", .path = "/contents/library/bookread/episode/all/", .reply = FakeReply::rawJson("[]"),
            .call = [](Container &c, const FakeService &) {
                // An empty array is a valid answer and gives an empty list, not an error.
                return textOf(qint64(awaitTask(libraryRepositoryProvider(c).postEpisodeReadAll(QStringLiteral("1001"))).size()));
            },
            .decoded = "0"};
        QTest::newRow("device list without data") << Endpoint{
            .host = FakeHost::api, .method = "GET", .path = "/v1/device/list", .reply = FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": null})"),
            .call = [](Container &c, const FakeService &) {
                // A null RESP_DATA is read like a missing one: the optional stays empty while
                // RESP_CD beside it is still decoded as 200. Callers therefore have to check
                // respData before they use it.
                const auto m = awaitTask(deviceRepositoryProvider(c).getDeviceList());
                return parts({textOf(m.respCd), textOf(m.respData.has_value())});
            },
            .decoded = "200 | false"};
        QTest::newRow("book summary without a body") << Endpoint{
            .method = "GET", .path = "/v3/content/summary/book/1001/", .reply = FakeReply::empty(),
            .call = [](Container &c, const FakeService &s) {
                // An empty body must raise an error. A model with nothing filled in would look to
                // the caller like a book without data.
                return textOf(awaitTask(contentRepositoryProvider(c).getBookSummary(apisHost(s), QStringLiteral("1001"))).bookId);
            },
            .decoded = "fails"};
        QTest::newRow("episode summary without a body") << Endpoint{
            .method = "GET", .path = "/contents/content/summary/episode/ep-1/", .reply = FakeReply::empty(),
            .call = [](Container &c, const FakeService &s) {
                // The same rule for episodes, checked separately because this read goes through a
                // different model, one that also looks into a nested book.
                return textOf(awaitTask(contentRepositoryProvider(c).getEpisodeSummary(apisHost(s), QStringLiteral("ep-1"))).episodeUuid);
            },
            .decoded = "fails"};
        QTest::newRow("premium flag of the wrong kind") << Endpoint{
            .host = FakeHost::api, .method = "GET", .path = "/v1/memberinfo/get_member_premium",
            .reply = FakeReply::rawJson(R"({"RESP_DATA": {"premium_grade": "gold"}})"),
            .call = [](Container &c, const FakeService &) {
                // The lambda asks for respCd, not for the grade, and the call still has to fail:
                // "gold" is rejected while the reply is decoded, before the caller touches a
                // field.
                return textOf(awaitTask(memberInfoRepositoryProvider(c).getMemberPremium()).respCd);
            },
            .decoded = "fails"};
    }
    // Checks the outcome of a row's call, either its decoded text or "fails", without looking at
    // the request that was sent. A request to another method or path would not match the
    // registered reply, so these still have to be right in the row.
    void replyShapes()
    {
        QFETCH(Endpoint, row);
        // A new harness for each row keeps replies and recorded requests from leaking into the
        // next one.
        HttpHarness h;
        // The session has to be stored before the call. Without it, a call that needs a session
        // could fail for that reason, and a row expecting "fails" would pass without its reply
        // having been read.
        h.prefs.sessionId = kStoredSession;
        h.service.on(row.host, row.method, row.path, row.reply);
        QCOMPARE(runCall(row, h), row.decoded);
    }

    // The deep-link call carries the "false" marker, so it needs no stored session.
    void theDeepLinkCallNeedsNoSession()
    {
        // No session id is stored in this harness, unlike in replyShapes. That is the condition
        // under test, so a session added here would make the test pointless.
        HttpHarness h;
        h.service.on(FakeHost::api, "POST", QStringLiteral("/v3/content/deep"), FakeReply::rawJson(R"({"result": "ok"})"));
        const QJsonValue reply = awaitTask(contentRepositoryProvider(h.container).postContentDeep({{QStringLiteral("key"), QStringLiteral("k")}}));
        QCOMPARE(reply[QStringLiteral("result")].toString(), QStringLiteral("ok"));
        // The recorded request can be read once the awaited call has finished; before that there
        // may be nothing to find.
        const RecordedRequest sent = h.service.lastRequest(FakeHost::api, QStringLiteral("/v3/content/deep"));
        // Two things are checked: the marker is sent as the text "false", and no session-id header
        // goes with it.
        QCOMPARE(sent.header("Session"), QByteArray("false"));
        QVERIFY(!sent.header("session-id"));
    }
};

// Starts a QCoreApplication, which gives the awaited network calls an event loop without needing a
// display. The include after it is required because the Q_OBJECT class is defined in a source
// file: moc writes its meta-object code there, and without it the test would not link.
QTEST_GUILESS_MAIN(TestAccountEndpoints)
#include "tst_account_endpoints.moc"
