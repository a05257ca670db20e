/*
 * Pins down how JSON from the service is read into optional C++ values and written back. The first
 * tests cover single-value converters, which answer an unusable value with an empty optional. The
 * next ones cover field readers on an object, where an absent key gives no value but a wrong type
 * throws JsonTypeError. The last ones cover the envelopes built around such fields, including
 * which keys are left out on writing. The two parse helpers below turn literal text into the Qt
 * values that the tests feed in.
 */
#include "service/json/converters.h"
#include "service/json/json_fields.h"
#include "service/models/base/envelopes.h"

#include <QJsonDocument>
#include <QTest>

using namespace tindral;
using namespace tindral::json;

namespace {
// QJsonDocument takes an array or object at the top level, so a bare value is wrapped first: true
// becomes [true], and element 0 is the value. Text that doesn't parse gives an empty array, and
// at(0) then returns an undefined value instead of failing.
QJsonValue parseValue(const QByteArray &text) { return QJsonDocument::fromJson("[" + text + "]").array().at(0); }

// Text that doesn't parse, or isn't an object, gives an empty object. A typo in a test literal
// therefore looks like a reply whose keys are absent.
QJsonObject parseObject(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }

using OptBool = std::optional<bool>;
using OptDouble = std::optional<double>;
} // namespace

// Test table columns can carry these types only once they are declared as metatypes. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(OptBool)
Q_DECLARE_METATYPE(OptDouble)

class TestJsonRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Uppercase Y and N and the JSON booleans are accepted. Other input gives an empty optional
    // and doesn't throw, so a caller can't tell a null from an unknown text.
    void boolConverter_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<OptBool>("expected");
        QTest::newRow("Y") << QByteArray("\"Y\"") << OptBool(true);
        QTest::newRow("N") << QByteArray("\"N\"") << OptBool(false);
        QTest::newRow("lower y") << QByteArray("\"y\"") << OptBool();
        QTest::newRow("lower n") << QByteArray("\"n\"") << OptBool();
        QTest::newRow("json true") << QByteArray("true") << OptBool(true);
        QTest::newRow("json false") << QByteArray("false") << OptBool(false);
        // A number is not a flag: 1 must not count as true.
        QTest::newRow("number") << QByteArray("1") << OptBool();
        QTest::newRow("other text") << QByteArray("\"yes\"") << OptBool();
        QTest::newRow("null") << QByteArray("null") << OptBool();
    }
    void boolConverter()
    {
        QFETCH(QByteArray, json);
        QFETCH(OptBool, expected);
        QCOMPARE(BoolConverter::fromJson(parseValue(json)), expected);
    }

    // Writing uses the text form even for a flag that was read from a JSON boolean: true is read
    // as true but goes back as "Y". An unset flag becomes an undefined value, which QJsonObject
    // drops on insertion, so the key is left out.
    void boolConverterWrites()
    {
        QCOMPARE(BoolConverter::toJson(true), QJsonValue(QStringLiteral("Y")));
        QCOMPARE(BoolConverter::toJson(false), QJsonValue(QStringLiteral("N")));
        QVERIFY(BoolConverter::toJson(std::nullopt).isUndefined());
    }

    // Numbers may come as JSON numbers or as text with blanks around them or a percent sign
    // behind. The sign is dropped without scaling: "12.5%" gives 12.5, not 0.125.
    void doubleConverter_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<OptDouble>("expected");
        QTest::newRow("percent text") << QByteArray("\"12.5%\"") << OptDouble(12.5);
        QTest::newRow("blanks around") << QByteArray("\" 7 \"") << OptDouble(7.0);
        QTest::newRow("whole number") << QByteArray("40") << OptDouble(40.0);
        QTest::newRow("fraction") << QByteArray("12.5") << OptDouble(12.5);
        QTest::newRow("letters") << QByteArray("\"abc\"") << OptDouble();
        QTest::newRow("empty text") << QByteArray("\"\"") << OptDouble();
        // With no digits left, the result is no value and not zero.
        QTest::newRow("only percent") << QByteArray("\"%\"") << OptDouble();
        QTest::newRow("null") << QByteArray("null") << OptDouble();
        QTest::newRow("flag") << QByteArray("true") << OptDouble();
    }
    void doubleConverter()
    {
        QFETCH(QByteArray, json);
        QFETCH(OptDouble, expected);
        // Optionals compare with plain ==, without the tolerance QCOMPARE has for bare doubles.
        // The expected values 12.5, 7 and 40 are exact in binary, so this holds.
        QCOMPARE(DoubleConverter::fromJson(parseValue(json)), expected);
    }

    // The text has the fewest digits that identify the value, but at least one after the point: 3
    // gives "3.0" and 0.1 stays "0.1".
    void decimalFormatter_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole keeps a digit") << 3.0 << "3.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // Round numbers must not slip into exponent form such as 1e+02.
        QTest::newRow("hundred") << 100.0 << "100.0";
        QTest::newRow("half") << 37.5 << "37.5";
        QTest::newRow("shortest digits") << 0.1 << "0.1";
        QTest::newRow("negative") << -2.25 << "-2.25";
    }
    void decimalFormatter()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatDecimal(value), expected);
        // The converter writes text and not a JSON number, so a 100 read as a number goes back as
        // "100.0".
        QCOMPARE(DoubleConverter::toJson(value), QJsonValue(expected));
    }

    void stringConverter_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray("\"abc\"") << "abc";
        QTest::newRow("integer") << QByteArray("123") << "123";
        QTest::newRow("fraction") << QByteArray("1.5") << "1.5";
        // The bare converter turns null into the four letters "null". Keeping null fields empty is
        // the job of readAnyAsString, tested next.
        QTest::newRow("null") << QByteArray("null") << "null";
        QTest::newRow("flag") << QByteArray("true") << "true";
    }
    void stringConverter()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(StringConverter::fromJson(parseValue(json)), expected);
    }

    // readAnyAsString must deal with a null or absent key before it converts; otherwise "a" would
    // come back as the text "null".
    void convertedFieldsLeaveNullFieldsNone()
    {
        const QJsonObject o = parseObject(R"({"a": null, "b": 5})");
        QCOMPARE(readAnyAsString(o, QStringLiteral("a")), std::nullopt);
        QCOMPARE(readAnyAsString(o, QStringLiteral("missing")), std::nullopt);
        QCOMPARE(readAnyAsString(o, QStringLiteral("b")), std::optional<QString>(QStringLiteral("5")));
    }

    void fieldReaders_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<qint64>("value");
        QTest::newRow("integer") << QByteArray(R"({"n": 200})") << false << qint64(200);
        QTest::newRow("truncated") << QByteArray(R"({"n": 700.9})") << false << qint64(700);
        // Truncation goes toward zero: -2.7 gives -2, where rounding down would give -3.
        QTest::newRow("negative truncated toward zero") << QByteArray(R"({"n": -2.7})") << false << qint64(-2);
        // This is 2^53 + 1, which a double cannot hold. A read that passes through double would
        // end in 992 instead of 993.
        QTest::newRow("large") << QByteArray(R"({"n": 9007199254740993})") << false << qint64(9007199254740993LL);
        QTest::newRow("text fails") << QByteArray(R"({"n": "200"})") << true << qint64(0);
        QTest::newRow("flag fails") << QByteArray(R"({"n": true})") << true << qint64(0);
    }
    void fieldReaders()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(qint64, value);
        const QJsonObject o = parseObject(json);
        // value is just a filler in the failing rows, so the test must return before the
        // comparison, where readInt would throw again.
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)readInt(o, QStringLiteral("n")));
            return;
        }
        QCOMPARE(readInt(o, QStringLiteral("n")), std::optional<qint64>(value));
    }

    // The field readers are stricter than the converters: readBool throws on "Y", which
    // BoolConverter accepts. An absent key is still no error.
    void wrongTypesFailTheRead()
    {
        const QJsonObject o = parseObject(R"({"t": 5, "f": "Y", "l": {}, "o": []})");
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)readString(o, QStringLiteral("t")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)readBool(o, QStringLiteral("f")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)readArray(o, QStringLiteral("l")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)readObject(o, QStringLiteral("o")));
        QCOMPARE(readString(o, QStringLiteral("absent")), std::nullopt);
    }

    // The envelope reads its own fields and leaves RESP_DATA to the reader passed in. The counter
    // shows whether that reader ran.
    void responseEnvelope()
    {
        int readerCalls = 0;
        auto reader = [&](const QJsonValue &v) {
            ++readerCalls;
            return v.toString();
        };
        auto withData = BaseResponseModel<QString>::fromJson(
            parseObject(R"({"RESP_CD": 200.0, "RESP_MSG": "ok", "RESP_DATA": "x"})"), reader);
        QCOMPARE(withData.respCd, std::optional<qint64>(200));
        QCOMPARE(withData.respData, std::optional<QString>(QStringLiteral("x")));

        auto without = BaseResponseModel<QString>::fromJson(parseObject(R"({"RESP_CD": 200})"), reader);
        QCOMPARE(without.respData, std::nullopt);
        // The count is still 1 after the second parse: without RESP_DATA the reader is not called
        // at all.
        QCOMPARE(readerCalls, 1);

        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 BaseResponseModel<QString>::fromJson(parseObject(R"({"RESP_CD": "200"})"), reader));
        // Only the code was set in this envelope, so the unset message and data must not appear as
        // null keys.
        const QJsonObject written = without.toJson([](const QString &s) { return QJsonValue(s); });
        QCOMPARE(written, parseObject(R"({"RESP_CD": 200})"));
    }

    // Whether a page is the last depends on next: null means last, while a text such as "page=2"
    // means more follow. Elements go through intElement, which truncates, so 2.9 becomes 2.
    void listEnvelope()
    {
        auto page = BaseListModel<qint64>::fromJson(
            parseObject(R"({"count": 3, "next": null, "results": [1, 2.9, 3], "total_highlight_count": 4})"),
            intElement);
        QVERIFY(page.isLastPage());
        QCOMPARE(page.results, std::optional<QList<qint64>>(QList<qint64>{1, 2, 3}));
        QCOMPARE(page.totalHighlightCount, std::optional<qint64>(4));

        auto more = BaseListModel<qint64>::fromJson(parseObject(R"({"next": "page=2"})"), intElement);
        QVERIFY(!more.isLastPage());
    }

    void libraryAndMessageEnvelopes()
    {
        auto library = BaseLibraryModel<QJsonObject>::fromJson(
            parseObject(R"({"library_book_count": 12, "content_info": {"a": 1}})"), objectElement);
        QCOMPARE(library.libraryBookCount, std::optional<qint64>(12));
        QVERIFY(library.contentInfo.has_value());

        // The code is text, so "00" keeps its leading zero through the round trip. The ids in
        // books must be text as well; a number in the list throws.
        const QJsonObject message = parseObject(R"({"code": "00", "message": "완료", "books": ["1", "2"]})");
        const BaseMessageModel model = BaseMessageModel::fromJson(message);
        QCOMPARE(model.books->size(), 2);
        QCOMPARE(model.toJson(), message);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, BaseMessageModel::fromJson(parseObject(R"({"books": [1]})")));
    }

    void errorsObject()
    {
        QCOMPARE(Errors::fromJson(parseObject(R"({"code": 700})")).code, std::optional<qint64>(700));
        QCOMPARE(Errors::fromJson(parseObject(R"({"code": 700.9})")).code, std::optional<qint64>(700));
        // An unset code is left out when writing, so an object holding just a message comes back
        // unchanged.
        QCOMPARE(Errors::fromJson(parseObject(R"({"message": "m"})")).toJson(), parseObject(R"({"message": "m"})"));
    }
};

QTEST_GUILESS_MAIN(TestJsonRules)
#include "tst_json_rules.moc"
