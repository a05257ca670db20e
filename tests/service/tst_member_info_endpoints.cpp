/*
 * Covers the member info calls: a device registration sent as a form, and two premium lookups that
 * share one canned reply. The first table checks the request and the decoded values through
 * checkEndpoint. The second feeds a reply of the wrong shape to checkReplyShape and expects
 * decoding to fail. In both, the row's lambda does the repository call and turns its result into
 * text.
 */
#include "service/rest/member_info_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

namespace {

// Shared by both premium rows, so a change here affects the expected text of each. The flags
// arrive as "Y" or "N" and are decoded to booleans; premium_grade is a number. The line break
// inside the raw string is plain JSON whitespace.
const char *const kPremiumReply = R"({"RESP_CD": 200, "RESP_MSG": "OK",
    "RESP_DATA": {"premium_yn": "Y", "free_payment_yn": "N", "is_b2b": "N", "premium_grade": 2}})";

} // namespace

class TestMemberInfoEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        // The device registration is the one form body and the one text reply.
        QTest::newRow("postPcViewerDevice")
            << Endpoint{.host = FakeHost::api,
                        .method = "POST",
                        .path = "/v1/memberinfo/pc_viewer_device",
                        .session = "true",
                        .form = {{"chan_code", "38"},
                                 {"os_div", "F"},
                                 {"os_ver", "mac"},
                                 {"app_ver", "1.4.0"},
                                 {"model_name", "Quillbook7,2"}},
                        .reply = FakeReply::text("등록 완료"),
                        .call =
                            [](Container &c, const FakeService &) {
                                HttpFormData form;
                                // The form is filled from the device model, so its fields follow
                                // the order in which toJson writes them. toString gives an empty
                                // string for a value that is not text: a null app_ver would be
                                // sent as an empty field, not left out.
                                const json::OrderedObject fields = thisComputer().toJson();
                                for (const QString &key : fields.keys())
                                    form.add(key, fields.value(key).toString());
                                return awaitTask(memberInfoRepositoryProvider(c).postPcViewerDevice(form));
                            },
                        .decoded = "등록 완료"};

        QTest::newRow("getFirstFreeSubscribe")
            << Endpoint{.host = FakeHost::api,
                        .method = "GET",
                        .path = "/v1/memberinfo/first_free_subscribe/",
                        .session = "true",
                        .reply = FakeReply::rawJson(kPremiumReply),
                        .call =
                            [](Container &c, const FakeService &) {
                                const auto m = awaitTask(memberInfoRepositoryProvider(c).getFirstFreeSubscribe());
                                // Traced through the shared reply: "Y" becomes true, "N" becomes
                                // false and the grade stays 2, giving "true | false | 2".
                                return parts({textOf(m.respData->premiumYn), textOf(m.respData->freePaymentYn),
                                              textOf(m.respData->premiumGrade)});
                            },
                        .decoded = "true | false | 2"};

        QTest::newRow("getMemberPremium")
            << Endpoint{.host = FakeHost::api,
                        .method = "GET",
                        .path = "/v1/memberinfo/get_member_premium",
                        .session = "true",
                        .reply = FakeReply::rawJson(kPremiumReply),
                        .call =
                            [](Container &c, const FakeService &) {
                                const auto m = awaitTask(memberInfoRepositoryProvider(c).getMemberPremium());
                                // Reads the fields the row above leaves alone, the message of the
                                // envelope and is_b2b, so the two rows together cover the whole
                                // reply except RESP_CD.
                                return parts({textOf(m.respMsg), textOf(m.respData->isB2b)});
                            },
                        .decoded = "OK | false"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    void replyShapes_data()
    {
        QTest::addColumn<Endpoint>("row");
        // premium_grade holds the text "gold" where the model needs a number. The bad value sits
        // inside RESP_DATA, so the row shows that an error in the nested model fails the whole
        // reply.
        QTest::newRow("premium flag of the wrong kind")
            << Endpoint{.host = FakeHost::api,
                        .method = "GET",
                        .path = "/v1/memberinfo/get_member_premium",
                        .reply = FakeReply::rawJson(R"({"RESP_DATA": {"premium_grade": "gold"}})"),
                        .call =
                            [](Container &c, const FakeService &) {
                                // respCd is picked only to give the lambda some text to return;
                                // decoding is expected to fail before there is a model to read it
                                // from.
                                return textOf(awaitTask(memberInfoRepositoryProvider(c).getMemberPremium()).respCd);
                            },
                        .decoded = "fails"};
    }
    void replyShapes()
    {
        QFETCH(Endpoint, row);
        checkReplyShape(row);
    }
};

QTEST_GUILESS_MAIN(TestMemberInfoEndpoints)
#include "tst_member_info_endpoints.moc"
