/*
 * Tests the building blocks the models rest on: the ordered JSON object and its put helpers, the
 * database row types, the cancel token, and the text form used in log lines. The JSON helpers, the
 * companion and the text form treat an unset value differently, and the tests keep these rules
 * apart. The order of insertion is part of the expected result wherever text, keys or columns are
 * compared. The book and download models appear only as carriers for these parts.
 */
#include "model_test_support.h"

#include "service/json/ordered_json.h"
#include "service/models/base/text_form.h"
#include "service/models/book/book_model.h"
#include "service/util/cancel_token.h"

#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestModelFoundations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void orderedObjectKeepsInsertionOrder()
    {
        json::OrderedObject inner;
        inner.insert(QStringLiteral("z"), 1);
        // Quotes, a line break and Hangul in one value: toText has to escape the first two and
        // leave the Hangul as it is.
        inner.insert(QStringLiteral("a"), QStringLiteral("\"인용\"\n"));
        json::OrderedObject outer;
        outer.insert(QStringLiteral("zeta"), true);
        outer.insert(QStringLiteral("alpha"), inner);
        outer.insert(QStringLiteral("list"), QList<json::OrderedObject>{inner, json::OrderedObject()});
        outer.insert(QStringLiteral("zeta"), false); // replaced in place
        QCOMPARE(outer.keys(), QStringList({"zeta", "alpha", "list"}));
        // Text output follows insertion order at each level, so z stays ahead of a inside the
        // nested object. zeta keeps its first place with the newer value, false.
        QCOMPARE(outer.toText(),
                 QByteArray("{\"zeta\":false,\"alpha\":{\"z\":1,\"a\":\"\\\"인용\\\"\\n\"},"
                            "\"list\":[{\"z\":1,\"a\":\"\\\"인용\\\"\\n\"},{}]}"));
        const QJsonObject innerObject{{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("\"인용\"\n")}};
        // QJsonObject does not keep insertion order, so this compares content only. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(outer.toObject(),
                 (QJsonObject{{QStringLiteral("zeta"), false},
                              {QStringLiteral("alpha"), innerObject},
                              {QStringLiteral("list"), QJsonArray{innerObject, QJsonObject()}}}));
        QCOMPARE(outer.value(QStringLiteral("alpha")).toObject().value(QStringLiteral("z")), QJsonValue(1));

        // Equal on content whatever the order; not equal once a value differs.
        json::OrderedObject sameContent;
        sameContent.insert(QStringLiteral("list"), QList<json::OrderedObject>{inner, json::OrderedObject()});
        sameContent.insert(QStringLiteral("alpha"), inner);
        sameContent.insert(QStringLiteral("zeta"), false);
        QVERIFY(outer == sameContent);
        // Inserting under an existing key replaces the value, so this single change makes two
        // otherwise equal objects differ.
        sameContent.insert(QStringLiteral("zeta"), true);
        QVERIFY(!(outer == sameContent));
        // Removing a key from the middle closes the gap without disturbing the order of the rest.
        outer.remove(QStringLiteral("alpha"));
        QCOMPARE(outer.keys(), QStringList({"zeta", "list"}));
        QCOMPARE(outer.toText(), QByteArray("{\"zeta\":false,\"list\":[{\"z\":1,\"a\":\"\\\"인용\\\"\\n\"},{}]}"));
    }

    void writersLeaveOutNone()
    {
        json::OrderedObject object;
        // The helpers differ in what they do with nothing. put skips an unset optional and
        // putValue skips a JSON null, so a and c vanish, while putOrNull writes d as null. Values
        // that merely look empty are kept: 0 for b and an empty list for e.
        json::put(object, QStringLiteral("a"), std::optional<QString>());
        json::put(object, QStringLiteral("b"), std::optional<qint64>(0));
        json::putValue(object, QStringLiteral("c"), QJsonValue(QJsonValue::Null));
        json::putOrNull(object, QStringLiteral("d"), std::optional<bool>());
        json::putModels(object, QStringLiteral("e"), std::optional<QList<BookModel>>(QList<BookModel>()));
        QCOMPARE(object.toText(), QByteArray(R"({"b":0,"d":null,"e":[]})"));
    }

    void companionKeepsColumnOrder()
    {
        Companion row;
        row.set(QStringLiteral("book_id"), std::optional<QString>(QStringLiteral("7")));
        row.set(QStringLiteral("is_audio"), std::optional<bool>(true));
        // An unset optional still adds the column, with null as its value. That differs from a
        // column never set, which contains reports as absent.
        row.set(QStringLiteral("read_percent"), std::optional<qint64>());
        // Setting a column again replaces its value but keeps its place: book_id stays first and
        // now holds 8.
        row.set(QStringLiteral("book_id"), std::optional<QString>(QStringLiteral("8")));
        QCOMPARE(row.columns(), QStringList({"book_id", "is_audio", "read_percent"}));
        // A boolean is stored as the integer 1, which is also how toString prints it.
        QCOMPARE(row.value(QStringLiteral("is_audio")), ColumnValue(qint64(1)));
        QVERIFY(row.contains(QStringLiteral("read_percent")));
        QVERIFY(!row.contains(QStringLiteral("cover_image_url")));
        QCOMPARE(row.toString(QStringLiteral("BookCompanion")),
                 QStringLiteral("BookCompanion(book_id: 8, is_audio: 1, read_percent: null)"));
    }

    void rowValues_data()
    {
        QTest::addColumn<ColumnValue>("stored");
        QTest::addColumn<QString>("asText");
        QTest::addColumn<int>("asFlag"); // -1 none, 0 false, 1 true
        QTest::newRow("null") << ColumnValue() << "null" << -1;
        QTest::newRow("zero") << ColumnValue(qint64(0)) << "0" << 0;
        QTest::newRow("one") << ColumnValue(qint64(1)) << "1" << 1;
        // Any number other than zero counts as true, so 2 and 37.5 give the same flag as 1. Only
        // null gives no flag, coded as -1 because the column is a plain int.
        QTest::newRow("any other number") << ColumnValue(qint64(2)) << "2" << 1;
        QTest::newRow("real") << ColumnValue(37.5) << "37.5" << 1;
    }
    void rowValues()
    {
        QFETCH(ColumnValue, stored);
        QFETCH(QString, asText);
        QFETCH(int, asFlag);
        // With the prefix book, a lookup of v has to find book.v. The bare v holding "other" is a
        // decoy: if the prefix were ignored, each row would read that text instead.
        const RowValues joined(
            {{QStringLiteral("book.v"), stored}, {QStringLiteral("v"), ColumnValue(QStringLiteral("other"))}},
            QStringLiteral("book"));
        QCOMPARE(joined.text(QStringLiteral("v")).value_or(QStringLiteral("null")), asText);
        const std::optional<bool> flag = joined.flag(QStringLiteral("v"));
        QCOMPARE(flag ? int(*flag) : -1, asFlag);
        // Asking whether an absent column is null gives true instead of raising an error.
        QVERIFY(joined.isNull(QStringLiteral("missing")));
    }

    void rowValueConversions()
    {
        RowValues row;
        row.insert(QStringLiteral("last_opened"), qint64(1709253000));
        row.insert(QStringLiteral("bad_number"), QStringLiteral("abc"));
        // A QDateTime built from a date and a time is in local time. 1709253000 is 00:30 UTC on 1
        // March 2024, so 09:30 matches where local time is nine hours ahead of UTC.
        QCOMPARE(row.dateTime(QStringLiteral("last_opened")), QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
        // Text that is not a number raises a row error; it is not read as 0 or as unset.
        QCOMPARE(failureOf([&] { (void)row.integer(QStringLiteral("bad_number")); }), Failure::rowError);
        // book_id was never inserted. requiredText treats that as an error, where isNull would
        // simply answer true.
        QCOMPARE(failureOf([&] { (void)row.requiredText(QStringLiteral("book_id")); }), Failure::rowError);
        // The reverse of the dateTime check above, with the same pair of values, so both
        // directions must use the same time zone.
        QCOMPARE(toEpochSeconds(QDateTime(QDate(2024, 3, 1), QTime(9, 30))), qint64(1709253000));
    }

    void cancelTokenCancelsOnce()
    {
        BookModel book(QStringLiteral("7"));
        book.cancelToken = CancelToken::create();
        const BookModel sameItemCopy = book; // copies share the running download's token
        // The spy has to exist before cancel is called, since it records only signals emitted
        // after it is attached.
        QSignalSpy cancelled(book.cancelToken.get(), &CancelToken::cancelled);
        // Cancelling through the copy must reach the original, so both have to point at one token.
        // The second call comes through the original and has to change nothing.
        sameItemCopy.cancelToken->cancel(QStringLiteral("사용자가 다운로드를 취소하였습니다."));
        book.cancelToken->cancel(QStringLiteral("again"));
        // Two calls, one signal: the second cancel neither emits again nor replaces the first
        // reason.
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(cancelled.at(0).at(0).toString(), QStringLiteral("사용자가 다운로드를 취소하였습니다."));
        QVERIFY(book.cancelToken->isCancelled());
        QCOMPARE(book.cancelToken->reason(), QStringLiteral("사용자가 다운로드를 취소하였습니다."));
    }

    void bareRequest()
    {
        const DownloadBookModel all = DownloadBookModel::request(QStringLiteral("300100"), std::nullopt, true);
        QCOMPARE(all.bookId, QStringLiteral("300100"));
        QCOMPARE(all.isEpisode, true);
        // A bare request carries just the id and the episode flag; state, progress and token stay
        // unset until something fills them in.
        QVERIFY(!all.state && !all.loadPercentage && !all.cancelToken);
        QVERIFY(all.isSameItem(all));
        // The same id and flag do not make two requests the same item, though a request does match
        // itself. Code that looks for a running item cannot rely on an equal id alone.
        QVERIFY(!all.isSameItem(DownloadBookModel::request(QStringLiteral("300100"), std::nullopt, true)));
    }

    void textForms()
    {
        BookModel book(QStringLiteral("200012345"));
        QCOMPARE(book.toString(), QStringLiteral("bookId: 200012345"));
        // A missing id prints as the word null, so the line keeps its shape.
        QCOMPARE(BookModel().toString(), QStringLiteral("bookId: null"));
        const QString text = TextForm(QStringLiteral("Sample"))
                                 .add("percent", std::optional<double>(40.0))
                                 .add("type", std::optional<FileTypeCode>(FileTypeCode::epub))
                                 .add("ids", QList<QString>{"a", "b"})
                                 .add("none", std::optional<QString>())
                                 .str();
        // Unlike put, the text form keeps unset values and prints null for them. A whole double
        // keeps its decimal, 40.0, and an enum value is printed with its type name.
        QCOMPARE(text, QStringLiteral("Sample{percent: 40.0, type: FileTypeCode.epub, ids: [a, b], none: null}"));
    }
};

QTEST_GUILESS_MAIN(TestModelFoundations)
#include "tst_model_foundations.moc"
