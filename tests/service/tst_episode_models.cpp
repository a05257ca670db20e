/*
 * Checks the episode model and the read, list, next and status models around it: JSON in and out,
 * copies, filling gaps from a summary, and database rows. Many tests start from summary(), a model
 * parsed from one full payload. Some compare the written text with strings joined from the
 * constants below, so key order matters there as much as the values. The table-driven reader tests
 * compare just the keys a row names.
 */
#include "model_test_support.h"

#include "service/models/episode/episode_annotation_models.h"
#include "service/models/episode/episode_model.h"
#include "service/models/episode/episode_read_models.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

// Registers the type with Qt's meta-type system so that copyWith can take it as a test data
// column.
Q_DECLARE_METATYPE(tindral::EpisodeChanges)

namespace {

// An episode summary as the content service sends it.
const QByteArray kEpisodeSummary = R"({
  "episode_uuid": "8f0c2a1e-5b7d-4c1a-9e3f-2d6b8a4c1f00", "book_id": "300100",
  "book": {"book_id": "300100", "content_name": "마지막 독자의 기록", "file_type_code": 893,
           "author": "은하솔", "is_series": true},
  "sort_number": 12, "episode_label": "12화", "title": "무너진 탑에서", "isbn": "9791100000012",
  "free_yn": "N", "image_url": "ep12.jpg", "file_url": "ep12.zip", "file_size": 1048576,
  "episode_type_code": "EP01", "expire_at": "2025-01-31", "read_at": "2024-12-01", "expire_d_day": 7,
  "read_percent": 40, "series_type": 2, "is_episode": false
})";

// The fields every written form of that summary shares, after the decoded kinds.
const QByteArray kSummaryBookAndFields
    = R"("book":{"file_type_code":893,"book_id":"300100","book_seq":"300100","content_name":"마지막 독자의 기록",)"
      R"("author":"은하솔","is_series":true},"sort_number":12,"episode_label":"12화","title":"무너진 탑에서",)"
      R"("isbn":"9791100000012","free_yn":"N","image_url":"ep12.jpg","file_url":"ep12.zip","episode_type_code":"EP01",)"
      R"("expire_at":"2025-01-31","read_at":"2024-12-01","expire_d_day":7,)";
// Opens the JSON object and ends with a comma, as kSummaryBookAndFields does. Whoever joins them
// has to add the last key and the closing brace. The decoded kinds, when written, go between the
// two.
const QByteArray kSummaryIds
    = R"({"episode_uuid":"8f0c2a1e-5b7d-4c1a-9e3f-2d6b8a4c1f00","book_id":"300100","file_size":1048576,)";

// Parses the payload anew on each call, so a test can change its model without touching another's.
EpisodeModel summary() { return EpisodeModel::fromJson(object(kEpisodeSummary)); }

} // namespace

class TestEpisodeModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reader_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QByteArray>("expected"); // subset of toJson; null = absent
        // The id inside the nested book replaces the episode's own.
        QTest::newRow("book id wins") << QByteArray(R"({"book_id":"1","book":{"book_id":"2"}})") << Failure::none
                                      << QByteArray(R"({"book_id":"2"})");
        // A null in the nested book does not erase anything: the episode keeps its own "1".
        QTest::newRow("null book id keeps own") << QByteArray(R"({"book_id":"1","book":{"book_id":null}})")
                                                << Failure::none << QByteArray(R"({"book_id":"1"})");
        // The type code is given on the book but ends up on the episode itself as well.
        QTest::newRow("file type from book") << QByteArray(R"({"book":{"file_type_code":912}})") << Failure::none
                                             << QByteArray(R"({"file_type_code":912})");
        // The nested book takes precedence for the episode type too, "B" over "A".
        QTest::newRow("episode type from book")
            << QByteArray(R"({"episode_type_code":"A","book":{"episode_type_code":"B"}})") << Failure::none
            << QByteArray(R"({"episode_type_code":"B"})");
        QTest::newRow("file size text") << QByteArray(R"({"file_size":"1024"})") << Failure::none
                                        << QByteArray(R"({"file_size":1024})");
        // Text has to be a whole number. "10.5" gives no size at all and does not fail, while the
        // same value as a JSON number, in the next row, is cut to 10.
        QTest::newRow("file size fraction text")
            << QByteArray(R"({"file_size":"10.5"})") << Failure::none << QByteArray(R"({"file_size":null})");
        QTest::newRow("file size number truncated")
            << QByteArray(R"({"file_size":10.5})") << Failure::none << QByteArray(R"({"file_size":10})");
        // Unlike the file size, the read percent has no text form, so quoted digits are a type
        // error.
        QTest::newRow("read percent text fails")
            << QByteArray(R"({"read_percent":"40"})") << Failure::typeError << QByteArray("{}");
        QTest::newRow("book not an object")
            << QByteArray(R"({"book":"300100"})") << Failure::typeError << QByteArray("{}");
        // The value has the right JSON type but matches no known file type, hence an argument
        // error and not a type error.
        QTest::newRow("unknown file type")
            << QByteArray(R"({"file_type_code":289})") << Failure::argumentError << QByteArray("{}");
        QTest::newRow("summary")
            << kEpisodeSummary << Failure::none
            << QByteArray(R"({"file_type_code":893,"sort_number":12,"series_type":2,"is_episode":false})");
    }
    void reader()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        QFETCH(QByteArray, expected);
        std::optional<EpisodeModel> episode;
        QCOMPARE(failureOf([&] { episode = EpisodeModel::fromJson(object(payload)); }), failure);
        // When reading fails the optional stays empty and there is nothing left to compare.
        if (!episode)
            return;
        // An empty string means the expected keys matched; otherwise the text becomes the failure
        // message.
        const QString mismatch = subsetMismatch(episode->toJson(), object(expected));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void writerPutsAuthorLast()
    {
        const EpisodeModel episode = summary();
        // The three decoded kinds sit between the ids and the book, and read_percent closes the
        // object.
        const QByteArray plain = kSummaryIds + R"("file_type_code":893,"series_type":2,"is_episode":false,)"
            + kSummaryBookAndFields + R"("read_percent":40})";
        QCOMPARE(episode.toJson().toText(), plain);
        // Chopping the closing brace lets the expected text grow by one key. The author passed in
        // is added at the top level, apart from the one inside the book.
        QCOMPARE(episode.toJson(QStringLiteral("은하솔")).toText(), plain.chopped(1) + R"(,"author":"은하솔"})");
    }

    void copyWith_data()
    {
        QTest::addColumn<EpisodeChanges>("changes");
        QTest::newRow("state") << EpisodeChanges{.state = BookDownloadState::pause};
        // A progress of 0.0 is a given value and has to replace the source's 0.6. The changes are
        // told apart by whether they are set, not by being non-zero.
        QTest::newRow("progress") << EpisodeChanges{.loadPercentage = 0.0, .state = BookDownloadState::pause};
        QTest::newRow("read percent") << EpisodeChanges{.readPercent = 100};
        QTest::newRow("nothing") << EpisodeChanges{};
    }
    void copyWith()
    {
        QFETCH(EpisodeChanges, changes);
        EpisodeModel source = summary();
        source.cancelToken = CancelToken::create();
        source.state = BookDownloadState::downloading;
        source.loadPercentage = 0.6;
        // The payload has no download time, so one is set here. Without it the check that the copy
        // drops it would prove nothing.
        source.downloadedAt = QDateTime::currentDateTime();
        const EpisodeModel copy = source.copyWith(changes);
        QCOMPARE(copy.cancelToken, source.cancelToken);
        // The source has all four of these set and the copy loses them, whatever the changes are.
        // Code that needs them after copyWith has to set them again.
        QVERIFY(!copy.fileTypeCode && !copy.seriesType && !copy.downloadedAt && !copy.isEpisode);
        // These conditions test whether a change is present, and otherwise expect the source's
        // value.
        QCOMPARE(copy.state, changes.state ? changes.state : source.state);
        QCOMPARE(copy.loadPercentage, changes.loadPercentage ? changes.loadPercentage : source.loadPercentage);
        QCOMPARE(copy.readPercent, changes.readPercent ? changes.readPercent : source.readPercent);
        // Everything else of the summary is kept; the decoded kinds are not.
        QCOMPARE(copy.toJson().toText(),
                 kSummaryIds + kSummaryBookAndFields + R"("read_percent":)"
                     + QByteArray::number(changes.readPercent.value_or(40)) + "}");
    }

    void fillMissingFrom_data()
    {
        QTest::addColumn<QByteArray>("queued");
        QTest::addColumn<QByteArray>("expected");
        // The request holds just a uuid, so the rest comes from the summary.
        QTest::newRow("bare request gets everything")
            << QByteArray(R"({"episode_uuid":"8f0c2a1e-5b7d-4c1a-9e3f-2d6b8a4c1f00"})")
            << QByteArray(
                   R"({"book_id":"300100","title":"무너진 탑에서","file_url":"ep12.zip","file_size":1048576,"read_percent":40})");
        // The uuid, title, percent and book id already set are kept although the summary has
        // others. Only gaps such as isbn are filled.
        QTest::newRow("set fields stay")
            << QByteArray(R"({"episode_uuid":"x","title":"내 제목","read_percent":5,"book_id":"9"})")
            << QByteArray(
                   R"({"episode_uuid":"x","title":"내 제목","read_percent":5,"book_id":"9","isbn":"9791100000012"})");
    }
    void fillMissingFrom()
    {
        QFETCH(QByteArray, queued);
        QFETCH(QByteArray, expected);
        EpisodeModel item = EpisodeModel::fromJson(object(queued));
        // Sets the queue fields before the fill, so that the checks at the end can show they come
        // through unchanged.
        item.state = BookDownloadState::waiting;
        item.loadPercentage = 0.0;
        const auto token = CancelToken::create();
        item.cancelToken = token;

        item.fillMissingFrom(summary());
        const QString mismatch = subsetMismatch(item.toJson(), object(expected));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // Neither row has a book, so in both it comes from the summary.
        QVERIFY(item.book.has_value());
        // Queue state and the decoded kinds are never taken from the summary.
        QCOMPARE(item.state, BookDownloadState::waiting);
        QCOMPARE(item.loadPercentage, 0.0);
        QCOMPARE(item.cancelToken, token);
        QVERIFY(!item.fileTypeCode && !item.seriesType);
    }

    void bookAudioFlagFilledOnlyWhenMissing()
    {
        EpisodeModel stored = summary();
        // The file type says audio and the flag is unset, so the fill derives true from the type.
        stored.book->fileTypeCode = FileTypeCode::mp3AudioBook;
        stored.book->isAudio.reset(); // as a book row without the flag reads back
        stored.fillBookIsAudio();
        QCOMPARE(stored.book->isAudio, true);

        EpisodeModel fresh = summary();
        fresh.book->fileTypeCode = FileTypeCode::mp3AudioBook; // a book read from JSON starts with false
        // Here the flag is already false, which counts as set. The fill leaves it alone even
        // though the file type is audio; missing means unset, not false.
        fresh.fillBookIsAudio();
        QCOMPARE(fresh.book->isAudio, false);

        EpisodeModel noBook;
        // Without a book the fill does nothing: it neither fails nor creates one.
        noBook.fillBookIsAudio();
        QVERIFY(!noBook.book);
    }

    void fromEpisodeRead_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("expected");
        // Two conversions in one row: the size text "2048" becomes a number, and book_seq becomes
        // the episode's book_id.
        QTest::newRow("file size text")
            << QByteArray(R"({"episode_uuid":"u1","file_size":"2048","book_seq":"300100","title":"1화"})")
            << QByteArray(R"({"episode_uuid":"u1","file_size":2048,"book_id":"300100","title":"1화"})");
        QTest::newRow("file size absent") << QByteArray(R"({"episode_uuid":"u2","book_seq":"300100"})")
                                          << QByteArray(R"({"file_size":null,"book_id":"300100"})");
        // The size text is not a whole number, so it is dropped. There is no book_seq either, and
        // book_id stays null: it is not taken from the book passed alongside, which has "300100".
        QTest::newRow("file size not whole") << QByteArray(R"({"episode_uuid":"u3","file_size":"2.5MB"})")
                                             << QByteArray(R"({"file_size":null,"book_id":null})");
    }
    void fromEpisodeRead()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, expected);
        const BookModel book = BookModel::fromJson(object(R"({"book_id":"300100","content_name":"마독기"})"));
        const EpisodeModel episode = EpisodeModel::fromEpisodeRead(EpisodeReadModel::fromJson(object(read)), book);
        const QString mismatch = subsetMismatch(episode.toJson(), object(expected));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The book passed in is attached to the episode, so its name can be read from there.
        QCOMPARE(episode.book->contentName, QStringLiteral("마독기"));
        // A read state says nothing about downloads, so the episode starts without queue state or
        // progress.
        QVERIFY(!episode.state && !episode.loadPercentage);
    }

    void rowForm()
    {
        const EpisodeModel episode = summary();
        const Companion row = episode.toCompanion();
        // The nested book and the decoded kinds have no column, so a model read back from the row
        // lacks them.
        QCOMPARE(row.columns(),
                 QStringList({"book_id", "episode_uuid", "sort_number", "episode_label", "title", "isbn", "free_yn",
                              "image_url", "file_url", "file_size", "read_percent", "expire_at", "read_at",
                              "episode_type_code", "expire_d_day"}));
        const EpisodeModel back = EpisodeModel::fromRow(rowFrom(row));
        // The fields are spelled out because kSummaryBookAndFields starts with the book, which the
        // row does not carry.
        QCOMPARE(
            back.toJson().toText(),
            kSummaryIds
                + R"("sort_number":12,"episode_label":"12화","title":"무너진 탑에서","isbn":"9791100000012","free_yn":"N",)"
                  R"("image_url":"ep12.jpg","file_url":"ep12.zip","episode_type_code":"EP01","expire_at":"2025-01-31",)"
                  R"("read_at":"2024-12-01","expire_d_day":7,"read_percent":40})");
        QVERIFY(!back.book && !back.fileTypeCode);

        EpisodeModel noUuid = episode;
        noUuid.episodeUuid.reset();
        // An episode without a uuid cannot become a row and is refused. A missing book id, checked
        // next, is accepted and stored as null.
        QCOMPARE(failureOf([&] { (void)noUuid.toCompanion(); }), Failure::preconditionError);
        EpisodeModel noBook = episode;
        noBook.bookId.reset();
        QCOMPARE(noBook.toCompanion().value(QStringLiteral("book_id")), ColumnValue());
    }

    void statusResults()
    {
        const EpisodeStatusModel ok = EpisodeStatusModel::ok(summary());
        QCOMPARE(ok.status, EpisodeOpenStatus::ok);
        // An ok status carries the episode and no errors. A failed order check carries the errors,
        // and a status made with of has no episode.
        QVERIFY(ok.episode && !ok.errors);
        const EpisodeStatusModel failed = EpisodeStatusModel::orderCheckFail(Errors{5001, QStringLiteral("권한 없음")});
        QCOMPARE(failed.status, EpisodeOpenStatus::orderCheckFail);
        QCOMPARE(failed.errors->code, 5001);
        QVERIFY(!EpisodeStatusModel::of(EpisodeOpenStatus::noSaveDevice).episode);
    }

    void nextEpisodes()
    {
        const EpisodeNextModel next = EpisodeNextModel::fromJson(
            object(R"({"previous":null,"next":{"episode_uuid":"u13","episode_label":"13화","book_id":"300100"}})"));
        // A null neighbour reads as unset, as at the first episode of a book.
        QVERIFY(!next.previous);
        QCOMPARE(next.next->episodeLabel, QStringLiteral("13화"));
        const json::OrderedObject written = next.toJson(QStringLiteral("은하솔"));
        // An unset neighbour is left out of the written object, not written as null.
        QCOMPARE(written.keys(), QStringList({"next"}));
        // The author handed to the outer writer is passed on and ends up inside the nested
        // episode.
        QCOMPARE(written.value(QStringLiteral("next")).toObject().value(QStringLiteral("author")),
                 QJsonValue(QStringLiteral("은하솔")));
    }

    void readModels_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("model");
        QTest::addColumn<Failure>("failure");
        // The read model keeps the file size as text, so the number in the next row is a type
        // error. EpisodeModel, by contrast, takes both forms.
        QTest::newRow("read state") << QByteArray(R"({"episode_uuid":"u1","view_percent":55.5,"file_size":"2048"})")
                                    << "read" << Failure::none;
        QTest::newRow("read state numeric size") << QByteArray(R"({"file_size":2048})") << "read" << Failure::typeError;
        QTest::newRow("reading uuids") << QByteArray(R"({"episode_uuid":["u1","u2"]})") << "reading" << Failure::none;
        // One element of the wrong type fails the whole list; the valid "u1" is not kept.
        QTest::newRow("reading uuid number")
            << QByteArray(R"({"episode_uuid":["u1",2]})") << "reading" << Failure::typeError;
        QTest::newRow("episode page") << QByteArray(R"({"count":120,"next":"p2","final_yn":"N","total_count":120,
            "results":[{"episode_uuid":"u1","file_size":300.9,"episode_read":{"read_percent":100,"last_read_yn":"Y"},"is_download":true}]})")
                                      << "list" << Failure::none;
        // episode_read has to be an object. An array there fails the whole page, not just that
        // entry.
        QTest::newRow("episode page bad read")
            << QByteArray(R"({"results":[{"episode_read":[]}]})") << "list" << Failure::typeError;
        // A page without results is valid, and the key stays absent when the page is written back.
        QTest::newRow("episode page no results") << QByteArray(R"({"count":0})") << "list" << Failure::none;
    }
    void readModels()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, model);
        QFETCH(Failure, failure);
        const QJsonObject json = object(payload);
        std::optional<QJsonObject> written;
        const Failure got = failureOf([&] {
            if (model == QLatin1String("read"))
                written = EpisodeReadModel::fromJson(json).toJson();
            else if (model == QLatin1String("reading"))
                written = EpisodeReadingModel::fromJson(json).toJson();
            else
                written = BookEpisodeListModel::fromJson(json).toJson();
        });
        QCOMPARE(got, failure);
        // A row that expects a failure ends here, since written was never assigned.
        if (!written)
            return;
        // Reading and writing back gives the same object, with numbers truncated where the key is an integer.
        QJsonObject expected = json;
        // The percent is an integer in this model, so 55.5 is cut to 55 and the expectation has to
        // follow.
        if (model == QLatin1String("read"))
            expected.insert(QStringLiteral("view_percent"), 55);
        // The page without results must skip this step, or the expectation would gain a key that
        // the model does not write.
        if (model == QLatin1String("list") && json.contains(QStringLiteral("results"))) {
            // value() returns a copy, so the changed entry has to be put back in a new array. Its
            // size goes from 300.9 to 300. The row has a single entry, so rebuilding the array
            // from it loses nothing.
            QJsonObject entry = json.value(QStringLiteral("results")).toArray().at(0).toObject();
            entry.insert(QStringLiteral("file_size"), 300);
            expected.insert(QStringLiteral("results"), QJsonArray{entry});
        }
        QCOMPARE(*written, expected);
    }
};

QTEST_GUILESS_MAIN(TestEpisodeModels)
#include "tst_episode_models.moc"
