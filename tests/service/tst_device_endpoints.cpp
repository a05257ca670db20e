/*
 * Runs the device repository's post and list calls against a fake service, checking the request
 * sent and the values decoded from the reply. Each row pairs an expected request and a canned
 * reply with a call that turns the result into text, and the test functions pass the rows to
 * shared checkers.
 */
#include "service/rest/device_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestDeviceEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        QTest::newRow("postDevice") << Endpoint{
            .host = FakeHost::api,
            .method = "POST",
            .path = "/v1/device/",
            .session = "true",
            .body
            = R"({"udid":"d-1","device_type":"pc","device_name":"서재 노트북","device_os":"mac","model_name":"Quillbook7,2"})",
            .reply = FakeReply::rawJson(R"({"RESP_CD": 200})"),
            .call =
                [](Container &c, const FakeService &) {
                    // All five fields are set, and each becomes one snake_case key of the expected
                    // body, such as deviceOs to "device_os".
                    DeviceModel device;
                    device.udid = QStringLiteral("d-1");
                    device.deviceType = QStringLiteral("pc");
                    device.deviceName = QStringLiteral("서재 노트북");
                    device.deviceOs = QStringLiteral("mac");
                    device.modelName = QStringLiteral("Quillbook7,2");
                    return compact(awaitTask(deviceRepositoryProvider(c).postDevice(device)));
                },
            .decoded = R"({"RESP_CD":200})"};

        // The key "CURRRENT_DEVICE_YN" and the member currrentDeviceYn both have three Rs.
        // Respelling one of them alone would leave the flag unread. Its "Y" decodes to true.
        QTest::newRow("getDeviceList") << Endpoint{
            .host = FakeHost::api,
            .method = "GET",
            .path = "/v1/device/list",
            .session = "true",
            .reply = FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": {"DELETE_LIMIT": 3, "DEVICE_COUNT": 2,
                "DEVICES": [{"UDID": "d-1", "DEVICE_TYPE": "pc", "CURRRENT_DEVICE_YN": "Y"}, {"UDID": "d-2", "DEVICE_TYPE": "mobile"}]}})"),
            .call =
                [](Container &c, const FakeService &) {
                    const auto m = awaitTask(deviceRepositoryProvider(c).getDeviceList());
                    // The second device has no flag in the reply, so only its udid is read.
                    return parts({textOf(m.respData->deleteLimit), textOf(m.respData->deviceCount),
                                  textOf(m.respData->devices->at(0).udid),
                                  textOf(m.respData->devices->at(0).currrentDeviceYn),
                                  textOf(m.respData->devices->at(1).udid)});
                },
            .decoded = "3 | 2 | d-1 | true | d-2"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    void replyShapes_data()
    {
        QTest::addColumn<Endpoint>("row");
        // A null RESP_DATA does not fail the call: respCd still reads 200 and respData stays
        // empty. Code that uses the list has to test respData before dereferencing it.
        QTest::newRow("device list without data")
            << Endpoint{.host = FakeHost::api,
                        .method = "GET",
                        .path = "/v1/device/list",
                        .reply = FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": null})"),
                        .call =
                            [](Container &c, const FakeService &) {
                                const auto m = awaitTask(deviceRepositoryProvider(c).getDeviceList());
                                return parts({textOf(m.respCd), textOf(m.respData.has_value())});
                            },
                        .decoded = "200 | false"};
    }
    void replyShapes()
    {
        QFETCH(Endpoint, row);
        checkReplyShape(row);
    }
};

QTEST_GUILESS_MAIN(TestDeviceEndpoints)
#include "tst_device_endpoints.moc"
