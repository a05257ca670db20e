/*
 * Checks the viewer's data models by sending small JSON texts, table rows and hand-built values
 * through them and comparing what comes out. JSON enters through fromJson and leaves through
 * toJson, stored rows go through toCompanion and fromRow, and a conversion that has to refuse its
 * input runs inside failureOf, whose Failure result is then compared. Several tests share the
 * sample from epubSetting and the next-volume reply it contains. A slot ending in _data fills the
 * table that the slot of the same name reads row by row, so column names and types have to agree
 * between the two.
 */
#include "model_test_support.h"

#include "service/models/viewer/tts_models.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/models/viewer/viewer_setting_model.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

namespace {

// One payload takes both paths of an optional book: before_book is filled and after_book is null.
// Its line breaks and indentation do not survive the compact writer, so output is compared with
// kNextVolumeWritten instead.
const QByteArray kNextVolume = R"({"data":{"file_type_code":288,"is_series_reverse":false,"series_order":2,
  "series_name":"구름섬 마법학교","main_book_seq":"200012300","main_book_id":"200012300",
  "before_book":{"book_seq":"200012344","book_id":"200012344","order_num":1,"book_name":"잿빛 열쇠","author":"남궁새벽"},
  "after_book":null}})";

// The view setting is JSON text, written as a JSON string.
const QByteArray kViewSettingWritten = "\"{\\\"fontSize\\\":18}\"";

// What the next-volume writer gives for that reply: the absent next book is left out.
const QByteArray kNextVolumeWritten
    = R"({"data":{"file_type_code":288,"is_series_reverse":false,"series_order":2,)"
      R"("series_name":"구름섬 마법학교","main_book_seq":"200012300","main_book_id":"200012300",)"
      R"("before_book":{"book_seq":"200012344","book_id":"200012344","order_num":1,"book_name":"잿빛 열쇠","author":"남궁새벽"}}})";

// Gives a new value on each call, so the equality test can alter one copy while the other stays as
// it was. The PDF and episode lists are left unset and therefore have no key in the expected JSON.
ViewerSettingModel epubSetting()
{
    ViewerSettingModel setting;
    setting.bookId = QStringLiteral("200012345");
    // A null QString assigned here still counts as a set field: the JSON has "episodeUuid":""
    // instead of leaving the key out.
    setting.episodeUuid = QString();
    setting.bookmark
        = QList<Bookmark>{Bookmark::fromJson(object(R"({"location":"p12","chapter":"3","delete_yn":"N"})"))};
    // An empty list is also a set value and is written as "highlight":[].
    setting.highlight = QList<Highlight>();
    // The percentage is read as a number but written back as text, 37.5 becoming "37.5".
    setting.history = History::fromJson(object(R"({"location":"p12","location_percent":37.5})"));
    setting.viewSetting = QStringLiteral(R"({"fontSize":18})");
    setting.isAudio = false;
    // Has to stay true for rowForm, which shows that toCompanion(false) stores 0 in spite of it.
    setting.hideTaskbar = true;
    setting.bookName = QStringLiteral("닫힌 서고");
    setting.author = QStringLiteral("남궁새벽");
    setting.viewPercent = viewPercentText(37.5);
    setting.nextSeries = ViewerNextModel::fromJson(object(kNextVolume));
    setting.localPort = 48123;
    setting.isComic = false;
    setting.pageDirection = QStringLiteral("L");
    return setting;
}

} // namespace

// The class has no data members, so the slots share just the constants and helpers above and one
// can be run alone or in another order.
class TestViewerSettingModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewPercentText_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction") << 37.5 << "37.5";
        // Plain number formatting would give "1"; a whole percentage has to keep one decimal.
        QTest::newRow("whole keeps a digit") << 1.0 << "1.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("hundred") << 100.0 << "100.0";
        // The cap applies to the number before it becomes text, so 104.2 gives the same "100.0" as
        // the row above.
        QTest::newRow("over hundred capped") << 104.2 << "100.0";
        QTest::newRow("short form") << 12.25 << "12.25";
        // The sum of these two doubles is not exactly 0.3. The text needs all 17 significant
        // digits to read back as the same double, so formatting with a fixed six digits would fail
        // here.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
    }
    void viewPercentText()
    {
        QFETCH(double, percent);
        QFETCH(QString, text);
        // The namespace has to be spelled out: inside the class the bare name finds this slot,
        // which takes no arguments, and the call would not compile.
        QCOMPARE(tindral::viewPercentText(percent), text);
    }

    void settingsUseCamelCaseKeysInOrder()
    {
        const ViewerSettingModel setting = epubSetting();
        // The ordered form is kept here because a QJsonObject sorts its keys, which would hide a
        // change in the order of writing. The keys are compared before the whole text, so a
        // misplaced key shows up as a short list difference.
        const json::OrderedObject written = setting.toJson();
        QCOMPARE(written.keys(),
                 QStringList({"bookId", "episodeUuid", "bookmark", "highlight", "history", "viewSetting", "isAudio",
                              "hideTaskbar", "bookName", "author", "viewPercent", "nextSeries", "localPort", "isComic",
                              "pageDirection"}));
        // Nested models keep their own snake-case keys.
        QCOMPARE(
            written.toText(),
            R"({"bookId":"200012345","episodeUuid":"","bookmark":[{"location":"p12","chapter":"3","delete_yn":"N"}],)"
            R"("highlight":[],"history":{"location":"p12","location_percent":"37.5"},"viewSetting":)"
                + kViewSettingWritten
                + R"(,)"
                  R"("isAudio":false,"hideTaskbar":true,"bookName":"닫힌 서고","author":"남궁새벽","viewPercent":"37.5",)"
                  R"("nextSeries":)"
                + kNextVolumeWritten + R"(,"localPort":48123,"isComic":false,"pageDirection":"L"})");
    }

    // An unset field leaves no key at all, so a setting with one field filled is written with one
    // key. The PDF and episode fields use this to share the model with the EPUB ones.
    void pdfAndEpisodeKeys()
    {
        ViewerSettingModel pdf;
        pdf.pdfBookmarks = QList<PdfBookmark>{PdfBookmark::fromJson(object(R"({"bookmark_seq":1})"))};
        QCOMPARE(pdf.toJson().keys(), QStringList({"pdfBookmarks"}));

        ViewerSettingModel episode;
        episode.episodeUuid = QStringLiteral("u12");
        episode.episodeBookmark = QList<EpisodeBookmarkModel>{EpisodeBookmarkModel()};
        episode.episodeHistory = EpisodeHistoryModel();
        episode.nextEpisode = EpisodeNextModel::fromJson(object(R"({"next":{"episode_uuid":"u13"}})"));
        QCOMPARE(episode.toJson().keys(),
                 QStringList({"episodeUuid", "episodeBookmark", "episodeHistory", "nextEpisode"}));
        // The default-built history writes its missing location as an explicit null, unlike the
        // setting's own unset fields, whose keys are dropped.
        QCOMPARE(episode.toJson().value(QStringLiteral("episodeHistory")).toObject().value(QStringLiteral("location")),
                 QJsonValue(QJsonValue::Null));
    }

    // The second column tells whether two settings that differ in that one field still compare
    // equal. For the next episode, one side has none and the other an empty model, and they are
    // equal all the same. The bookmark row changes a chapter inside a list element, so comparing
    // list lengths would not be enough.
    void equalityIgnoresIdentityFields_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("equal");
        QTest::newRow("book id") << "bookId" << true;
        QTest::newRow("page direction") << "pageDirection" << true;
        QTest::newRow("comic flag") << "isComic" << true;
        QTest::newRow("next episode") << "nextEpisode" << true;
        QTest::newRow("view setting") << "viewSetting" << false;
        QTest::newRow("bookmark chapter") << "bookmark" << false;
        QTest::newRow("position") << "history" << false;
        QTest::newRow("local port") << "localPort" << false;
    }
    void equalityIgnoresIdentityFields()
    {
        QFETCH(QString, change);
        QFETCH(bool, equal);
        const ViewerSettingModel a = epubSetting();
        ViewerSettingModel b = epubSetting();
        // The last branch changes the port without looking at the name. A new row therefore needs
        // its own branch ahead of it, or it would test the port under another label.
        if (change == QLatin1String("bookId"))
            b.bookId = QStringLiteral("999");
        else if (change == QLatin1String("pageDirection"))
            b.pageDirection = QStringLiteral("S");
        else if (change == QLatin1String("isComic"))
            b.isComic = true;
        else if (change == QLatin1String("nextEpisode"))
            b.nextEpisode = EpisodeNextModel();
        else if (change == QLatin1String("viewSetting"))
            b.viewSetting = QStringLiteral("{}");
        else if (change == QLatin1String("bookmark"))
            (*b.bookmark)[0].chapter = QStringLiteral("4");
        else if (change == QLatin1String("history"))
            b.history->locationPercent = 40.0;
        else
            b.localPort = 48124;
        QCOMPARE(a == b, equal);
        // Equal values must hash alike, or a QHash or QSet would fail to find them. A hash that
        // took in bookId, for example, would break this. Unequal values may share a hash, so
        // nothing is compared for them.
        if (equal)
            QCOMPARE(qHash(a), qHash(b));
    }

    void rowForm()
    {
        const ViewerSettingModel setting = epubSetting();
        // The argument decides the stored hide_taskbar: false gives 0 although the setting has
        // true, while the call without an argument further down gives 1.
        const Companion row = setting.toCompanion(false);
        // Unlike the JSON, the row lists columns that the sample gives no value, such as
        // book_type, audio_code and debug. Bookmarks, highlights, history and page direction have
        // no column.
        QCOMPARE(
            row.columns(),
            QStringList({"book_id", "episode_uuid", "view_setting", "is_audio", "hide_taskbar", "book_name", "author",
                         "view_percent", "book_type", "audio_code", "next_series", "debug", "local_port", "is_comic"}));
        // Flags are stored as 64-bit integers. ColumnValue is a variant, whose comparison looks at
        // the held type before the value, so the expected number has to be a qint64 too.
        QCOMPARE(row.value(QStringLiteral("hide_taskbar")), ColumnValue(qint64(0)));
        QCOMPARE(setting.toCompanion().value(QStringLiteral("hide_taskbar")), ColumnValue(qint64(1)));

        // The annotations and the page direction are not stored with the settings.
        const ViewerSettingModel back = ViewerSettingModel::fromRow(rowFrom(setting.toCompanion()));
        QCOMPARE(back.toJson().toText(),
                 R"({"bookId":"200012345","episodeUuid":"","viewSetting":)" + kViewSettingWritten
                     + R"(,"isAudio":false,)"
                       R"("hideTaskbar":true,"bookName":"닫힌 서고","author":"남궁새벽","viewPercent":"37.5",)"
                       R"("nextSeries":)"
                     + kNextVolumeWritten + R"(,"localPort":48123,"isComic":false})");
        // These come back unset, not as empty lists or objects, which is why their keys are
        // missing from the text just compared.
        QVERIFY(!back.bookmark && !back.history && !back.pageDirection);
    }

    // Separates three states: a model with data, a model whose data is unset, and no model. The
    // last row's hasData is not used.
    void storedNextSeries_data()
    {
        QTest::addColumn<bool>("hasModel");
        QTest::addColumn<bool>("hasData");
        QTest::newRow("with data") << true << true;
        QTest::newRow("without data") << true << false;
        QTest::newRow("no model") << false << false;
    }
    void storedNextSeries()
    {
        QFETCH(bool, hasModel);
        QFETCH(bool, hasData);
        ViewerSettingModel setting;
        if (hasModel)
            setting.nextSeries = hasData ? ViewerNextModel::fromJson(object(kNextVolume)) : ViewerNextModel();
        const ColumnValue stored = setting.toCompanion().value(QStringLiteral("next_series"));
        // No model is stored as a null column, the variant's empty state. There is no text to read
        // back, so the row ends here.
        if (!hasModel) {
            QCOMPARE(stored, ColumnValue());
            return;
        }
        // A model without data is stored as "{}", which keeps it distinct from no model when the
        // row is read again.
        const QByteArray written = hasData ? kNextVolumeWritten : QByteArray("{}");
        QCOMPARE(std::get<QString>(stored), QString::fromUtf8(written));
        const ViewerSettingModel back = ViewerSettingModel::fromRow(rowFrom(setting.toCompanion()));
        QCOMPARE(back.nextSeries->data.has_value(), hasData);
        QCOMPARE(back.nextSeries->toJson().toText(), written);
    }

    // The stored text is well-formed JSON but holds an array. Reading it from a row is reported as
    // rowError, where a wrong type met by fromJson is a typeError.
    void storedNextSeriesMustBeAnObject()
    {
        RowValues row;
        row.insert(QStringLiteral("next_series"), QStringLiteral("[1,2]"));
        QCOMPARE(failureOf([&] { (void)ViewerSettingModel::fromRow(row); }), Failure::rowError);
    }

    // The two refusals differ in kind: a type code without a matching value is an argumentError, a
    // number where text is expected is a typeError. The latter sits in a nested book, so it has to
    // pass up through the outer model. Rows that fail leave the last column empty because it is
    // not read for them.
    void nextVolumeReply_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("epub type") << kNextVolume << Failure::none << kNextVolumeWritten;
        QTest::newRow("unknown type") << QByteArray(R"({"data":{"file_type_code":999}})") << Failure::argumentError
                                      << QByteArray();
        QTest::newRow("numeric book id") << QByteArray(R"({"data":{"after_book":{"book_id":200012346}}})")
                                         << Failure::typeError << QByteArray();
        QTest::newRow("no data") << QByteArray("{}") << Failure::none << QByteArray("{}");
    }
    void nextVolumeReply()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        // Filled inside the lambda, so it stays empty when fromJson throws and the checks below
        // are skipped.
        std::optional<ViewerNextModel> next;
        QCOMPARE(failureOf([&] { next = ViewerNextModel::fromJson(object(payload)); }), failure);
        if (!next)
            return;
        // Compares with the current row's "written" column as exact text, so key order counts and
        // the null after_book has to be absent.
        QTEST(next->toJson().toText(), "written");
        if (next->data) {
            QCOMPARE(next->data->fileTypeCode, FileTypeCode::epub);
            QVERIFY(next->data->beforeBook->toString().startsWith(QStringLiteral("Book{bookSeq: 200012344")));
            QVERIFY(!next->data->afterBook);
        }
    }

    // A null data object is accepted and reads as unset, while a status of the wrong type is
    // refused: "Y" is not turned into true.
    void transactionStatus()
    {
        QCOMPARE(ViewerTransactionModel::fromJson(object(R"({"data":{"status":true}})")).data->status, true);
        QVERIFY(!ViewerTransactionModel::fromJson(object(R"({"data":null})")).data);
        QCOMPARE(failureOf([] { (void)ViewerTransactionModel::fromJson(object(R"({"data":{"status":"Y"}})")); }),
                 Failure::typeError);
    }

    void downloadInformation_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("written");
        // Without a download_url the resource_url takes its place and is written under the
        // download_url key. The fraction of expire is cut off, not rounded: 1714521600.9 gives
        // 1714521600.
        QTest::newRow("resource url only")
            << QByteArray(R"({"file_id":"f1","resource_url":"pkg.zip","expire":1714521600.9})")
            << QByteArray(R"({"file_id":"f1","download_url":"pkg.zip","expire":1714521600})");
        // When both are present download_url wins and b.zip is dropped.
        QTest::newRow("both urls") << QByteArray(R"({"download_url":"a.zip","resource_url":"b.zip"})")
                                   << QByteArray(R"({"download_url":"a.zip"})");
        QTest::newRow("null download url")
            << QByteArray(R"({"download_url":null,"file_type_code":290})") << QByteArray(R"({"file_type_code":290})");
        QTest::newRow("test data")
            << QByteArray(R"({"packaging_id":"p1","unzip_root_url":"root","d_debug":{"test_device_id":"t1"}})")
            << QByteArray(R"({"packaging_id":"p1","unzip_root_url":"root","d_debug":{"test_device_id":"t1"}})");
    }
    void downloadInformation()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, written);
        // Both sides are compared as objects, so the order of keys and the spacing do not matter
        // here.
        QCOMPARE(ViewerDownloadModel::fromJson(object(payload)).toJson().toObject(), object(written));
    }

    void readingLogs()
    {
        ViewerLogModel ping;
        ping.transactionId = QStringLiteral("tx-20240501-1");
        QCOMPARE(ping.toJson().toText(), QByteArray(R"({"transaction_id":"tx-20240501-1"})"));
        const ViewerLogModel reply
            = ViewerLogModel::fromJson(object(R"({"view_percent":12.7,"client_datetime":"1714521600",
            "location":"p3","transaction_id":"tx-1","duration_time":60})"));
        // The number is truncated to an integer; rounding 12.7 would give 13.
        QCOMPARE(reply.viewPercent, 12);
        QCOMPARE(reply.toJson().keys(),
                 QStringList({"view_percent", "client_datetime", "location", "transaction_id", "duration_time"}));
        // The timestamp has to arrive as text. The same digits sent as a number are refused and
        // not converted.
        QCOMPARE(failureOf([] { (void)ViewerLogModel::fromJson(object(R"({"client_datetime":1714521600})")); }),
                 Failure::typeError);

        const auto bookLog
            = ViewerReadingBookLogModel::fromJson(object(R"({"final_seq":88,"book_seq":"200012345","mode":"open"})"));
        QCOMPARE(bookLog.toJson().toObject(), object(R"({"final_seq":88,"book_seq":"200012345","mode":"open"})"));
    }

    void pcLogCopy_data()
    {
        QTest::addColumn<bool>("withBookSeq");
        QTest::addColumn<QString>("bookSeq");
        QTest::newRow("keeps book") << false << "200012345";
        QTest::newRow("replaces book") << true << "200012346";
    }
    // Makes the closing log entry from the opening one. With std::nullopt for the book the copy
    // keeps 200012345; with a value it takes that instead. The bookSeq column is thus the expected
    // result in both rows and the argument in just one.
    void pcLogCopy()
    {
        QFETCH(bool, withBookSeq);
        QFETCH(QString, bookSeq);
        ViewerPCLogModel open;
        open.memSeq = 1234567;
        open.viewTime = 0;
        open.viewPercent = 10;
        open.bookType = 1;
        open.librarySeq = 900;
        open.bookSeq = QStringLiteral("200012345");
        open.mode = QStringLiteral("open");
        open.location = QStringLiteral("p1");
        // The first three arguments are all strings, in the order method, mode, read_at, so
        // swapping two would still compile and show up only in the comparison below.
        const ViewerPCLogModel close = open.copyWith(QStringLiteral("readingbooklog"), QStringLiteral("close"),
                                                     QStringLiteral("2024-05-01 10:00:00"), 1800,
                                                     withBookSeq ? std::optional<QString>(bookSeq) : std::nullopt);
        // Member, percentage, book type, library and location carry over from the opening entry,
        // while view_time goes from 0 to 1800. The os_div value is not set in this test, so the
        // model supplies it.
        QCOMPARE(close.toJson().toObject(),
                 object(QStringLiteral(R"({"mem_seq":1234567,"view_time":1800,"view_percent":10,"book_type":1,
                     "library_seq":900,"read_at":"2024-05-01 10:00:00","book_seq":"%1","mode":"close","os_div":"F",
                     "method":"readingbooklog","location":"p1"})")
                            .arg(bookSeq)
                            .toUtf8()));
    }

    void ttsPlayer()
    {
        const TTSPlayerModel defaults = TTSPlayerModel::defaults();
        QCOMPARE(defaults.toJson().toText(),
                 QByteArray(R"({"speaker":"yujin","is_read_bracket":true,"speed":1,"is_loop":false})"));
        // Only the fields named in the braces change; the others are taken from the source, as the
        // next comparisons confirm one by one.
        const TTSPlayerModel faster = defaults.copyWith({.speed = 1.5});
        QCOMPARE(faster.speed, 1.5);
        QCOMPARE(faster.speaker, defaults.speaker);
        QCOMPARE(faster.isReadBracket, defaults.isReadBracket);
        QCOMPARE(faster.isLoop, defaults.isLoop);
        QVERIFY(faster != defaults);
        QCOMPARE(TTSPlayerModel::defaults(), defaults);
        QCOMPARE(qHash(TTSPlayerModel::defaults()), qHash(defaults));

        // The member number comes from the argument, since the player model's JSON has no such
        // field. The speaker is stored as its enum number, 5 for sarah, whereas the JSON uses the
        // name, so reordering the enum would change the meaning of stored rows.
        const Companion row = faster.copyWith({.speaker = TTSSpeaker::sarah}).toCompanion(QStringLiteral("1234567"));
        QCOMPARE(row.columns(), QStringList({"member_seq", "speaker", "is_read_bracket", "speed", "is_loop"}));
        QCOMPARE(row.value(QStringLiteral("speaker")), ColumnValue(qint64(5)));
        QCOMPARE(TTSPlayerModel::fromRow(rowFrom(row)).speaker, TTSSpeaker::sarah);
    }

    void ttsSpeakerNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index"); // -1: unknown
        QTest::newRow("yujin") << "yujin" << 0;
        QTest::newRow("maru") << "maru" << 3;
        QTest::newRow("sarah") << "sarah" << 5;
        // Matching is case-sensitive, so "Sarah" is as unknown as a name that is in no list.
        QTest::newRow("capitalised") << "Sarah" << -1;
        QTest::newRow("unknown") << "siri" << -1;
    }
    void ttsSpeakerNames()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        const std::optional<TTSSpeaker> speaker = ttsSpeakerFromName(name);
        QCOMPARE(speaker ? int(*speaker) : -1, index);
        // Turns the value back into its name, so both directions of the lookup have to agree.
        if (speaker)
            QCOMPARE(enumName(*speaker), name);
    }

    void ttsRows_data()
    {
        QTest::addColumn<ColumnValue>("speaker");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("null voice") << ColumnValue() << Failure::none;
        QTest::newRow("first voice") << ColumnValue(qint64(0)) << Failure::none;
        // The highest voice tested above is 5, so 6 is the first number past it and catches a
        // bound that is off by one.
        QTest::newRow("voice out of range") << ColumnValue(qint64(6)) << Failure::rowError;
    }
    void ttsRows()
    {
        QFETCH(ColumnValue, speaker);
        QFETCH(Failure, failure);
        RowValues row;
        row.insert(QStringLiteral("speaker"), speaker);
        std::optional<TTSPlayerModel> player;
        QCOMPARE(failureOf([&] { player = TTSPlayerModel::fromRow(row); }), failure);
        // A null column gives a player without a speaker. Voice 0 must still count as set, so a
        // test for non-zero would not do in its place.
        if (player)
            QCOMPARE(player->speaker.has_value(), !std::holds_alternative<std::monostate>(speaker));
    }

    void ttsItem_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        // The custom raw-string delimiter is needed because the cfi ends in a bracket followed by
        // a quote, which would close a plain raw string early.
        QTest::newRow("both texts") << QByteArray(
            R"json({"text":"골목 끝에는 별빛을 빠는 세탁소가 있다.","cfi":"epubcfi(/6/4!/4/2)"})json")
                                    << Failure::none;
        // Empty text is a valid cfi; a missing one, as in the next row, is a typeError.
        QTest::newRow("empty cfi") << QByteArray(R"({"text":"문장","cfi":""})") << Failure::none;
        QTest::newRow("no cfi") << QByteArray(R"({"text":"문장"})") << Failure::typeError;
        QTest::newRow("null text") << QByteArray(R"({"text":null,"cfi":"c"})") << Failure::typeError;
    }
    void ttsItem()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        std::optional<BookTTSItemModel> item;
        QCOMPARE(failureOf([&] { item = BookTTSItemModel::fromJson(object(payload)); }), failure);
        if (!item)
            return;
        QCOMPARE(item->toJson().toObject(), object(payload));
        // Replaces the cfi and keeps the text. No accepted row may use this same cfi, or the
        // inequality check below would fail.
        const BookTTSItemModel moved = item->copyWith(QStringLiteral("epubcfi(/6/6)"));
        QCOMPARE(moved.text, item->text);
        QVERIFY(moved != *item);
        QCOMPARE(moved.toString(), QStringLiteral("BookTTSItemModel{text: %1, cfi: epubcfi(/6/6)}").arg(item->text));
    }
};

// Runs the tests with a core application, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestViewerSettingModels)
#include "tst_viewer_setting_models.moc"
