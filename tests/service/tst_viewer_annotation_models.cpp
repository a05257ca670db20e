/*
 * Pins down how the viewer models read JSON, write it back, copy themselves and pass through table
 * rows. Payloads go through fromJson, and the result is compared as an object where field order is
 * irrelevant or as text where exact bytes matter. Reader failures are caught by failureOf and
 * compared as a Failure value. Row tests turn a model into a Companion, feed it through rowFrom to
 * fromRow and compare what comes back. Throughout, an unset field is kept apart from one that is
 * false, zero or an empty list.
 */
#include "model_test_support.h"

#include "service/models/viewer/pdf_viewer_models.h"
#include "service/models/viewer/viewer_annotation_models.h"

#include <QTest>

#include <concepts>

using namespace tindral;
using namespace tindral::test;

namespace {

// One book's sync bundle as the service returns it.
const QByteArray kSyncBundle = R"json({
  "book_id": "200012345", "sync_time": 1714521600,
  "bookmark": [{"location": "epubcfi(/6/14!/4/2/1:0)", "chapter": "12", "preview": "세탁소의 첫 손님",
                "delete_yn": "N", "updated_at": 1714521000, "book_id": "200012345", "mem_seq": 1234567,
                "sync_time": 1714521600, "is_pushed": true}],
  "highlight": [{"cfi": "epubcfi(/6/14!/4/2/1:0,/1:30)", "location": "epubcfi(/6/14!/4/2/1:0)", "text": "별빛을 빠는 세탁소",
                 "preview": "별빛을 빠는", "memo": "좋은 문장", "color": "yellow", "delete_yn": "Y",
                 "updated_at": 1714521100, "book_id": "200012345", "mem_seq": 1234567}],
  "history": [{"mem_seq": 1234567, "book_id": "200012345", "location": "epubcfi(/6/20!/4/2)",
               "location_percent": "45.5%", "updated_at": 1714521200, "last_date_ms": 1714521200000,
               "last_date": "2024-05-01 09:00:00"}]
})json";

} // namespace

class TestViewerAnnotationModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows give the payload, the expected failure and the JSON written back. For rows that fail,
    // the last column is a filler that is not compared.
    void bookmarkReader_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("delete Y") << QByteArray(R"({"delete_yn":"Y"})") << Failure::none
                                  << QByteArray(R"({"delete_yn":"Y"})");
        // A flag that is not understood is no error. The lower-case letter and the number 1 both
        // leave the field unset, so nothing is written back.
        QTest::newRow("delete lower y") << QByteArray(R"({"delete_yn":"y"})") << Failure::none << QByteArray("{}");
        QTest::newRow("delete number") << QByteArray(R"({"delete_yn":1})") << Failure::none << QByteArray("{}");
        // A JSON boolean is accepted too, and comes out in the letter form: false becomes "N".
        QTest::newRow("delete false") << QByteArray(R"({"delete_yn":false})") << Failure::none
                                      << QByteArray(R"({"delete_yn":"N"})");
        // The fraction is cut off, not rounded: 1714521000.9 gives 1714521000, where rounding
        // would give 1714521001.
        QTest::newRow("fraction truncated") << QByteArray(R"({"updated_at":1714521000.9})") << Failure::none
                                            << QByteArray(R"({"updated_at":1714521000})");
        // Unlike the delete flag, a time of the wrong type makes the whole bookmark fail.
        QTest::newRow("time as text fails")
            << QByteArray(R"({"updated_at":"1714521000"})") << Failure::typeError << QByteArray();
        QTest::newRow("only location") << QByteArray(R"({"location":"p12"})") << Failure::none
                                       << QByteArray(R"({"location":"p12"})");
        // The letter form belongs to delete_yn. is_pushed does not take it, and text there is a
        // type error.
        QTest::newRow("pushed as text fails")
            << QByteArray(R"({"is_pushed":"Y"})") << Failure::typeError << QByteArray();
    }
    void bookmarkReader()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        QFETCH(QByteArray, written);
        // Stays empty when fromJson throws inside the lambda, so the comparison of written JSON is
        // skipped for failing rows.
        std::optional<Bookmark> bookmark;
        QCOMPARE(failureOf([&] { bookmark = Bookmark::fromJson(object(payload)); }), failure);
        if (bookmark)
            QCOMPARE(bookmark->toJson().toObject(), object(written));
    }

    void historyLocationAndPercent_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("lacksLocation");
        // Both fields change form: the number 120 becomes the text "120", and "45.5%" is read as
        // 45.5 and written as "45.5" without the sign.
        QTest::newRow("number location, percent text")
            << QByteArray(R"({"location":120,"location_percent":"45.5%"})")
            << QByteArray(R"({"location":"120","location_percent":"45.5"})") << false;
        // Percent text that cannot be read as a number is dropped without a failure, and the
        // location next to it survives.
        QTest::newRow("percent not a number") << QByteArray(R"({"location":"p3","location_percent":"절반"})")
                                              << QByteArray(R"({"location":"p3"})") << false;
        // A whole number keeps one decimal when written, so 100 becomes "100.0" and not "100".
        QTest::newRow("whole percent") << QByteArray(R"({"location":"p3","location_percent":100})")
                                       << QByteArray(R"({"location":"p3","location_percent":"100.0"})") << false;
        // An absent location stays absent instead of becoming the text "null" that would be stored and pushed.
        QTest::newRow("location absent") << QByteArray(R"({"book_id":"1"})") << QByteArray(R"({"book_id":"1"})")
                                         << true;
        // A null location is treated like an absent one and is not written back as null.
        QTest::newRow("location null") << QByteArray(R"({"location":null})") << QByteArray("{}") << true;
        // The text "null" is kept as it is by the reader and writer, but lacksLocation still
        // counts it as no location.
        QTest::newRow("older null text") << QByteArray(R"({"location":"null"})") << QByteArray(R"({"location":"null"})")
                                         << true;
        // The text "0" is a real location, so it must not be mistaken for an absent one.
        QTest::newRow("delete flag Y") << QByteArray(R"({"location":"0","delete_yn":"Y"})")
                                       << QByteArray(R"({"location":"0","delete_yn":"Y"})") << false;
    }
    void historyLocationAndPercent()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, written);
        QFETCH(bool, lacksLocation);
        const History history = History::fromJson(object(payload));
        QCOMPARE(history.toJson().toObject(), object(written));
        QCOMPARE(history.lacksLocation(), lacksLocation);
        // The zero location replaces the text "null" as well as an absent value, since both kinds
        // of row reach this line.
        if (lacksLocation)
            QCOMPARE(history.withZeroLocation().location, QStringLiteral("0.0"));
    }

    void historyPercentIsText()
    {
        History history;
        history.locationPercent = 37.5;
        // Compared as text to show the quotes: the field is a number in the model but text in the
        // JSON.
        QCOMPARE(history.toJson().toText(), QByteArray(R"({"location_percent":"37.5"})"));
        // withZeroLocation must fill in the location and leave the ids and the sync time alone, as
        // the comparison below shows.
        const History zero
            = History::fromJson(object(R"({"book_id":"7","mem_seq":3,"sync_time":5})")).withZeroLocation();
        QCOMPARE(zero.toJson().toObject(), object(R"({"book_id":"7","mem_seq":3,"sync_time":5,"location":"0.0"})"));
    }

    void syncBundle()
    {
        const ViewerModel bundle = ViewerModel::fromJson(object(kSyncBundle));
        // The lists are optional, so they may be dereferenced here only because the bundle
        // contains all three.
        QCOMPARE(bundle.bookmark->size(), 1);
        QCOMPARE(bundle.highlight->at(0).deleteYn, true);
        QCOMPARE(bundle.history->at(0).locationPercent, 45.5);
        QCOMPARE(bundle.toJson().keys(), QStringList({"book_id", "bookmark", "highlight", "history", "sync_time"}));
        // Comparing text instead of objects also fixes the order of the fields and the way numbers
        // and flags are written.
        QVERIFY(bundle.toJson().toText().contains(
            R"json("bookmark":[{"location":"epubcfi(/6/14!/4/2/1:0)","chapter":"12","preview":"세탁소의 첫 손님","delete_yn":"N","updated_at":1714521000,"book_id":"200012345","mem_seq":1234567,"sync_time":1714521600,"is_pushed":true}])json"));

        // The body the client pushes: lists only.
        ViewerModel push;
        push.bookmark = bundle.bookmark;
        // An empty list is set, not absent, so its key is still written. book_id and sync_time are
        // left unset and their keys do not appear in the push.
        push.highlight = QList<Highlight>();
        push.history = QList<History>();
        QCOMPARE(push.toJson().keys(), QStringList({"bookmark", "highlight", "history"}));
    }

    void bundleLists_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("bookmarks"); // -1 = no list
        // A null list reads as no list at all (-1), while [] in the next row is a list with 0
        // entries. The two must stay distinct.
        QTest::newRow("null list") << QByteArray(R"({"bookmark":null})") << Failure::none << -1;
        QTest::newRow("empty list") << QByteArray(R"({"bookmark":[]})") << Failure::none << 0;
        // One null entry fails the whole bundle; it is not skipped to leave a shorter list.
        QTest::newRow("null element") << QByteArray(R"({"bookmark":[null]})") << Failure::typeError << -1;
        QTest::newRow("not a list") << QByteArray(R"({"bookmark":{}})") << Failure::typeError << -1;
    }
    void bundleLists()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        QFETCH(int, bookmarks);
        std::optional<ViewerModel> bundle;
        QCOMPARE(failureOf([&] { bundle = ViewerModel::fromJson(object(payload)); }), failure);
        // For a good payload, the absent list is mapped to -1 so that one integer column can tell
        // "no list" from "empty".
        if (bundle)
            QCOMPARE(bundle->bookmark ? int(bundle->bookmark->size()) : -1, bookmarks);
    }

    void bookmarksCompareByValueHighlightsDoNot()
    {
        const ViewerModel bundle = ViewerModel::fromJson(object(kSyncBundle));
        const Bookmark a = bundle.bookmark->at(0);
        // Parsed a second time, so the equality below compares two separately built values and not
        // a copy with its source.
        Bookmark b = ViewerModel::fromJson(object(kSyncBundle)).bookmark->at(0);
        QCOMPARE(a, b);
        // Equal bookmarks must have equal hashes, or hashed containers could hold the same
        // bookmark twice.
        QCOMPARE(qHash(a), qHash(b));
        b.chapter = QStringLiteral("13");
        QVERIFY(a != b);
        static_assert(std::equality_comparable<Bookmark>);
        // Checked at compile time: giving Highlight an equality operator would stop this file from
        // building.
        static_assert(!std::equality_comparable<Highlight>);
    }

    void copiesAreMarkedPushed()
    {
        const Bookmark local = Bookmark::fromJson(object(R"json({"location":"epubcfi(/6/2)","chapter":"1","preview":"p",
            "delete_yn":"N","updated_at":10,"book_id":"7","mem_seq":3,"sync_time":10,"is_pushed":false})json"));
        Bookmark expected = local;
        expected.isPushed = true;
        // Even with no arguments the copy is not identical: is_pushed goes from false to true and
        // everything else stays.
        QCOMPARE(local.copyWith(), expected);
        // Starts from an empty bookmark, so the output shows just the given fields and the push
        // mark. deleteYn = false counts as given and is written as "N". Designated initializers
        // must follow the order in which the fields are declared.
        const Bookmark stamped
            = Bookmark().copyWith({.bookId = QStringLiteral("7"), .deleteYn = false, .memSeq = 3, .syncTime = 99});
        QCOMPARE(stamped.toJson().toObject(),
                 object(R"({"delete_yn":"N","book_id":"7","mem_seq":3,"sync_time":99,"is_pushed":true})"));

        const Highlight highlight = ViewerModel::fromJson(object(kSyncBundle)).highlight->at(0);
        // Highlights cannot be compared as a whole, so the replaced field, two kept fields and the
        // push mark are checked one by one.
        const Highlight copy = highlight.copyWith({.cfi = QStringLiteral("epubcfi(/6/2)")});
        QCOMPARE(copy.cfi, QStringLiteral("epubcfi(/6/2)"));
        QCOMPARE(copy.text, highlight.text);
        QCOMPARE(copy.memo, highlight.memo);
        QCOMPARE(copy.isPushed, true);
    }

    void rowForms()
    {
        const ViewerModel bundle = ViewerModel::fromJson(object(kSyncBundle));
        const Bookmark bookmark = bundle.bookmark->at(0);
        // The arguments override the model's own values in the row: the bookmark is marked pushed
        // with time 1714521000, but the row gets not pushed and 1714600000. The bookmark itself is
        // const and stays as it was.
        const Companion bookmarkRow = bookmark.toCompanion({.isPushedUpdated = false, .updatedAtUpdated = 1714600000});
        QCOMPARE(bookmarkRow.columns(),
                 QStringList({"location", "chapter", "preview", "delete_yn", "updated_at", "book_id", "mem_seq",
                              "sync_time", "is_pushed"}));
        // The table has no boolean here: false is stored as the 64-bit integer 0.
        QCOMPARE(bookmarkRow.value(QStringLiteral("is_pushed")), ColumnValue(qint64(0)));
        QCOMPARE(bookmarkRow.value(QStringLiteral("updated_at")), ColumnValue(qint64(1714600000)));
        // Without overrides, a bookmark must come back from its row equal to the one that went in.
        QCOMPARE(Bookmark::fromRow(rowFrom(bookmark.toCompanion())), bookmark);

        // The highlight keeps its cfi through the table; only the text is not stored.
        const Highlight highlight = bundle.highlight->at(0);
        // The memo is changed on the way into the row, so reading it back must give the new text
        // and not the one in the bundle.
        const Companion highlightRow = highlight.toCompanion({.memoUpdated = QStringLiteral("고친 메모")});
        QCOMPARE(highlightRow.columns().first(), QStringLiteral("cfi"));
        QVERIFY(!highlightRow.contains(QStringLiteral("text")));
        const Highlight back = Highlight::fromRow(rowFrom(highlightRow));
        QCOMPARE(back.cfi, highlight.cfi);
        QCOMPARE(back.memo, QStringLiteral("고친 메모"));
        // Because the row has no text column, the field comes back unset, not as empty text.
        QVERIFY(!back.text);

        const History history = bundle.history->at(0);
        // sync_time and delete_yn are columns even though the history entry in the bundle has
        // neither, so a row also lists unset fields.
        QCOMPARE(history.toCompanion().columns(),
                 QStringList({"location", "updated_at", "book_id", "sync_time", "mem_seq", "location_percent",
                              "delete_yn", "last_date_ms", "last_date"}));
        // The unset fields must come back unset, or the JSON after the round trip would gain keys
        // that the original does not have.
        QCOMPARE(History::fromRow(rowFrom(history.toCompanion())).toJson(), history.toJson());

        // The row of a bundle holds its own two fields. The three lists are not columns, so a
        // bundle read back from this row has none of them.
        const Companion viewerRow = bundle.toCompanion();
        QCOMPARE(viewerRow.columns(), QStringList({"book_id", "sync_time"}));
        const ViewerModel stored = ViewerModel::fromRow(rowFrom(viewerRow));
        QCOMPARE(stored.toJson().toObject(), object(R"({"book_id":"200012345","sync_time":1714521600})"));
    }

    void historyQueryReply()
    {
        const ViewerHistoryModel reply = ViewerHistoryModel::fromJson(object(R"({"last_sync":1714521600,"is_pdf":false,
            "is_series":true,"series_last_sync":1714000000,"history":[],"series_history":[{"book_id":"200012346","location":"p40"}]})"));
        // An entry in the series list may be sparse: this one has just a book id and a location.
        QCOMPARE(reply.seriesHistory->at(0).location, QStringLiteral("p40"));
        // The empty list was sent, so history is set and can be dereferenced.
        QVERIFY(reply.history->isEmpty());
        // The text form has an order of its own, with history before isPdf, although the payload
        // gives is_pdf first.
        QVERIFY(reply.toString().startsWith(
            QStringLiteral("ViewerHistoryModel{lastSync: 1714521600, history: [], isPdf: false")));
    }

    void pdfBookmarks()
    {
        const auto upload
            = ViewerPdfBookmarkModel::fromJson(object(R"({"bookmarks":[{"bookmark_seq":31,"book_seq":"200012345",
            "mem_seq":1234567,"chapterindex":3,"positionbook":"0.4532","description":"3장","device_date":1714521000,
            "delete_yn":true,"updated":1714521000}]})"));
        const PdfBookmark bookmark = upload.bookmarks->at(0);
        QCOMPARE(bookmark.deleteYn, true);
        // The flag arrives as the boolean true but leaves as the letter "Y", so reading and
        // writing do not mirror each other.
        QCOMPARE(bookmark.toJson().value(QStringLiteral("delete_yn")), QJsonValue(QStringLiteral("Y")));
        // An unset list writes no key, while the empty list in the next check writes
        // "bookmarks":[].
        QCOMPARE(ViewerPdfBookmarkModel().toJson().toText(), QByteArray("{}"));
        QCOMPARE(ViewerPdfBookmarkModel{QList<PdfBookmark>()}.toJson().toText(), QByteArray(R"({"bookmarks":[]})"));

        PdfBookmark expected = bookmark;
        expected.isPushed = true;
        // Compared through JSON, so a difference in any written field would show. The copy differs
        // from its source just in the push mark.
        QCOMPARE(bookmark.copyWith().toJson(), expected.toJson());
        // A device date of 0 counts as a given value and replaces the old one; it is not taken to
        // mean "keep".
        const PdfBookmark stamped = bookmark.copyWith({.deviceDate = 0, .updated = 1714600000});
        QCOMPARE(stamped.deviceDate, 0);
        QCOMPARE(stamped.updated, 1714600000);

        // The push mark set here is why the row is compared with expected further down and not
        // with bookmark, which came without the mark.
        const Companion row = bookmark.toCompanion({.isPushedUpdated = true});
        // The columns also cover fields that the payload does not have, such as library_seq and
        // createddate.
        QCOMPARE(row.columns(),
                 QStringList({"bookmark_seq", "book_seq", "mem_seq", "library_seq", "chapterindex", "positionbook",
                              "positionchapter", "description", "chaptertitle", "createddate", "device_date",
                              "delete_yn", "updated", "is_pushed"}));
        QCOMPARE(PdfBookmark::fromRow(rowFrom(row)).toJson(), expected.toJson());
    }

    void pdfSavingNoteAndLastPage_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("hasLocation");
        QTest::newRow("no location") << QByteArray(R"({"updated":1714521000})") << Failure::none << false;
        QTest::newRow("null location") << QByteArray(R"({"location":null})") << Failure::none << false;
        // The outer location is an object that holds a location text and a percent of its own.
        QTest::newRow("location object") << QByteArray(
            R"({"location":{"location":"12","location_percent":"30%"},"bookmark":[]})")
                                         << Failure::none << true;
        // Plain text is not accepted in place of that object, so the whole note fails instead of
        // losing its location.
        QTest::newRow("location text fails") << QByteArray(R"({"location":"12"})") << Failure::typeError << false;
    }
    void pdfSavingNoteAndLastPage()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        QFETCH(bool, hasLocation);
        std::optional<ViewerPdfSavingNoteModel> note;
        QCOMPARE(failureOf([&] { note = ViewerPdfSavingNoteModel::fromJson(object(payload)); }), failure);
        // Tells an absent location from a present one; the fields inside it are not compared here.
        if (note)
            QCOMPARE(note->location.has_value(), hasLocation);
    }

    void lastPageMillisecondsAreText()
    {
        // The three values are all text and are filled in by position: book, location,
        // milliseconds.
        const ViewerPdfLastPageModel page{QStringLiteral("200012345"), QStringLiteral("12"),
                                          QStringLiteral("1714521200000")};
        QCOMPARE(page.toJson().toText(),
                 QByteArray(R"({"book_seq":"200012345","location":"12","last_date_ms":"1714521200000"})"));
        // The reader is as strict as the writer: milliseconds as a number are a type error. They
        // are not converted, unlike the location of a history entry, where the number 120 becomes
        // "120".
        QCOMPARE(failureOf([] { (void)ViewerPdfLastPageModel::fromJson(object(R"({"last_date_ms":1714521200000})")); }),
                 Failure::typeError);
    }
};

QTEST_GUILESS_MAIN(TestViewerAnnotationModels)
#include "tst_viewer_annotation_models.moc"
