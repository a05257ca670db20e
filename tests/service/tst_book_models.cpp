/*
 * Checks how the book, last-read, series and check-result models are read from service JSON,
 * written back, stored as database rows and compared. In a table test, QTest runs the slot ending
 * in _data first to fill the rows, then runs the slot of the same name once per row. Written JSON
 * is compared as exact text where key order matters, and through subsetMismatch where just some
 * keys matter. Bad input is expected to throw, and failureOf turns the outcome into a Failure
 * value. Several tests share the sample entry and its written form, so a change to either constant
 * affects them together.
 */
#include "model_test_support.h"

#include "service/models/book/book_model.h"
#include "service/models/book/last_read_model.h"
#include "service/models/book/series_models.h"
#include "service/models/episode/episode_model.h"

#include <QTest>

#include <unordered_set>

using namespace tindral;
using namespace tindral::test;

// Registers BookChanges as a meta type, so that copyWith_data can use it as a column. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace below.
Q_DECLARE_METATYPE(tindral::BookChanges)
using OptBool = std::optional<bool>;
// The audioFlag table needs a column with three states (null, false and true), which a plain bool
// could not hold.
Q_DECLARE_METATYPE(OptBool)

namespace {

// A library reply entry as the service sends it.
const QByteArray kLibraryBook = R"({
  "book_id": "200012345", "book_seq": "1", "content_seq": 4567, "content_code": 288,
  "content_name": "별빛 세탁소의 주인", "content_thumb_url": "https:\/\/img.pagora.example\/c\/200012345.jpg",
  "badge": {"is_adult": false, "is_audiobook": true, "is_exclusive": "Y", "series_count": 2},
  "author": "도하린", "publisher": "모래시계북스", "published_at": "2020-07-08",
  "category_seq": 11, "category_seq2": 1102, "file_size": 5242880, "file_type_code": 901, "series_type": 0,
  "is_series": true, "series_name": "별빛 세탁소", "series_master_seq": 77,
  "series": {"book_id": "200012300", "content_name": "시리즈"},
  "read_percent": "37", "expire_at": "2025-12-31 23:59:59", "expire_d_day": 30, "can_rent": true,
  "is_adult": false, "tts_yn": "Y", "page_direction": "L", "audiobook_style": 2,
  "download_result": {"code": "00", "message": "ok"},
  "cover_image_url": "https:\/\/img.pagora.example\/cover.jpg", "is_favorite": true
})";

// What the book writer gives for that entry.
const QByteArray kLibraryBookWritten
    = R"({"file_size":5242880,"file_type_code":901,"series_type":0,)"
      R"("book_id":"200012345","book_seq":"200012345","content_seq":"4567","content_code":288,)"
      R"("content_name":"별빛 세탁소의 주인","content_thumb_url":"https://img.pagora.example/c/200012345.jpg",)"
      R"("badge":{"book_id":"200012345","book_seq":"200012345","is_adult":false,"is_audiobook":true,"series_count":2,"is_exclusive":"Y"},)"
      R"("author":"도하린","publisher":"모래시계북스","published_at":"2020-07-08","category_seq":11,"category_seq2":1102,)"
      R"("audiobook_style":"2","series_master_seq":77,"page_direction":"L","is_series":true,"series_name":"별빛 세탁소",)"
      R"("series":{"book_id":"200012300","book_seq":"200012300","content_name":"시리즈"},)"
      R"("expire_at":"2025-12-31 23:59:59","tts_yn":"Y","expire_d_day":30,"can_rent":true,"is_adult":false,)"
      R"("download_result":{"code":"00","message":"ok"},"cover_image_url":"https://img.pagora.example/cover.jpg",)"
      R"("is_favorite":true,"read_percent":37})";

// The key order of the book writer.
const QStringList kBookKeyOrder = {"episode_uuid",
                                   "file_size",
                                   "file_type_code",
                                   "series_type",
                                   "is_episode",
                                   "book_id",
                                   "book_seq",
                                   "content_seq",
                                   "content_code",
                                   "content_name",
                                   "content_thumb_url",
                                   "badge",
                                   "author",
                                   "publisher",
                                   "published_at",
                                   "category_seq",
                                   "category_seq2",
                                   "reader_name",
                                   "reader_thumb_url",
                                   "reader_job",
                                   "user_audiobook_owner",
                                   "is_user_audiobook",
                                   "is_user_audiobook_published",
                                   "audiobook_style",
                                   "service_open_date",
                                   "service_open_d_day",
                                   "service_close_date",
                                   "series_master_seq",
                                   "series_count",
                                   "page_direction",
                                   "is_series",
                                   "series_name",
                                   "series",
                                   "created_at",
                                   "read_at",
                                   "reg_mem_seq",
                                   "expire_at",
                                   "tts_yn",
                                   "expire_d_day",
                                   "can_rent",
                                   "is_adult",
                                   "books",
                                   "download_result",
                                   "cover_image_url",
                                   "is_favorite",
                                   "read_percent"};

// Cuts the order list down to the keys that are present, in the list's order. For the order a, b,
// c and the keys c, a it gives a, c. A key the list lacks is dropped, so comparing the result with
// the written keys fails for an unlisted key as well as for a misplaced one.
QStringList inOrder(const QStringList &order, const QStringList &keys)
{
    QStringList present;
    for (const QString &key : order) {
        if (keys.contains(key))
            present.append(key);
    }
    return present;
}

// Parses the sample entry anew on each call, so a test can change its book without touching
// another test's copy. The "well formed" row of readerFailsOnWrongKinds covers the parsing itself.
BookModel libraryBook() { return BookModel::fromJson(object(kLibraryBook)); }

} // namespace

class TestBookModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives an input entry and the keys that matter after a read and a write. Keys that
    // are not named in the expected object are not checked.
    void readerNormalises_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("expected"); // subset of toJson; null = key absent

        // The incoming 999 is discarded: book_seq is derived from book_id, so the two cannot
        // disagree after a read.
        QTest::newRow("book_seq follows book_id")
            << QByteArray(R"({"book_id":"123","book_seq":"999"})") << QByteArray(R"({"book_seq":"123"})");
        // Without a book_id there is nothing to derive from, and the incoming book_seq is still
        // not used as a fallback.
        QTest::newRow("no book_id, no book_seq")
            << QByteArray(R"({"book_seq":"999"})") << QByteArray(R"({"book_seq":null})");
        // The service may send this number as a JSON number or as text. The model holds text, so
        // 4567 becomes "4567", while the next row's "A-1" passes through unchanged.
        QTest::newRow("content_seq number")
            << QByteArray(R"({"content_seq":4567})") << QByteArray(R"({"content_seq":"4567"})");
        QTest::newRow("content_seq text")
            << QByteArray(R"({"content_seq":"A-1"})") << QByteArray(R"({"content_seq":"A-1"})");
        QTest::newRow("read_percent number")
            << QByteArray(R"({"read_percent":37})") << QByteArray(R"({"read_percent":37})");
        QTest::newRow("read_percent text")
            << QByteArray(R"({"read_percent":"37"})") << QByteArray(R"({"read_percent":37})");
        // A fraction is not rounded or cut here: 37.5 gives null, both as a number and as text.
        // Other integer fields behave differently, as the "integer truncated" row shows.
        QTest::newRow("read_percent fraction")
            << QByteArray(R"({"read_percent":37.5})") << QByteArray(R"({"read_percent":null})");
        QTest::newRow("read_percent fraction text")
            << QByteArray(R"({"read_percent":"37.5"})") << QByteArray(R"({"read_percent":null})");
        QTest::newRow("read_percent absent")
            << QByteArray(R"({"book_id":"1"})") << QByteArray(R"({"read_percent":null})");
        QTest::newRow("audiobook_style number")
            << QByteArray(R"({"audiobook_style":2})") << QByteArray(R"({"audiobook_style":"2"})");
        // A badge in the payload has no ids of its own here, so the reader hands the book's id
        // down and fills both badge keys with 55.
        QTest::newRow("badge takes book id")
            << QByteArray(R"({"book_id":"55","badge":{"is_free":true}})")
            << QByteArray(R"({"badge":{"book_id":"55","book_seq":"55","is_free":true}})");
        QTest::newRow("badge exclusive Y")
            << QByteArray(R"({"badge":{"is_exclusive":"Y"}})") << QByteArray(R"({"badge":{"is_exclusive":"Y"}})");
        // Only Y is expected to set the flag. Another text such as "yes" is neither an error nor a
        // yes, and the flag is left out of the written badge.
        QTest::newRow("badge exclusive other text")
            << QByteArray(R"({"badge":{"is_exclusive":"yes"}})") << QByteArray(R"({"badge":{}})");
        // The file type is written back as the service code it was read from. A code the reader
        // does not know is refused, see the 999 row of readerFailsOnWrongKinds.
        QTest::newRow("file type code") << QByteArray(R"({"file_type_code":288})")
                                        << QByteArray(R"({"file_type_code":288})");
        // Truncation goes towards zero, not down: 3.9 becomes 3 and -2.5 becomes -2, where
        // rounding down would give -3.
        QTest::newRow("integer truncated") << QByteArray(R"({"expire_d_day":3.9,"content_code":-2.5})")
                                           << QByteArray(R"({"expire_d_day":3,"content_code":-2})");
        // A book that was read has a load percentage and an audio flag even when the payload has
        // neither, so their absence here shows that the writer skips them rather than that they
        // are null.
        QTest::newRow("queue fields not written")
            << QByteArray(R"({"book_id":"1","state":"done"})")
            << QByteArray(R"({"state":null,"load_percentage":null,"is_audio":null})");
    }
    void readerNormalises()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, expected);
        // Reads and writes in one go. The written object becomes a QJsonObject here, which loses
        // key order, so this test covers values only; the order is checked in
        // writerKeepsKeyOrderAndLeavesQueueStateOut.
        const QJsonObject written = BookModel::fromJson(object(payload)).toJson();
        const QString mismatch = subsetMismatch(written, object(expected));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The reader is lenient just for the fields shown in readerNormalises_data. Elsewhere a value
    // of the wrong JSON kind has to fail instead of turning into null.
    void readerFailsOnWrongKinds_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("number as title") << QByteArray(R"({"content_name":12})") << Failure::typeError;
        // Text is not parsed for this field: "288" fails here, although "37" is accepted for
        // read_percent.
        QTest::newRow("text as integer") << QByteArray(R"({"content_code":"288"})") << Failure::typeError;
        // The letter form belongs to the badge's is_exclusive. The book's own is_adult has to be a
        // real JSON boolean.
        QTest::newRow("Y as flag") << QByteArray(R"({"is_adult":"Y"})") << Failure::typeError;
        QTest::newRow("badge not an object") << QByteArray(R"({"badge":"gold"})") << Failure::typeError;
        QTest::newRow("series a list") << QByteArray(R"({"series":[]})") << Failure::typeError;
        QTest::newRow("books not a list") << QByteArray(R"({"books":{"book_id":"1"}})") << Failure::typeError;
        QTest::newRow("books element text") << QByteArray(R"({"books":["1"]})") << Failure::typeError;
        QTest::newRow("download result text") << QByteArray(R"({"download_result":"00"})") << Failure::typeError;
        // A bad field inside a nested book fails the whole read; the outer book is not returned
        // with its series left empty.
        QTest::newRow("nested book bad") << QByteArray(R"({"series":{"content_code":"x"}})") << Failure::typeError;
        // The value is a number, so its kind is right, but it matches no known file type. That is
        // why the failure is an argument error and not a type error.
        QTest::newRow("unknown file type") << QByteArray(R"({"file_type_code":999})") << Failure::argumentError;
        QTest::newRow("well formed") << kLibraryBook << Failure::none;
    }
    void readerFailsOnWrongKinds()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        // The result is thrown away because only the kind of failure counts. For the well formed
        // row the lambda has to finish without an exception, which gives Failure::none.
        QCOMPARE(failureOf([&] { (void)BookModel::fromJson(object(payload)); }), failure);
    }

    void writerKeepsKeyOrderAndLeavesQueueStateOut()
    {
        // The sample entry has no episode keys and no books list, so they are set by hand to bring
        // their places in the key order into the test.
        BookModel book = libraryBook();
        book.episodeUuid = QStringLiteral("e-1");
        book.isEpisode = true;
        // The list element goes through the same writer, so the single id 9 comes out as both
        // book_id and book_seq.
        book.books = QList<BookModel>{BookModel::fromJson(object(R"({"book_id":"9"})"))};
        const json::OrderedObject written = book.toJson();
        // Null fields are left out of the output, so the full order list is first cut down to the
        // keys that were written.
        QCOMPARE(written.keys(), inOrder(kBookKeyOrder, written.keys()));
        // The exact text is compared because a QJsonObject would sort the keys and hide a wrong
        // order.
        QCOMPARE(
            written.toText(),
            QByteArray(
                R"({"episode_uuid":"e-1","file_size":5242880,"file_type_code":901,"series_type":0,"is_episode":true,)"
                R"("book_id":"200012345","book_seq":"200012345","content_seq":"4567","content_code":288,)"
                R"("content_name":"별빛 세탁소의 주인","content_thumb_url":"https://img.pagora.example/c/200012345.jpg",)"
                R"("badge":{"book_id":"200012345","book_seq":"200012345","is_adult":false,"is_audiobook":true,"series_count":2,"is_exclusive":"Y"},)"
                R"("author":"도하린","publisher":"모래시계북스","published_at":"2020-07-08","category_seq":11,"category_seq2":1102,)"
                R"("audiobook_style":"2","series_master_seq":77,"page_direction":"L","is_series":true,"series_name":"별빛 세탁소",)"
                R"("series":{"book_id":"200012300","book_seq":"200012300","content_name":"시리즈"},)"
                R"("expire_at":"2025-12-31 23:59:59","tts_yn":"Y","expire_d_day":30,"can_rent":true,"is_adult":false,)"
                R"("books":[{"book_id":"9","book_seq":"9"}],)"
                R"("download_result":{"code":"00","message":"ok"},"cover_image_url":"https://img.pagora.example/cover.jpg",)"
                R"("is_favorite":true,"read_percent":37})"));
        // Without the episode fields and the books list, the plain entry has to match the shared
        // constant. It shows several conversions at once: book_seq "1" becomes the book id,
        // content_seq 4567 becomes text, and read_percent "37" becomes a number.
        QCOMPARE(libraryBook().toJson().toText(), kLibraryBookWritten);
    }

    // Pins down two relations: operator== and qHash look at the book id alone, while isSameItem
    // also tells kinds of items apart. Code that keeps books in hash containers depends on the
    // first one.
    void equalityFollowsBookIdOnly()
    {
        BookModel a(QStringLiteral("100"));
        a.contentName = QStringLiteral("첫 번째");
        BookModel b(QStringLiteral("100"));
        b.contentName = QStringLiteral("다른 제목");
        QCOMPARE(a, b);
        // Equal books must have equal hashes, or a hash container could hold both. Putting another
        // field such as the title into qHash alone would break this.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != BookModel(QStringLiteral("101")));
        // Two books without an id count as equal, so in a container keyed on equality they would
        // fall together.
        QCOMPARE(BookModel(), BookModel(std::nullopt));

        LastReadModel lastRead(QStringLiteral("100"));
        // A last-read entry is still a book here, so the same id 100 makes it equal to a plain
        // book of another class. The next check asks isSameItem in both directions, since each
        // side may use its own override.
        QVERIFY(a == lastRead);
        QVERIFY(a.isSameItem(lastRead) && lastRead.isSameItem(a));

        // The episode carries the same book id on purpose. Downloading an episode must not be
        // mistaken for downloading its book, whichever side is asked.
        EpisodeModel episode;
        episode.bookId = QStringLiteral("100");
        QVERIFY(!a.isSameItem(episode));
        QVERIFY(!episode.isSameItem(a));
    }

    // Shows how the custom hash and equality work on shared pointers: books are matched by id,
    // other items by object identity.
    void downloadQueueSetKeepsOneItemPerBook()
    {
        using Item = std::shared_ptr<DownloadBookModel>;
        // With the default hash and equality of shared_ptr, the set would compare addresses and
        // keep both copies of book 100. The two functors must agree: items that are equal need the
        // same hash.
        std::unordered_set<Item, DownloadItemHash, DownloadItemEqual> queue;
        auto firstEpisode = std::make_shared<EpisodeModel>();
        firstEpisode->episodeUuid = QStringLiteral("ep-1");
        // A copy with the same episode_uuid but its own address, to show that episodes are not
        // merged by uuid.
        auto sameUuid = std::make_shared<EpisodeModel>(*firstEpisode);
        const Item items[] = {
            std::make_shared<BookModel>(QStringLiteral("100")),
            std::make_shared<BookModel>(QStringLiteral("100")), // duplicate book
            std::make_shared<LastReadModel>(QStringLiteral("100")), // same book again
            std::make_shared<BookModel>(QStringLiteral("200")),
            firstEpisode,
            firstEpisode, // the same object twice
            sameUuid, // another object: another item
            std::make_shared<DownloadBookModel>(DownloadBookModel::request(QStringLiteral("300"))),
        };
        // Eight inserts leave five items: the second book 100 and the last-read 100 are dropped as
        // the same book, and the second insert of firstEpisode is dropped as the same object.
        for (const Item &item : items)
            queue.insert(item);
        // Each item is named by its book id or, when that is null, by its episode uuid. That is
        // why the two separate episodes both show up as ep-1.
        QStringList held;
        for (const Item &item : queue)
            held.append(item->bookId.value_or(item->episodeUuid.value_or(QString())));
        // An unordered_set has no defined iteration order, so the names are sorted before they are
        // compared.
        held.sort();
        QCOMPARE(held, QStringList({"100", "200", "300", "ep-1", "ep-1"}));
        // A freshly made book finds the stored one, because the lookup goes by id.
        QVERIFY(queue.contains(std::make_shared<BookModel>(QStringLiteral("200"))));
        QVERIFY(queue.contains(firstEpisode) && queue.contains(sameUuid));
        // A bare request with the same id 300 does not find the stored request. It is neither a
        // book nor a last-read entry, so only the very same object would match.
        QVERIFY(
            !queue.contains(std::make_shared<DownloadBookModel>(DownloadBookModel::request(QStringLiteral("300")))));
    }

    // Each row changes at most one field. The expected object names the keys that are checked on
    // their own and then left out of the comparison with the full entry.
    void copyWith_data()
    {
        QTest::addColumn<BookChanges>("changes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nothing") << BookChanges{} << QByteArray(R"({"page_direction":"L","read_percent":37})");
        // State is not part of the JSON, so nothing is expected to differ there; the change shows
        // up only in the direct check of copy.state.
        QTest::newRow("state") << BookChanges{.state = BookDownloadState::pause} << QByteArray("{}");
        QTest::newRow("page direction") << BookChanges{.pageDirection = QStringLiteral("S")}
                                        << QByteArray(R"({"page_direction":"S"})");
        QTest::newRow("read percent") << BookChanges{.readPercent = 80} << QByteArray(R"({"read_percent":80})");
        QTest::newRow("download result") << BookChanges{.downloadResult
                                                        = DownloadResult{QStringLiteral("-44"), QStringLiteral("19금")}}
                                         << QByteArray(R"({"download_result":{"code":"-44","message":"19금"}})");
    }
    void copyWith()
    {
        QFETCH(BookChanges, changes);
        QFETCH(QByteArray, expected);
        BookModel source = libraryBook();
        // These fields are set to values that differ from a fresh book's, so the test can tell
        // whether the copy keeps them, clears them or falls back to a default.
        source.episodeUuid = QStringLiteral("e-9");
        source.isEpisode = true;
        source.cancelToken = CancelToken::create();
        source.loadPercentage = 0.4;
        source.downloadedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0));

        const BookModel copy = source.copyWith(changes);
        // These three are cleared on each copy, even when no change is asked for. A copy that kept
        // the token would share its cancellation with the source.
        QVERIFY(!copy.episodeUuid && !copy.isEpisode && !copy.cancelToken);
        // A field that is null in the changes means "keep the source's value". It follows that
        // copyWith cannot be used to set such a field back to null.
        QCOMPARE(copy.state, changes.state ? changes.state : source.state);
        // No row changes the load percentage, so here it has to stay at the source's 0.4.
        QCOMPARE(copy.loadPercentage, changes.loadPercentage ? changes.loadPercentage : source.loadPercentage);
        QCOMPARE(copy.downloadedAt, source.downloadedAt);
        QCOMPARE(copy.series, source.series); // nested models are shared

        QJsonObject written = copy.toJson();
        const QString mismatch = subsetMismatch(written, object(expected));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // Apart from the changed keys and the cleared episode keys, the copy writes the source's entry.
        QJsonObject original = object(kLibraryBookWritten);
        // The changed keys were compared above, and the episode keys are absent from the copy.
        // Removing them from both sides lets the rest be compared whole, which would reveal a
        // field that copyWith forgot to carry over.
        for (const QString &key : object(expected).keys() + QStringList{"episode_uuid", "is_episode"}) {
            original.remove(key);
            written.remove(key);
        }
        QCOMPARE(written, original);
    }

    // Copying a last-read entry gives a plain book, while cloning keeps the class. Code that needs
    // the episode of a last-read entry therefore has to clone it.
    void copyOfLastReadIsPlainBook()
    {
        LastReadModel lastRead(QStringLiteral("100"));
        lastRead.episode = EpisodeModel();
        const BookModel copy = lastRead.copyWith({.state = BookDownloadState::pause});
        // The static type of the copy is already BookModel. Going through clone also checks the
        // class of the object it makes, where a last-read entry would still be found by the cast.
        QVERIFY(copy.clone() && !std::dynamic_pointer_cast<LastReadModel>(copy.clone()));
        QVERIFY(std::dynamic_pointer_cast<LastReadModel>(lastRead.clone()));
    }

    // Follows one book into its row form and back. The row is neither a subset nor a superset of
    // the JSON: it adds the load percentage and audio flag, and leaves out nested models, episode
    // keys and some plain fields.
    void rowFormStoresEveryColumnButTheNeverWrittenOnes()
    {
        BookModel book = libraryBook();
        // This type has different numbers in the two forms, 15 in the row and 912 in JSON, so
        // mixing them up would fail the test.
        book.fileTypeCode = FileTypeCode::storyWebtoon;
        // The last opened time and the audio code are given values so that their missing columns
        // cannot be explained by null fields. The cover and the favourite flag already have values
        // from the sample entry.
        book.lastOpened = QDateTime::currentDateTime();
        book.audioCode = QStringLiteral("A1");
        const Companion row = book.toCompanion();
        for (const char *never :
             {"cover_image_url", "is_favorite", "audio_code", "last_opened", "downloaded_at", "is_pdf"})
            QVERIFY2(!row.contains(QLatin1String(never)), never);
        // The complete list is compared, so a column that is added, lost or moved fails here even
        // if its value is right.
        QCOMPARE(row.columns(),
                 QStringList({"book_id",
                              "book_seq",
                              "content_seq",
                              "content_code",
                              "content_name",
                              "content_thumb_url",
                              "author",
                              "publisher",
                              "published_at",
                              "category_seq",
                              "category_seq2",
                              "file_size",
                              "file_type_code",
                              "reader_name",
                              "reader_thumb_url",
                              "reader_job",
                              "user_audiobook_owner",
                              "is_user_audiobook",
                              "is_user_audiobook_published",
                              "audiobook_style",
                              "service_open_date",
                              "service_open_d_day",
                              "service_close_date",
                              "series_master_seq",
                              "series_type",
                              "series_count",
                              "page_direction",
                              "is_series",
                              "series_name",
                              "created_at",
                              "read_at",
                              "reg_mem_seq",
                              "expire_at",
                              "expire_d_day",
                              "tts_yn",
                              "is_adult",
                              "can_rent",
                              "load_percentage",
                              "read_percent",
                              "is_audio"}));
        // The row stores the position in the file type list, not the service code. Reordering that
        // list would change the meaning of rows that are already stored.
        QCOMPARE(row.value(QStringLiteral("file_type_code")), ColumnValue(qint64(15)));
        // Flags are stored as integers. The sample's badge says it is an audiobook, yet the book's
        // own flag stays 0, because reading the badge does not set it.
        QCOMPARE(row.value(QStringLiteral("is_audio")), ColumnValue(qint64(0)));
        QVERIFY(row.contains(QStringLiteral("reader_name"))); // null fields are present too
        QCOMPARE(row.value(QStringLiteral("reader_name")), ColumnValue());

        // The row is built and read with the same prefix, which covers column names that carry
        // one. The test nullsReadBackAsNull takes the path without a prefix.
        const BookModel back
            = BookModel::fromRow(rowFrom(row, QStringLiteral("book")).withPrefix(QStringLiteral("book")));
        // What has no column is lost on the way: badge, series, download result, cover and
        // favourite flag are missing from this text. The file type comes back from 15 to its
        // service code 912.
        QCOMPARE(
            back.toJson().toText(),
            QByteArray(
                R"({"file_size":5242880,"file_type_code":912,"series_type":0,"book_id":"200012345","book_seq":"200012345",)"
                R"("content_seq":"4567","content_code":288,"content_name":"별빛 세탁소의 주인",)"
                R"("content_thumb_url":"https://img.pagora.example/c/200012345.jpg","author":"도하린","publisher":"모래시계북스",)"
                R"("published_at":"2020-07-08","category_seq":11,"category_seq2":1102,"audiobook_style":"2",)"
                R"("series_master_seq":77,"page_direction":"L","is_series":true,"series_name":"별빛 세탁소",)"
                R"("expire_at":"2025-12-31 23:59:59","tts_yn":"Y","expire_d_day":30,"can_rent":true,"is_adult":false,)"
                R"("read_percent":37})"));
        QCOMPARE(back.fileTypeCode, FileTypeCode::storyWebtoon);
        QCOMPARE(back.isAudio, std::optional<bool>(false));
        QCOMPARE(back.loadPercentage, std::optional<double>(0.0));
        QVERIFY(!back.coverImageUrl && !back.isFavorite && !back.audioCode && !back.lastOpened);
        // The state is not stored, so a book read from a row starts as waiting, whatever it was
        // when it was saved.
        QCOMPARE(back.state, BookDownloadState::waiting);
    }

    // A row can be refused for two reasons: a file type position outside the list, or a missing
    // book id.
    void rowFormFailures_data()
    {
        QTest::addColumn<int>("fileTypeIndex");
        QTest::addColumn<bool>("withId");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("stored index 1") << 1 << true << Failure::none;
        // Position 15 is read back in the test above, so 16 is the first one past the end.
        QTest::newRow("index out of range") << 16 << true << Failure::rowError;
        QTest::newRow("negative index") << -1 << true << Failure::rowError;
        QTest::newRow("no book id") << 1 << false << Failure::rowError;
    }
    void rowFormFailures()
    {
        QFETCH(int, fileTypeIndex);
        QFETCH(bool, withId);
        QFETCH(Failure, failure);
        RowValues row;
        if (withId)
            row.insert(QStringLiteral("book_id"), QStringLiteral("7"));
        // The column is filled directly, past toCompanion, since a model could not produce the bad
        // positions. The cast matters because integer columns hold qint64 values.
        row.insert(QStringLiteral("file_type_code"), qint64(fileTypeIndex));
        QCOMPARE(failureOf([&] { (void)BookModel::fromRow(row); }), failure);
    }

    // A null must come back as null and not as false or 0.0. Both fields have such defaults, so
    // they are reset first.
    void nullsReadBackAsNull()
    {
        BookModel book(QStringLiteral("7"));
        book.isAudio.reset();
        book.loadPercentage.reset();
        const BookModel back = BookModel::fromRow(rowFrom(book.toCompanion()));
        QVERIFY(!back.isAudio.has_value());
        QVERIFY(!back.loadPercentage.has_value());
        QVERIFY(!back.fileTypeCode.has_value());
        // The book id is a precondition of the row form. The writer refuses a book without one, so
        // the failure comes before there is a row to store, and its kind differs from the reader's
        // rowError.
        QCOMPARE(failureOf([] { (void)BookModel().toCompanion(); }), Failure::preconditionError);
    }

    void badgeRowForm()
    {
        // The badge is copied out in the same expression, so it does not depend on the temporary
        // book, which is gone after this line.
        const BookBadgeModel badge = *libraryBook().badge;
        const Companion row = badge.toCompanion();
        QCOMPARE(
            row.columns(),
            QStringList({"book_id", "book_seq", "is_adult", "is_audiobook", "is_private_audiobook", "is_reader_display",
                         "is_chatbook", "is_docent", "is_series", "series_count", "series_name", "is_free", "is_comic",
                         "is_pdf", "is_preparing", "audio_category_icon_value", "audio_leader_icon_value",
                         "user_reading_book_volume", "is_exclusive"}));
        // The flag has a different form on each side: Y in JSON, 1 in the column. The text
        // compared below shows it turning back into Y.
        QCOMPARE(row.value(QStringLiteral("is_exclusive")), ColumnValue(qint64(1)));
        const BookBadgeModel back = BookBadgeModel::fromRow(rowFrom(row));
        QCOMPARE(back.toJson().toText(),
                 QByteArray(R"({"book_id":"200012345","book_seq":"200012345","is_adult":false,)"
                            R"("is_audiobook":true,"series_count":2,"is_exclusive":"Y"})"));
    }

    void titleWithEpisode_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QString>("contentName");
        QTest::addColumn<bool>("withEpisode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("episodeTitle");
        QTest::addColumn<QString>("expected");
        const int epub = int(FileTypeCode::epub);
        const int storyWebtoon = int(FileTypeCode::storyWebtoon);
        // For an ordinary file type the title is the content name, a space and the episode label.
        // The episode's own title, here E, is not used.
        QTest::newRow("book and label") << epub << "푸른 자두나무 아래" << true << "3화"
                                        << "E"
                                        << "푸른 자두나무 아래 3화";
        QTest::newRow("episode without label") << epub << "T" << true << ""
                                               << "E"
                                               << "T";
        QTest::newRow("no episode") << epub << "T" << false << ""
                                    << ""
                                    << "T";
        // The space is added whenever there is a label, so a missing content name leaves it at the
        // front. Callers that show this text get it untrimmed.
        QTest::newRow("no title") << epub << "" << true << "1화"
                                  << ""
                                  << " 1화";
        // A story webtoon takes the episode's own title instead: neither the name T nor the label
        // L appears in the result.
        QTest::newRow("story webtoon") << storyWebtoon << "T" << true << "L"
                                       << "처마 끝 빗소리"
                                       << "처마 끝 빗소리";
        QTest::newRow("story webtoon alone") << storyWebtoon << "T" << false << ""
                                             << ""
                                             << "";
        // A book without a file type is treated like an ordinary one, so T and L are joined.
        QTest::newRow("no file type") << -1 << "T" << true << "L"
                                      << "E"
                                      << "T L";
    }
    void titleWithEpisode()
    {
        QFETCH(int, fileType);
        QFETCH(QString, contentName);
        QFETCH(bool, withEpisode);
        QFETCH(QString, label);
        QFETCH(QString, episodeTitle);
        QFETCH(QString, expected);
        BookModel book(QStringLiteral("1"));
        if (fileType >= 0)
            book.fileTypeCode = FileTypeCode(fileType);
        // The table cannot hold a null text in its QString columns, so an empty one stands for a
        // field that is left unset. The same holds for the label and the episode title below.
        if (!contentName.isEmpty())
            book.contentName = contentName;
        EpisodeModel episode;
        if (!label.isEmpty())
            episode.episodeLabel = label;
        if (!episodeTitle.isEmpty())
            episode.title = episodeTitle;
        // The episode is passed as a pointer and may be null, which is how a book without one is
        // asked for its title.
        QCOMPARE(book.titleWithEpisode(withEpisode ? &episode : nullptr), expected);
    }

    void lastReadReader_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QByteArray>("expected");
        // The last-read reader is separate from the book reader and takes fewer fields. These
        // three keys are in the payload but stay null, and book_seq is not derived from book_id
        // either.
        QTest::newRow("book_seq and page_direction ignored")
            << QByteArray(R"({"book_id":"5","book_seq":"9","page_direction":"L","tts_yn":"Y"})") << Failure::none
            << QByteArray(R"({"book_id":"5","book_seq":null,"page_direction":null,"tts_yn":null})");
        QTest::newRow("cover image not read") << QByteArray(R"({"book_id":"5","cover_image_url":"c.jpg"})")
                                              << Failure::none << QByteArray(R"({"cover_image_url":null})");
        // The id of the nested book wins over the episode's own: the payload's 1 is replaced by 2.
        // The nested book also gets a book_seq, as with the book reader.
        QTest::newRow("episode takes its book's id")
            << QByteArray(R"({"book_id":"5","episode":{"episode_uuid":"u1","book_id":"1","book":{"book_id":"2"}}})")
            << Failure::none
            << QByteArray(R"({"episode":{"episode_uuid":"u1","book_id":"2","book":{"book_id":"2","book_seq":"2"}}})");
        QTest::newRow("badge keeps its own ids") << QByteArray(R"({"book_id":"5","badge":{"is_free":true}})")
                                                 << Failure::none << QByteArray(R"({"badge":{"is_free":true}})");
        // Here a fraction is cut off, so 42.8 gives 42, while the book reader would give null for
        // it.
        QTest::newRow("read percent number")
            << QByteArray(R"({"read_percent":42.8})") << Failure::none << QByteArray(R"({"read_percent":42})");
        // The next three failures are values that the book reader accepts and converts: a numeric
        // content_seq, a percentage as text and a numeric style. Replacing this reader with the
        // other one would silently change all of them.
        QTest::newRow("content_seq number fails")
            << QByteArray(R"({"content_seq":4567})") << Failure::typeError << QByteArray("{}");
        QTest::newRow("read percent text fails")
            << QByteArray(R"({"read_percent":"42"})") << Failure::typeError << QByteArray("{}");
        QTest::newRow("style number fails")
            << QByteArray(R"({"audiobook_style":2})") << Failure::typeError << QByteArray("{}");
    }
    void lastReadReader()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        QFETCH(QByteArray, expected);
        // Stays empty when the reader throws inside the lambda, which lets the code after the
        // comparison tell the two outcomes apart.
        std::optional<LastReadModel> book;
        QCOMPARE(failureOf([&] { book = LastReadModel::fromJson(object(payload)); }), failure);
        // In rows that expect a failure there is nothing to write, so their expected object is
        // only a filler and is not compared.
        if (!book)
            return;
        const QString mismatch = subsetMismatch(book->toJson(), object(expected));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void lastReadWritesCoverWhenSet()
    {
        LastReadModel book = LastReadModel::fromJson(object(R"({"book_id":"5","content_name":"T"})"));
        // The reader ignores the cover, so it has to be set by hand to reach the writer. The page
        // direction is set as well, and its absence from the keys below shows that this writer
        // leaves it out.
        book.coverImageUrl = QStringLiteral("c.jpg");
        book.pageDirection = QStringLiteral("L");
        const json::OrderedObject written = book.toJson();
        QCOMPARE(written.keys(), QStringList({"book_id", "content_name", "cover_image_url"}));
    }

    void seriesListUsesBookReader()
    {
        const auto series = LibraryBooksSeries::fromJson(object(R"({
          "timestamp": 1714521600, "series_master_seq": 77, "series_name": "구름섬 마법학교", "series_type": 1.0,
          "series_count": 2, "is_series_completed": true, "total_file_size": 10485760.7,
          "series_list": [{"book_id": "1", "content_seq": 11}, {"book_id": "2", "content_seq": "12"}]
        })"));
        QCOMPARE(series.seriesList->size(), 2);
        // The number 11 turns into text and the missing book_seq is derived as 2. The last-read
        // reader would do neither, so this shows which reader handles the list.
        QCOMPARE(series.seriesList->at(0).contentSeq, QStringLiteral("11"));
        QCOMPARE(series.seriesList->at(1).bookSeq, QStringLiteral("2"));
        // The size is truncated like other integer fields, from 10485760.7 to 10485760.
        QCOMPARE(series.totalFileSize, 10485760);
        QCOMPARE(series.toJson().keys(),
                 QStringList({"timestamp", "series_master_seq", "series_name", "series_type", "series_count",
                              "is_series_completed", "total_file_size", "series_list"}));
    }

    // Separates three outcomes of a failed request: an adult check, one failed order, or nothing
    // that can be counted.
    void multiCheckFromRequestError_data()
    {
        QTest::addColumn<bool>("hasResponse");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("adult");
        QTest::addColumn<qint64>("orderFail");
        QTest::newRow("adult 5043") << true << QByteArray(R"({"errors":{"code":5043,"message":"성인 인증"}})") << true
                                    << qint64(0);
        // Both 5043 and 5044 mean the adult check. In that case the failed order count stays 0, so
        // the caller has to look at the flag.
        QTest::newRow("adult 5044") << true << QByteArray(R"({"errors":{"code":5044}})") << true << qint64(0);
        QTest::newRow("other code") << true << QByteArray(R"({"errors":{"code":5001}})") << false << qint64(1);
        // An errors object is enough to count one failed order, even if it has no code. Without
        // such an object, as in the rows that follow, the count stays 0.
        QTest::newRow("no code") << true << QByteArray(R"({"errors":{"message":"x"}})") << false << qint64(1);
        QTest::newRow("no errors object") << true << QByteArray(R"({"detail":"x"})") << false << qint64(0);
        QTest::newRow("errors not an object") << true << QByteArray(R"({"errors":"x"})") << false << qint64(0);
        // A body that cannot be parsed must not throw: this function already runs on an error
        // path, and the page is treated like a reply without errors.
        QTest::newRow("body not json") << true << QByteArray("<html>502</html>") << false << qint64(0);
        QTest::newRow("no response") << false << QByteArray() << false << qint64(0);
    }
    void multiCheckFromRequestError()
    {
        QFETCH(bool, hasResponse);
        QFETCH(QByteArray, body);
        QFETCH(bool, adult);
        QFETCH(qint64, orderFail);
        const MultiCheckModel result
            = MultiCheckModel::fromRequestError(hasResponse ? std::optional<QByteArray>(body) : std::nullopt);
        QCOMPARE(result.isAdultError, adult);
        QCOMPARE(result.orderFailCount, orderFail);
        QCOMPARE(result.saveCount, 0);
        QVERIFY(result.books.isEmpty());
        QVERIFY(!result.isOverLimit);
    }

    // A passing result carries no code or message, so a caller can show the message just when
    // isReadable is false.
    void orderCheckResults()
    {
        const BookOrderCheckResult passing = BookOrderCheckResult::passing();
        QVERIFY(passing.isReadable && !passing.resultCode && !passing.message);
        const auto failed
            = BookOrderCheckResult::failure(QStringLiteral("-40"), QStringLiteral("서비스를 하지 않는 책입니다"));
        QVERIFY(!failed.isReadable);
        QCOMPARE(failed.resultCode, QStringLiteral("-40"));
        QCOMPARE(failed.message, QStringLiteral("서비스를 하지 않는 책입니다"));
    }

    // The flag is set by four file types: two audio books and two reading books. It works in one
    // direction only and is not cleared by a type without audio.
    void audioFlag_data()
    {
        QTest::addColumn<int>("fileType"); // -1: none
        QTest::addColumn<OptBool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("epub") << int(FileTypeCode::epub) << OptBool(false) << false;
        QTest::newRow("epub audio book") << int(FileTypeCode::epubAudioBook) << OptBool(false) << true;
        QTest::newRow("mp3 audio book") << int(FileTypeCode::mp3AudioBook) << OptBool() << true;
        QTest::newRow("epub reading book") << int(FileTypeCode::epubReadingBook) << OptBool(false) << true;
        QTest::newRow("pdf reading book") << int(FileTypeCode::pdfReadingBook) << OptBool(false) << true;
        // A pdf does not count as audio, but the flag was already true and has to survive the
        // update.
        QTest::newRow("already audio stays") << int(FileTypeCode::pdf) << OptBool(true) << true;
        // With neither a type nor a flag, the null still becomes a definite false, so after
        // updateIsAudio the field has a value.
        QTest::newRow("no kind, no flag") << -1 << OptBool() << false;
    }
    void audioFlag()
    {
        QFETCH(int, fileType);
        QFETCH(OptBool, before);
        QFETCH(bool, after);
        BookModel book(QStringLiteral("1"));
        if (fileType >= 0)
            book.fileTypeCode = FileTypeCode(fileType);
        book.isAudio = before;
        book.updateIsAudio();
        QCOMPARE(book.isAudio, OptBool(after));
    }

    void multiCheckBuiltLikeTheChecks()
    {
        const auto book = std::make_shared<BookModel>(QStringLiteral("1"));
        // The values are matched by position: 2 lands in the failed order count and 1 in the save
        // count. Both are plain numbers, so swapping the two fields would still compile and only
        // the checks below would notice.
        const MultiCheckModel partial{{book}, false, 2, 1};
        QCOMPARE(partial.orderFailCount, 2);
        QCOMPARE(partial.saveCount, 1);
        QVERIFY(!partial.isAdultError);
        const MultiCheckModel adult = MultiCheckModel::create(true);
        QVERIFY(adult.isAdultError && adult.books.isEmpty() && adult.orderFailCount == 0);
    }

    // Permission is tied to the exact code "00". A different code such as "-01" and a missing code
    // both mean no, so a result that was never filled in does not allow a download.
    void downloadResultAllowsOnlyCode00()
    {
        QVERIFY(DownloadResult::fromJson(object(R"({"code":"00"})")).isAllowed());
        QVERIFY(!DownloadResult::fromJson(object(R"({"code":"-01"})")).isAllowed());
        QVERIFY(!DownloadResult().isAllowed());
    }
};

QTEST_GUILESS_MAIN(TestBookModels)
#include "tst_book_models.moc"
