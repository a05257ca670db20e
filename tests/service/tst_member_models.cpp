/*
 * Pins down how the member, device, library and session models read JSON and write it back. Most
 * tests parse a literal with fromJson, check a few fields, then compare toJson with the expected
 * keys. Comparing toText or keys() also fixes the key order, while comparing toObject checks
 * content only. Several tests use failureOf to show that a value of the wrong kind is refused with
 * a type error instead of being converted. No test touches a network or a repository.
 */
#include "model_test_support.h"

#include "service/models/member/device_models.h"
#include "service/models/member/library_models.h"
#include "service/models/member/member_models.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

using OptBool = std::optional<bool>;
// Test table columns travel through QMetaType, so the type is declared here before libraryInfo
// uses it with addColumn and QFETCH. The alias gives the macro and the table one short name for
// it.
Q_DECLARE_METATYPE(OptBool)

class TestMemberModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceWritesLowerCaseKeys()
    {
        // A device is read from upper-case keys and written with lower-case ones, so its own
        // output is not in the form of its input. The spelling with three r's is part of the key
        // on both sides and has to stay the same.
        const DeviceModel device = DeviceModel::fromJson(object(R"({"UDID":"d1","CURRRENT_DEVICE_YN":"Y"})"));
        QCOMPARE(device.toJson().toObject(), object(R"({"udid":"d1","currrent_device_yn":"Y"})"));
        // The list, unlike a single device, keeps upper-case keys when written. DEVICE_COUNT
        // arrives as 2.0 and is accepted as the integer 2.
        const DeviceListModel list = DeviceListModel::fromJson(object(R"({"DELETE_LIMIT":3,"DEVICE_COUNT":2.0,
            "DEVICE_UDID":"d1","DEVICES":[{"UDID":"d1","DEVICE_TYPE":"pc","DEVICE_OS":"mac","MODEL_NAME":"Quillbook7,2",
            "REG_DATE":"2024-02-01","CURRRENT_DEVICE_YN":"Y"},{"UDID":"d2","DEVICE_TYPE":"mobile","CURRRENT_DEVICE_YN":"N"}]})"));
        QCOMPARE(list.deviceCount, 2);
        // "N" is held as false, not as text; the flag turns into "Y" or "N" again only when
        // written.
        QCOMPARE(list.devices->at(1).currrentDeviceYn, false);
        // An empty list still writes both counts and the array. DEVICE_UDID is missing from the
        // expected object because an unset value is left out.
        QCOMPARE(DeviceListModel::empty().toJson().toObject(),
                 object(R"({"DELETE_LIMIT":0,"DEVICE_COUNT":0,"DEVICES":[]})"));
    }

    void deviceIdsStayOutOfLogLines()
    {
        const DeviceModel device = DeviceModel::fromJson(
            object(R"({"UDID":"6F1D2C3B-AAAA-4BBB-8CCC-0123456789AB","DEVICE_NAME":"내 노트북"})"));
        // Looking for the first group of the id catches the full id as well as a shortened form
        // that keeps its start.
        QVERIFY(!device.toString().contains(QStringLiteral("6F1D2C3B")));
        QVERIFY(device.toString().contains(QStringLiteral("deviceName: 내 노트북")));
        WindowSystemInfoModel info;
        info.uuid = QStringLiteral("6F1D2C3B-AAAA-4BBB-8CCC-0123456789AB");
        QVERIFY(!info.toString().contains(QStringLiteral("6F1D2C3B")));
    }

    void pcDeviceRecord_data()
    {
        QTest::addColumn<bool>("withUuid");
        QTest::addColumn<bool>("withCompany");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("registration without uuid")
            << false << false << QStringList({"chan_code", "os_div", "os_ver", "app_ver", "model_name"});
        // The optional keys have fixed places: uuid goes between app_ver and model_name, and
        // device_company comes last. Appending uuid at the end would fail this row.
        QTest::newRow("session refresh") << true << true
                                         << QStringList({"chan_code", "os_div", "os_ver", "app_ver", "uuid",
                                                         "model_name", "device_company"});
    }
    void pcDeviceRecord()
    {
        QFETCH(bool, withUuid);
        QFETCH(bool, withCompany);
        QFETCH(QStringList, keys);
        // osVer is left unset on purpose of the later check: the "mac" written under os_ver is the
        // default of the model.
        PCDeviceModel device{.chanCode = QStringLiteral("38"),
                             .osDiv = QStringLiteral("F"),
                             .appVer = QStringLiteral("1.4.2"),
                             .modelName = QStringLiteral("Quillbook5,1")};
        if (withUuid)
            device.uuid = QStringLiteral("6F1D2C3B-AAAA-4BBB-8CCC-0123456789AB");
        if (withCompany)
            device.deviceCompany = QStringLiteral("Nordhaven");
        const json::OrderedObject written = device.toJson();
        QCOMPARE(written.keys(), keys);
        QCOMPARE(written.value(QStringLiteral("os_ver")), QJsonValue(QStringLiteral("mac")));
        // Always-written keys stay even when empty.
        PCDeviceModel empty;
        // An unset app_ver is written as null, whereas an unset uuid or device_company drops its
        // key, as the first row shows.
        QCOMPARE(empty.toJson().value(QStringLiteral("app_ver")), QJsonValue(QJsonValue::Null));
    }

    void libraryInfo_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<OptBool>("preReader");
        // An absent memo and a null memo both read as empty text, so libraryMemo needs no null
        // check. The pre-reader flag is different and has three states: true, false and unset.
        QTest::newRow("memo absent, N") << QByteArray(R"({"library_seq":900,"is_pre_reader":"N"})") << ""
                                        << OptBool(false);
        QTest::newRow("memo null, true") << QByteArray(R"({"library_memo":null,"is_pre_reader":true})") << ""
                                         << OptBool(true);
        // Only the upper-case letter counts as a flag. The lower-case "n" is neither false nor an
        // error: it leaves the flag unset.
        QTest::newRow("memo text, lower n")
            << QByteArray(R"({"library_memo":"올해는 50권","is_pre_reader":"n"})") << "올해는 50권" << OptBool();
    }
    void libraryInfo()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, memo);
        QFETCH(OptBool, preReader);
        const LibraryInfoModel info = LibraryInfoModel::fromJson(object(payload));
        QCOMPARE(info.libraryMemo, memo);
        QCOMPARE(info.isPreReader, preReader);
        const QJsonObject written = info.toJson();
        // The memo is written even when it was absent from the payload, so reading and writing
        // back can add a library_memo key.
        QCOMPARE(written.value(QStringLiteral("library_memo")), QJsonValue(memo));
        // An unset flag leaves its key out. For the "n" row this means the original value is lost
        // on writing.
        QCOMPARE(written.contains(QStringLiteral("is_pre_reader")), preReader.has_value());
    }

    void libraryInfoNestedModels()
    {
        // The numbers are chosen to exercise conversion: pagora_count is 12.0 but is read as the
        // integer 12, and content_seq is a number although the model holds it as text.
        const LibraryInfoModel info = LibraryInfoModel::fromJson(object(R"({
          "library_seq": 900, "member_nickname": "책벌레", "follower_count": 12, "is_library_open": true,
          "pagora_goal": {"goal_seq": 3, "goal_count": 50, "pagora_count": 12.0, "goal_sucess_status": "ING"},
          "favorite_book": {"comment": "인생 책", "content_info": {"book_id": "200012345", "content_seq": 4567}}
        })"));
        QCOMPARE(info.pagoraGoal->pagoraCount, 12);
        QCOMPARE(info.favoriteBook->contentInfo->contentSeq, QStringLiteral("4567"));
        // The payload has no book_seq; the model fills bookSeq from book_id, so both carry the
        // same id.
        QCOMPARE(info.favoriteBook->contentInfo->bookSeq, QStringLiteral("200012345"));
        QVERIFY(info.toString().contains(QStringLiteral("goalSucessStatus: ING")));
        // A number in quotes is not parsed: "50" for goal_count is a type error, and it passes up
        // through the outer model instead of leaving pagoraGoal unset.
        QCOMPARE(failureOf([] { (void)LibraryInfoModel::fromJson(object(R"({"pagora_goal":{"goal_count":"50"}})")); }),
                 Failure::typeError);
    }

    void shelves_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("expected");
        // A shelf can also be read from category_* keys, which are written back as bookshelf_*.
        // With is_showed absent, a reply of this kind counts as shown.
        QTest::newRow("category reply")
            << QByteArray(R"({"category_seq":5,"category_name":"c1","category_order":2,"category_book_count":0})")
            << QByteArray(
                   R"({"bookshelf_seq":5,"bookshelf_name":"c1","bookshelf_order":2,"bookshelf_book_count":0,"is_showed":true})");
        // When both names are present, the bookshelf key is taken: 6, not 5. An explicit is_showed
        // of false also beats the default of true that the category row gets.
        QTest::newRow("shelf keys win") << QByteArray(R"({"category_seq":5,"bookshelf_seq":6,"is_showed":false})")
                                        << QByteArray(R"({"bookshelf_seq":6,"is_showed":false})");
        // Without category keys there is no default for is_showed, so it stays null rather than
        // true.
        QTest::newRow("shelf reply") << QByteArray(R"({"bookshelf_seq":6,"bookshelf_type_code":1})")
                                     << QByteArray(R"({"bookshelf_seq":6,"is_showed":null})");
        // A bare id in books is turned into a book object whose book_id and book_seq both hold
        // that id.
        QTest::newRow("every id becomes a book")
            << QByteArray(R"({"books":["b1","b2"]})")
            << QByteArray(R"({"books":[{"book_id":"b1","book_seq":"b1"},{"book_id":"b2","book_seq":"b2"}]})");
        // Ids and objects may stand in the same array; the order of the entries is kept and the
        // fields of the object survive.
        QTest::newRow("ids and books mixed")
            << QByteArray(R"({"books":[{"book_id":"b0","content_name":"T"},"b1"]})")
            << QByteArray(
                   R"({"books":[{"book_id":"b0","book_seq":"b0","content_name":"T"},{"book_id":"b1","book_seq":"b1"}]})");
        // A numeric content_seq is written back as text, so 7 becomes "7".
        QTest::newRow("book objects") << QByteArray(R"({"books":[{"book_id":"b0","content_seq":7}]})")
                                      << QByteArray(
                                             R"({"books":[{"book_id":"b0","book_seq":"b0","content_seq":"7"}]})");
    }
    void shelves()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, expected);
        // The comparison runs one way: expected lists just the keys a row cares about, and the
        // model may write more. An empty mismatch means success; otherwise its text is printed as
        // the failure message.
        const QString mismatch
            = subsetMismatch(LibraryBookShelfModel::fromJson(object(payload)).toJson(), object(expected));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void shelfWithBadBooksFails()
    {
        // An entry may be an id or an object, and 3 is neither. One bad entry refuses the whole
        // shelf; the valid "b1" before it is not kept.
        QCOMPARE(failureOf([] { (void)LibraryBookShelfModel::fromJson(object(R"({"books":["b1",3]})")); }),
                 Failure::typeError);
        // A lone id is not wrapped into a list: books has to be an array.
        QCOMPARE(failureOf([] { (void)LibraryBookShelfModel::fromJson(object(R"({"books":"b1"})")); }),
                 Failure::typeError);
    }

    void bodies()
    {
        // These checks compare text, so key order counts. Without a value the certificate key is
        // left out, and true is written as "Y"; the books array is written even when empty.
        const LibraryBookBody twoBooks{{"200012345", "200012346"}, std::nullopt};
        QCOMPARE(twoBooks.toJson().toText(), QByteArray(R"({"books":["200012345","200012346"]})"));
        const LibraryBookBody certified{{}, true};
        QCOMPARE(certified.toJson().toText(), QByteArray(R"({"books":[],"certificate":"Y"})"));
        // A history body keeps its keys when nothing is set: service_id and detail become null,
        // and service_type is 1 by default.
        const MemberHistoryBody emptyHistory;
        QCOMPARE(emptyHistory.toJson().toText(), QByteArray(R"({"service_type":1,"service_id":null,"detail":null})"));
        const MemberHistoryBody history{QStringLiteral("pcv_viewer"), object(R"({"book_id":"200012345"})")};
        QCOMPARE(history.toJson().toObject(),
                 object(R"({"service_type":1,"service_id":"pcv_viewer","detail":{"book_id":"200012345"}})"));
    }

    void crashBody_data()
    {
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("without code") << false
                                      << QStringList({"message", "mem_seq", "book_id", "os", "version", "error",
                                                      "stack_trace"});
        // status_code goes right after message, not at the end, and the key exists only when a
        // code is set.
        QTest::newRow("with code") << true
                                   << QStringList({"message", "status_code", "mem_seq", "book_id", "os", "version",
                                                   "error", "stack_trace"});
    }
    void crashBody()
    {
        QFETCH(bool, withCode);
        QFETCH(QStringList, keys);
        CrashBodyModel body;
        body.message = QStringLiteral("책 다운로드가 취소되었습니다.");
        body.version = QStringLiteral("1.4.2");
        if (withCode)
            body.statusCode = QStringLiteral("-99");
        const json::OrderedObject written = body.toJson();
        QCOMPARE(written.keys(), keys);
        QCOMPARE(written.value(QStringLiteral("os")), QJsonValue(QStringLiteral("tindral-mac")));
        // An error that was never set is written as an empty string, not as null and not left out,
        // so the seven basic keys are present in each report.
        QCOMPARE(written.value(QStringLiteral("error")), QJsonValue(QString()));
    }

    void premiumFlags()
    {
        // Mixes the accepted forms: "Y" and a JSON true both read as true, and 2.0 reads as 2. The
        // "n" in mem_minor is not a known flag value, so the field stays unset.
        const auto premium = MemberPremiumModel::fromJson(object(R"({"premium_yn":"Y","free_payment_yn":"N",
            "is_adult":true,"mem_minor":"n","premium_grade":2.0,"is_b2b":"N"})"));
        QCOMPARE(premium.premiumYn, true);
        QCOMPARE(premium.isAdult, true);
        QVERIFY(!premium.memMinor);
        // Writing brings the flags to one form: is_adult came in as true and goes out as "Y".
        // mem_minor is gone because it was left unset.
        QCOMPARE(
            premium.toJson().toText(),
            QByteArray(R"({"premium_yn":"Y","free_payment_yn":"N","is_adult":"Y","premium_grade":2,"is_b2b":"N"})"));
        // Whole numbers written as 2.0 are accepted, but the text "2" is not.
        QCOMPARE(failureOf([] { (void)MemberPremiumModel::fromJson(object(R"({"premium_grade":"2"})")); }),
                 Failure::typeError);
    }

    void sessionAndIds()
    {
        // The time has a fraction, which the integer field drops: 1714521600.5 becomes 1714521600.
        const auto session
            = SessionModel::fromJson(object(R"({"data":{"session_id":"s-1"},"host":"api","time":1714521600.5})"));
        QCOMPARE(session.data->sessionId, QStringLiteral("s-1"));
        QCOMPARE(session.time, 1714521600);
        QCOMPARE(failureOf([] { (void)SessionModel::fromJson(object(R"({"data":"s-1"})")); }), Failure::typeError);

        const auto ids = MemberInfoModel::fromJson(object(R"({"member_seq":1234567,"library_seq":900})"));
        // The same two ids are read once from JSON and once from database columns. Comparing the
        // written forms shows that both ways fill the model alike, so a field added to one reader
        // needs the other too.
        QCOMPARE(MemberInfoModel::fromRow(RowValues({{"member_seq", qint64(1234567)}, {"library_seq", qint64(900)}}))
                     .toJson(),
                 ids.toJson());
        // Just the key that was present comes back; the logging flag, absent here, is not written
        // as null.
        QCOMPARE(MemberStatusModel::fromJson(object(R"({"free_payment_yn":"Y"})")).toJson().toObject(),
                 object(R"({"free_payment_yn":"Y"})"));
        const auto review = ReviewPointModel::fromJson(
            object(R"({"review_seq":1,"content_seq":"4567","content_point":4.0,"read_yn":"Y"})"));
        QCOMPARE(review.contentPoint, 4);
        // This model wants content_seq as text and refuses a number, while the content_info of a
        // favourite book converts one. The two rules must not be merged.
        QCOMPARE(failureOf([] { (void)ReviewPointModel::fromJson(object(R"({"content_seq":4567})")); }),
                 Failure::typeError);
    }

    void windowSystemInfoEquality()
    {
        WindowSystemInfoModel a;
        WindowSystemInfoModel b;
        QCOMPARE(a, b);
        // Equal values must hash alike, or a lookup in a QHash would miss them; a field added to
        // the comparison or the hash has to respect that.
        QCOMPARE(qHash(a), qHash(b));
        b.modelName = QStringLiteral("Quillbook7,2");
        QVERIFY(a != b);
        a.osVersion = QStringLiteral("14.4");
        // osVersion was set just above, yet no key for it appears: toJson does not write it. The
        // other keys are written although modelName and uuid were never set on this object.
        QCOMPARE(
            a.toJson().keys(),
            QStringList({"is_initialized", "model_name", "uuid", "is_samsung_pop", "model_name_raw", "manufacture"}));
        QCOMPARE(a.toJson().value(QStringLiteral("is_samsung_pop")), QJsonValue(true));
    }
};

QTEST_GUILESS_MAIN(TestMemberModels)
#include "tst_member_models.moc"
