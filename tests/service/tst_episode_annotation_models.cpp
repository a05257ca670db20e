/*
 * Checks how bookmarks, highlights and reading history move between JSON, model objects and
 * database rows. A table of payloads drives the JSON readers, each row giving a failure kind or
 * the values expected once the model is written back. The other tests cover key order, copies with
 * changes and row companions. The date cases depend on the process time zone, because the date
 * text carries none.
 */
#include "model_test_support.h"

#include "service/models/episode/episode_annotation_models.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

namespace {
// 2024-03-01 09:30:00 in Seoul (the tests run with TZ=Asia/Seoul).
constexpr qint64 kMarchFirstSeoul = 1709253000;
} // namespace

class TestEpisodeAnnotationModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timesAndFlags_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QByteArray>("expected");
        // Seoul is nine hours ahead of UTC, so 09:30 there is 00:30 UTC, which gives 1709253000
        // seconds.
        QTest::newRow("date text") << "bookmark" << QByteArray(R"({"sync_time":"2024-03-01 09:30:00"})")
                                   << Failure::none << QByteArray(R"({"sync_time":1709253000})");
        QTest::newRow("number unchanged") << "highlight" << QByteArray(R"({"updated_at":1709253000})") << Failure::none
                                          << QByteArray(R"({"updated_at":1709253000})");
        // The fraction is cut, not rounded: .75 does not lift the value to 1709253001.
        QTest::newRow("fraction truncated") << "history" << QByteArray(R"({"updated_at":1709253000.75})")
                                            << Failure::none << QByteArray(R"({"updated_at":1709253000})");
        // Text is read only as a date, so digits in quotes are a type error and not a timestamp.
        QTest::newRow("number as text fails")
            << "bookmark" << QByteArray(R"({"sync_time":"1709253000"})") << Failure::typeError << QByteArray("{}");
        QTest::newRow("other date form fails")
            << "history" << QByteArray(R"({"updated_at":"2024/03/01"})") << Failure::typeError << QByteArray("{}");
        QTest::newRow("delete N") << "bookmark" << QByteArray(R"({"delete_yn":"N"})") << Failure::none
                                  << QByteArray(R"({"delete_yn":"N"})");
        // None of these three keys is in the payload, yet the writer still puts them out as null.
        QTest::newRow("delete absent written null")
            << "highlight" << QByteArray(R"({"location":"p1"})") << Failure::none
            << QByteArray(R"({"delete_yn":null,"memo":null,"is_pushed":null})");
        // Only the upper-case letters count. A lower-case "y" does not fail; it leaves the flag
        // unset, so it is written as null and not as "Y".
        QTest::newRow("delete lower case")
            << "bookmark" << QByteArray(R"({"delete_yn":"y"})") << Failure::none << QByteArray(R"({"delete_yn":null})");
        // History carries its delete flag as a JSON boolean, where the other two models use "Y"
        // and "N". The next row shows that the letter form is a type error here.
        QTest::newRow("history delete flag")
            << "history" << QByteArray(R"({"delete_yn":true})") << Failure::none << QByteArray(R"({"delete_yn":true})");
        QTest::newRow("history delete Y fails")
            << "history" << QByteArray(R"({"delete_yn":"Y"})") << Failure::typeError << QByteArray("{}");
        // The percent sign is dropped on reading, and the number is written back as text without
        // it.
        QTest::newRow("history percent text") << "history" << QByteArray(R"({"location_percent":"12.5%"})")
                                              << Failure::none << QByteArray(R"({"location_percent":"12.5"})");
        // The percent is held as a floating-point number, so a whole 40 is written as "40.0".
        QTest::newRow("history whole percent") << "history" << QByteArray(R"({"location_percent":40})") << Failure::none
                                               << QByteArray(R"({"location_percent":"40.0"})");
        QTest::newRow("empty memo sent as null")
            << "highlight" << QByteArray(R"({"memo":""})") << Failure::none << QByteArray(R"({"memo":null})");
        QTest::newRow("memo kept") << "highlight" << QByteArray(R"({"memo":"다시 읽기"})") << Failure::none
                                   << QByteArray(R"({"memo":"다시 읽기"})");
    }
    void timesAndFlags()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        QFETCH(QByteArray, expected);
        std::optional<QJsonObject> written;
        const QJsonObject json = object(payload);
        // If fromJson throws, the assignment is never reached and written stays empty, which the
        // check after this comparison relies on.
        QCOMPARE(failureOf([&] {
                     if (model == QLatin1String("bookmark"))
                         written = EpisodeBookmarkModel::fromJson(json).toJson();
                     else if (model == QLatin1String("highlight"))
                         written = EpisodeHighlightModel::fromJson(json).toJson();
                     else
                         written = EpisodeHistoryModel::fromJson(json).toJson();
                 }),
                 failure);
        // A row that expects a failure ends here, as there is no written object to dereference.
        if (!written)
            return;
        // Every key is written; a null expectation means "written as null" here.
        const QJsonObject exp = object(expected);
        // Only the keys named in the row are compared, so a row can list just those it is about.
        for (auto it = exp.constBegin(); it != exp.constEnd(); ++it) {
            // Checking for the key first tells a missing key from one written as null and puts its
            // name in the failure message.
            QVERIFY2(written->contains(it.key()), qPrintable(it.key()));
            QCOMPARE(written->value(it.key()), it.value());
        }
    }

    void dateTextIsLocalTime()
    {
        const auto bookmark = EpisodeBookmarkModel::fromJson(object(R"({"updated_at":"2024-03-01 09:30:00"})"));
        // Checks the number held in the model itself, where the table above sees only what is
        // written back.
        QCOMPARE(bookmark.updatedAt, kMarchFirstSeoul);
    }

    void writersPutEveryKeyInOrder()
    {
        // Order is part of this check. It works because toJson returns an ordered object; a
        // QJsonObject would sort the keys. Default models are used, so the list also shows that
        // unset fields are written.
        QCOMPARE(EpisodeBookmarkModel().toJson().keys(),
                 QStringList({"episode_uuid", "location", "preview", "chapter", "sync_time", "delete_yn", "updated_at",
                              "is_pushed"}));
        QCOMPARE(EpisodeHighlightModel().toJson().keys(),
                 QStringList({"episode_uuid", "preview", "delete_yn", "memo", "sync_time", "color", "location",
                              "updated_at", "is_pushed"}));
        QCOMPARE(EpisodeHistoryModel().toJson().keys(),
                 QStringList({"episode_uuid", "location_percent", "location", "sync_time", "delete_yn", "updated_at"}));
        QCOMPARE(EpisodeHistoryModel().toJson().value(QStringLiteral("location_percent")),
                 QJsonValue(QJsonValue::Null));
    }

    void emptyMemoIsCleared()
    {
        EpisodeHighlightModel highlight;
        // This sets the optional to an empty string, which is not the same as leaving it unset.
        // clearEmptyMemo turns the first into the second.
        highlight.memo = QString();
        highlight.clearEmptyMemo();
        QVERIFY(!highlight.memo);
        highlight.memo = QStringLiteral("메모");
        highlight.clearEmptyMemo();
        QCOMPARE(highlight.memo, QStringLiteral("메모"));
    }

    void copyWithMarksPushed()
    {
        const auto bookmark
            = EpisodeBookmarkModel::fromJson(object(R"json({"episode_uuid":"u1","location":"epubcfi(/6/4)",
            "preview":"첫 문장","chapter":"1","sync_time":10,"delete_yn":"N","updated_at":20,"is_pushed":false})json"));
        QJsonObject expected = bookmark.toJson();
        // copyWith marks the copy as pushed even when no change is given: the source has false and
        // the copy true.
        expected.insert(QStringLiteral("is_pushed"), true);
        QCOMPARE(bookmark.copyWith().toJson().toObject(), expected);
        expected.insert(QStringLiteral("delete_yn"), QStringLiteral("Y"));
        expected.insert(QStringLiteral("sync_time"), 30);
        // Changes are added to the pushed mark: deleteYn true is written as "Y" and sync_time goes
        // from 10 to 30, while updated_at keeps its 20.
        QCOMPARE(bookmark.copyWith({.deleteYn = true, .syncTime = 30}).toJson().toObject(), expected);

        const auto highlight = EpisodeHighlightModel::fromJson(
            object(R"({"episode_uuid":"u1","location":"a","color":"yellow","is_pushed":false})"));
        const auto moved = highlight.copyWith({.location = QStringLiteral("b")});
        QCOMPARE(moved.location, QStringLiteral("b"));
        QCOMPARE(moved.color, QStringLiteral("yellow"));
        QCOMPARE(moved.isPushed, true);
    }

    void rowForms()
    {
        auto highlight = EpisodeHighlightModel::fromJson(object(R"({"episode_uuid":"u1","preview":"문장","memo":"m",
            "color":"pink","location":"l1","sync_time":1,"updated_at":2,"delete_yn":"N","is_pushed":true})"));
        const Companion own = highlight.toCompanion();
        QCOMPARE(own.columns(),
                 QStringList({"episode_uuid", "preview", "delete_yn", "memo", "sync_time", "color", "location",
                              "updated_at", "is_pushed"}));
        // Flags are stored as integers in a row, so true becomes 1.
        QCOMPARE(own.value(QStringLiteral("is_pushed")), ColumnValue(qint64(1)));
        const Companion updated
            = highlight.toCompanion({.colorUpdated = QStringLiteral("blue"), .isPushedUpdated = false});
        // The override wins over the model's own true, and false counts as a given value, not as
        // "no change".
        QCOMPARE(updated.value(QStringLiteral("is_pushed")), ColumnValue(qint64(0)));
        QCOMPARE(updated.value(QStringLiteral("color")), ColumnValue(QStringLiteral("blue")));
        // Rebuilds the model from the companion without overrides, so it has to write the same
        // JSON as the original.
        QCOMPARE(EpisodeHighlightModel::fromRow(rowFrom(own)).toJson(), highlight.toJson());

        EpisodeBookmarkModel bookmark;
        bookmark.episodeUuid = QStringLiteral("u1");
        // Only the uuid is set on the model. The sync time comes from the override, and the
        // remaining columns are still present but null.
        const Companion bookmarkRow = bookmark.toCompanion({.syncTimeUpdated = 99});
        QCOMPARE(bookmarkRow.columns(),
                 QStringList({"episode_uuid", "location", "preview", "chapter", "sync_time", "delete_yn", "updated_at",
                              "is_pushed"}));
        QCOMPARE(bookmarkRow.value(QStringLiteral("sync_time")), ColumnValue(qint64(99)));
        QCOMPARE(bookmarkRow.value(QStringLiteral("location")), ColumnValue());

        EpisodeHistoryModel history;
        history.episodeUuid = QStringLiteral("u1");
        history.locationPercent = 55.5;
        const EpisodeHistoryModel back = EpisodeHistoryModel::fromRow(rowFrom(history.toCompanion()));
        QCOMPARE(back.locationPercent, 55.5);
        // An unset flag survives the trip through the row as unset and does not turn into false.
        QVERIFY(!back.deleteYn);
    }
};

QTEST_GUILESS_MAIN(TestEpisodeAnnotationModels)
#include "tst_episode_annotation_models.moc"
