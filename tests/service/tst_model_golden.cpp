// Every conversion of every payload model, pinned byte for byte against the files in golden/: what a
// model writes to the service, a reader page or a table, and how it reads each key and column back.
// Besides rich and empty instances, each JSON key is fed one value of every kind and each column a
// value of every storage class, so that a reader that changes how it takes a key shows up here.
// TINDRAL_WRITE_GOLDEN=1 rewrites the files from the current code.

#include "model_test_support.h"

#include "service/models/base/envelopes.h"
#include "service/models/base/text_form.h"
#include "service/models/book/book_model.h"
#include "service/models/book/last_read_model.h"
#include "service/models/book/series_models.h"
#include "service/models/episode/episode_annotation_models.h"
#include "service/models/episode/episode_model.h"
#include "service/models/episode/episode_read_models.h"
#include "service/models/member/device_models.h"
#include "service/models/member/library_models.h"
#include "service/models/member/member_models.h"
#include "service/models/server/tracking_models.h"
#include "service/models/server/version_file_models.h"
#include "service/models/server/web_message_models.h"
#include "service/models/viewer/pdf_viewer_models.h"
#include "service/models/viewer/tts_models.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/models/viewer/viewer_setting_model.h"

#include <QFile>
#include <QTest>

#include <ctime>

using namespace tindral;
using namespace tindral::test;

namespace {

// One value of every JSON kind, and the texts the lenient readers treat specially.
const QByteArray kJsonProbes = R"([null, true, 7, -2.5, 901, "Y", "y", "N", "7", "12.5%", "x", "",
    "2024-03-01 09:30:00", [], ["a"], [{}], {}])";

// One value of every storage class, written into every column at once.
const ColumnValue kRowProbes[] = {ColumnValue(), ColumnValue(qint64(0)), ColumnValue(qint64(1)), ColumnValue(2.5),
                                  ColumnValue(QStringLiteral("7"))};

QByteArray jsonText(const json::OrderedObject &object) { return object.toText(); }

QByteArray jsonText(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QByteArray jsonText(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QByteArray columnText(const ColumnValue &value)
{
    if (const auto *number = std::get_if<qint64>(&value))
        return "i:" + QByteArray::number(*number);
    if (const auto *real = std::get_if<double>(&value))
        return "r:" + QByteArray::number(*real, 'g', 17);
    if (const auto *text = std::get_if<QString>(&value))
        return "t:" + jsonText(QJsonValue(*text));
    return "null";
}

QByteArray companionText(const Companion &row)
{
    QByteArrayList parts;
    for (const auto &[column, value] : row.entries())
        parts.append(column.toUtf8() + '=' + columnText(value));
    return '(' + parts.join(", ") + ')';
}

QByteArray timeText(const std::optional<QDateTime> &time)
{
    return time ? QByteArray::number(time->toSecsSinceEpoch()) + '/' + QByteArray::number(int(time->timeSpec()))
                : "null";
}

template<class T>
QByteArray optText(const std::optional<T> &value)
{
    return textOf(value).toUtf8();
}

// The produced text, or the kind and message of the failure.
template<class F>
QByteArray outcome(F &&produce)
{
    try {
        return produce();
    } catch (const json::JsonTypeError &e) {
        return QByteArray("JsonTypeError ") + e.what();
    } catch (const PreconditionError &e) {
        return QByteArray("PreconditionError ") + e.what();
    } catch (const RowError &e) {
        return QByteArray("RowError ") + e.what();
    } catch (const std::invalid_argument &e) {
        return QByteArray("invalid_argument ") + e.what();
    } catch (const std::exception &e) {
        return QByteArray("exception ") + e.what();
    }
}

// A probe's outcome in short: the keys whose written value differs from `baseline`, or the failure,
// a type error on the probed key shortened to what it expected ("!text").
template<class F>
QByteArray probeOutcome(const QString &key, const QJsonObject &baseline, F &&produce)
{
    const QByteArray result = outcome(produce);
    const QByteArray typeError = "JsonTypeError type error at \"" + key.toUtf8() + "\": expected ";
    if (result.startsWith(typeError))
        return '!' + result.mid(typeError.size()).split(',').first();
    if (!result.startsWith('{'))
        return result;
    const QJsonObject written = object(result);
    QJsonObject changed;
    for (const QString &name : written.keys() + baseline.keys()) {
        if (written.value(name) != baseline.value(name))
            changed.insert(name, written.contains(name) ? written.value(name) : QJsonValue(QStringLiteral("<absent>")));
    }
    return jsonText(changed);
}

class Golden final
{
public:
    void section(const QByteArray &name) { m_text += "\n# " + name + '\n'; }
    void add(const QByteArray &label, const QByteArray &value) { m_text += label + ": " + value + '\n'; }

    template<class F>
    void attempt(const QByteArray &label, F &&produce)
    {
        add(label, outcome(produce));
    }

    [[nodiscard]] const QByteArray &text() const { return m_text; }

private:
    QByteArray m_text;
};

template<class M>
QByteArray readWrite(const QJsonObject &json)
{
    return jsonText(M::fromJson(json).toJson());
}

template<class M>
void textForms(Golden &golden, const QByteArray &label, const M &model)
{
    if constexpr (requires { model.toString(); })
        golden.add("toString " + label, model.toString().toUtf8());
}

// Default, rich and tricky inputs read and written back, then every key of the rich input (and
// `extraKeys`) probed alone on top of `base`.
template<class M>
void jsonModel(Golden &golden, const QByteArray &name, const QByteArray &rich, const QList<QByteArray> &tricky = {},
               const QStringList &extraKeys = {}, const QJsonObject &base = {})
{
    golden.section(name);
    if constexpr (std::is_default_constructible_v<M>) {
        golden.attempt("default", [] { return jsonText(M().toJson()); });
        textForms(golden, "default", M());
    }
    golden.attempt("rich", [&] { return readWrite<M>(object(rich)); });
    golden.attempt("rich again", [&] { return readWrite<M>(object(readWrite<M>(object(rich)))); });
    golden.attempt("empty", [] { return readWrite<M>(QJsonObject()); });
    try {
        textForms(golden, "rich", M::fromJson(object(rich)));
    } catch (...) {
        // The failure is already in the "rich" line.
    }
    for (const QByteArray &input : tricky)
        golden.attempt("input " + jsonText(object(input)), [&] { return readWrite<M>(object(input)); });
    QStringList keys = object(rich).keys() + extraKeys;
    keys.removeDuplicates();
    const QJsonObject baseline = object(outcome([&] { return readWrite<M>(base); }));
    for (const QString &key : keys) {
        QByteArrayList results;
        for (const QJsonValue &probe : QJsonDocument::fromJson(kJsonProbes).array()) {
            QJsonObject input = base;
            input.insert(key, probe);
            results.append(jsonText(probe) + " => " + probeOutcome(key, baseline, [&] { return readWrite<M>(input); }));
        }
        golden.add("probe " + key.toUtf8(), results.join(" | "));
    }
}

// A write-only model: each instance written as it stands.
template<class M>
void writtenModel(Golden &golden, const QByteArray &label, const M &model)
{
    golden.attempt(label, [&] { return jsonText(model.toJson()); });
    textForms(golden, label, model);
}

// The row form: the companion of `rich` and the default instance, what a stored row reads back as
// (through `state`), every column set to one value of each storage class, and each column alone
// holding text where a number may be expected.
template<class M, class ToRow, class FromRow, class State>
void rowModel(Golden &golden, const QByteArray &name, const M &rich, ToRow toRow, FromRow fromRow, State state,
              const QStringList &extraColumns = {}, const QStringList &unprobedColumns = {})
{
    golden.section(name + " rows");
    const Companion row = toRow(rich);
    golden.add("companion rich", companionText(row));
    golden.attempt("companion default", [&] { return companionText(toRow(M())); });
    golden.attempt("read back", [&] { return state(fromRow(rowFrom(row))); });
    golden.attempt("read back prefixed",
                   [&] { return state(fromRow(rowFrom(row, QStringLiteral("t")).withPrefix(QStringLiteral("t")))); });
    QStringList columns = row.columns() + extraColumns;
    columns.removeDuplicates();
    for (const ColumnValue &probe : kRowProbes) {
        RowValues values;
        for (const QString &column : columns) {
            if (!unprobedColumns.contains(column))
                values.insert(column, probe);
        }
        golden.attempt("all " + columnText(probe), [&] { return state(fromRow(values)); });
    }
    QByteArrayList perColumn;
    for (const QString &column : columns) {
        RowValues values = rowFrom(row);
        values.insert(column, QStringLiteral("x"));
        const QByteArray result = outcome([&] { return state(fromRow(values)).isEmpty() ? "" : QByteArray("ok"); });
        const QByteArray numberExpected
            = "RowError column " + column.toUtf8() + " holds text where a number is expected";
        perColumn.append(column.toUtf8() + " => " + (result == numberExpected ? QByteArray("!number") : result));
    }
    golden.add("each column holding \"x\"", perColumn.join(" | "));
}

template<class M>
QByteArray rowState(const M &model)
{
    return companionText(model.toCompanion()) + " | " + jsonText(model.toJson());
}

template<class M>
void plainRowModel(Golden &golden, const QByteArray &name, const M &rich, const QStringList &extraColumns = {})
{
    rowModel(
        golden, name, rich, [](const M &m) { return m.toCompanion(); },
        [](const RowValues &r) { return M::fromRow(r); }, rowState<M>, extraColumns);
}

QByteArray bookState(const BookModel &book)
{
    return companionText(book.toCompanion()) + " | " + jsonText(book.toJson())
        + " | lastOpened=" + timeText(book.lastOpened) + " downloadedAt=" + timeText(book.downloadedAt)
        + " audioCode=" + optText(book.audioCode) + " state=" + optText(book.state)
        + " loadPercentage=" + optText(book.loadPercentage) + " isAudio=" + optText(book.isAudio);
}

QByteArray episodeState(const EpisodeModel &episode)
{
    return companionText(episode.toCompanion()) + " | " + jsonText(episode.toJson()) + " | "
        + episode.toString().toUtf8();
}

// Read through the normalised book reader, and with every field the JSON leaves out set by hand.
const QByteArray kBook = R"({
  "episode_uuid": "e-1", "is_episode": true,
  "book_id": "200012345", "book_seq": "1", "content_seq": 4567, "content_code": 288,
  "content_name": "모래시계 수선집의 겨울", "content_thumb_url": "https:\/\/img.example/c/200012345.jpg",
  "badge": {"is_adult": false, "is_audiobook": true, "is_exclusive": "Y", "series_count": 2},
  "author": "이미예", "publisher": "팩토리나인", "published_at": "2020-07-08", "category_seq": 11, "category_seq2": 1102,
  "reader_name": "낭독자", "reader_thumb_url": "r.jpg", "reader_job": "성우", "user_audiobook_owner": 55,
  "is_user_audiobook": true, "is_user_audiobook_published": false, "audiobook_style": 2,
  "service_open_date": "2020-07-01", "service_open_d_day": -3, "service_close_date": "2030-01-01",
  "file_size": 5242880, "file_type_code": 901, "series_type": 0,
  "is_series": true, "series_name": "꿈 백화점", "series_master_seq": 77, "series_count": 2,
  "series": {"book_id": "200012300", "content_name": "시리즈"},
  "created_at": "2024-01-01", "read_at": "2024-02-01", "reg_mem_seq": "1234567",
  "read_percent": "37", "expire_at": "2025-12-31 23:59:59", "expire_d_day": 30, "can_rent": true,
  "is_adult": false, "tts_yn": "Y", "page_direction": "L",
  "books": [{"book_id": "9", "content_seq": "12"}],
  "download_result": {"code": "00", "message": "ok"},
  "cover_image_url": "https:\/\/img.example/cover.jpg", "is_favorite": true
})";

BookModel richBook()
{
    BookModel book = BookModel::fromJson(object(kBook));
    book.state = BookDownloadState::downloading;
    book.loadPercentage = 0.25;
    book.isAudio = true;
    book.lastOpened = QDateTime::fromSecsSinceEpoch(1714521600, Qt::LocalTime);
    book.downloadedAt = QDateTime::fromSecsSinceEpoch(1714500000, Qt::LocalTime);
    book.audioCode = QStringLiteral("A1");
    return book;
}

const QByteArray kLastRead = R"({
  "episode_uuid": "e-1", "is_episode": false,
  "book_id": "200012345", "book_seq": "1", "content_seq": "4567", "content_code": 288,
  "content_name": "모래시계 수선집의 겨울", "content_thumb_url": "c.jpg",
  "badge": {"book_id": "5", "is_free": true},
  "author": "이미예", "publisher": "팩토리나인", "published_at": "2020-07-08", "category_seq": 11, "category_seq2": 1102,
  "reader_name": "낭독자", "reader_thumb_url": "r.jpg", "reader_job": "성우", "user_audiobook_owner": 55,
  "is_user_audiobook": true, "is_user_audiobook_published": false, "audiobook_style": "2",
  "service_open_date": "2020-07-01", "service_open_d_day": -3, "service_close_date": "2030-01-01",
  "file_size": 5242880, "file_type_code": 893, "series_type": 2,
  "is_series": true, "series_name": "꿈 백화점", "series_master_seq": 77, "series_count": 2,
  "series": {"book_id": "200012300", "content_seq": 7},
  "created_at": "2024-01-01", "read_at": "2024-02-01", "reg_mem_seq": "1234567",
  "read_percent": 42.8, "expire_at": "2025-12-31", "expire_d_day": 30, "can_rent": true,
  "is_adult": false, "tts_yn": "Y", "page_direction": "L", "books": [], "download_result": {"code": "00"},
  "cover_image_url": "c.jpg", "is_favorite": true,
  "episode": {"episode_uuid": "u1", "book_id": "1", "book": {"book_id": "2"}, "title": "1화"}
})";

const QByteArray kEpisode = R"({
  "episode_uuid": "8f0c2a1e-5b7d-4c1a-9e3f-2d6b8a4c1f00", "book_id": "300100",
  "book": {"book_id": "300100", "content_name": "전지적 독자 시점", "file_type_code": 893,
           "author": "싱숑", "is_series": true},
  "sort_number": 12, "episode_label": "12화", "title": "열한 번째 등불지기", "isbn": "9791100000012",
  "free_yn": "N", "image_url": "ep12.jpg", "file_url": "ep12.zip", "file_size": 1048576,
  "episode_type_code": "EP01", "expire_at": "2025-01-31", "read_at": "2024-12-01", "expire_d_day": 7,
  "read_percent": 40, "series_type": 2, "is_episode": false
})";

const QByteArray kSyncBundle = R"({
  "book_id": "200012345", "sync_time": 1714521600,
  "bookmark": [{"location": "epubcfi[/6/14!/4/2/1:0]", "chapter": "12", "preview": "안개 낀 부두에서 꿈에서",
                "delete_yn": "N", "updated_at": 1714521000, "book_id": "200012345", "mem_seq": 1234567,
                "sync_time": 1714521600, "is_pushed": true}],
  "highlight": [{"cfi": "epubcfi[/6/14!/4/2/1:0,/1:30]", "location": "epubcfi[/6/14!/4/2/1:0]", "text": "종이배를 접는 다락방",
                 "preview": "종이배를 접는", "memo": "좋은 문장", "color": "yellow", "delete_yn": "Y",
                 "updated_at": 1714521100, "is_pushed": false, "book_id": "200012345", "sync_time": 1714521200,
                 "mem_seq": 1234567}],
  "history": [{"mem_seq": 1234567, "book_id": "200012345", "location": "epubcfi[/6/20!/4/2]",
               "location_percent": "45.5%", "updated_at": 1714521200, "sync_time": 1714521200123,
               "delete_yn": "N", "last_date_ms": 1714521200000, "last_date": "2024-05-01 09:00:00"}]
})";

const QByteArray kPdfBookmark = R"({"bookmark_seq":31,"book_seq":"200012345","mem_seq":1234567,"library_seq":900,
  "chapterindex":3,"positionbook":"0.4532","positionchapter":"0.1","description":"3장","chaptertitle":"셋째 장",
  "createddate":"2024-05-01","device_date":1714521000,"delete_yn":"Y","updated":1714521100,"is_pushed":false})";

const QByteArray kNextVolume = R"({"data":{"file_type_code":288,"is_series_reverse":false,"series_order":2,
  "series_name":"구름정원 탐정단","main_book_seq":"200012300","main_book_id":"200012300",
  "before_book":{"book_seq":"200012344","book_id":"200012344","order_num":1,"book_name":"마법사의 돌","author":"J.K. 롤링",
                 "book_cover_image":"b.jpg","type":"epub","audio_code":"A0"},
  "after_book":{"book_seq":"200012346","book_id":"200012346","order_num":3}}})";

ViewerSettingModel richSetting()
{
    const ViewerModel bundle = ViewerModel::fromJson(object(kSyncBundle));
    ViewerSettingModel setting;
    setting.bookId = QStringLiteral("200012345");
    setting.episodeUuid = QString();
    setting.bookmark = bundle.bookmark;
    setting.pdfBookmarks = QList<PdfBookmark>{PdfBookmark::fromJson(object(kPdfBookmark))};
    setting.highlight = bundle.highlight;
    setting.history = bundle.history->at(0);
    setting.episodeBookmark = QList<EpisodeBookmarkModel>{EpisodeBookmarkModel()};
    setting.episodeHighlight = QList<EpisodeHighlightModel>();
    setting.episodeHistory = EpisodeHistoryModel();
    setting.viewSetting = QStringLiteral(R"({"fontSize":18})");
    setting.isAudio = false;
    setting.hideTaskbar = true;
    setting.bookName = QStringLiteral("비밀의 방");
    setting.author = QStringLiteral("J.K. 롤링");
    setting.viewPercent = viewPercentText(37.5);
    setting.bookType = 1;
    setting.audioCode = QStringLiteral("A1");
    setting.nextSeries = ViewerNextModel::fromJson(object(kNextVolume));
    setting.nextEpisode = EpisodeNextModel::fromJson(object(R"({"next":{"episode_uuid":"u13"}})"));
    setting.debug = true;
    setting.localPort = 48123;
    setting.isComic = false;
    setting.pageDirection = QStringLiteral("L");
    return setting;
}

} // namespace

class TestModelGolden : public QObject
{
    Q_OBJECT

public:
    // Date texts are read as local time; pin the zone so the files hold wherever the test runs.
    static void initMain()
    {
        qputenv("TZ", "Asia/Seoul");
        tzset();
    }

private:
    // Builds the file's text; a failure outside the probed conversions fails with its message.
    void verify(const QString &fileName, void (*build)(Golden &golden))
    {
        Golden golden;
        const QByteArray failure = outcome([&] {
            build(golden);
            return QByteArray();
        });
        QVERIFY2(failure.isEmpty(), failure.constData());
        const QByteArray &produced = golden.text();
        const QString folder = QFINDTESTDATA("golden");
        QVERIFY2(!folder.isEmpty(), "the golden folder is missing");
        QFile file(folder + QLatin1Char('/') + fileName);
        if (qEnvironmentVariableIsSet("TINDRAL_WRITE_GOLDEN")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(produced);
            return;
        }
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray expected = file.readAll();
        if (expected == produced)
            return;
        const QByteArrayList want = expected.split('\n');
        const QByteArrayList got = produced.split('\n');
        for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
            const QByteArray a = want.value(i, "<end>");
            const QByteArray b = got.value(i, "<end>");
            if (a != b)
                QFAIL(qPrintable(QStringLiteral("%1 line %2\nexpected: %3\n     got: %4")
                                     .arg(fileName)
                                     .arg(i + 1)
                                     .arg(QString::fromUtf8(a), QString::fromUtf8(b))));
        }
        QFAIL("the files differ");
    }

    static void bookModelsText(Golden &golden)
    {
        jsonModel<BookBadgeModel>(golden, "BookBadgeModel", R"({"book_id":"200012345","book_seq":"1","is_adult":false,
            "is_audiobook":true,"is_private_audiobook":false,"is_reader_display":true,"is_chatbook":false,"is_docent":true,
            "is_series":true,"series_count":2,"series_name":"꿈 백화점","is_free":false,"is_comic":true,"is_pdf":false,
            "is_preparing":true,"audio_category_icon_value":3,"audio_leader_icon_value":4,"user_reading_book_volume":"2권",
            "is_exclusive":"Y"})",
                                  {R"({"is_exclusive":"yes"})", R"({"book_seq":"9"})"});
        plainRowModel(golden, "BookBadgeModel", *BookModel::fromJson(object(kBook)).badge);

        jsonModel<DownloadResult>(
            golden, "DownloadResult",
            R"({"code":"00","message":"ok","app_open_url":"app:\/\/open","service_book_file_url":"https:\/\/f.example/b.zip"})");

        jsonModel<BookModel>(
            golden, "BookModel", kBook,
            {R"({"book_id":"123","book_seq":"999"})", R"({"book_seq":"999"})", R"({"read_percent":"37.5"})",
             R"({"read_percent":37.5})", R"({"book_id":"55","badge":{"is_free":true}})",
             R"({"expire_d_day":3.9,"content_code":-2.5})", R"({"book_id":"1","state":"done"})",
             R"({"series":{"content_code":"x"}})", R"({"books":["1"]})", R"({"book_id":null,"badge":{}})"});
        golden.section("BookModel instances");
        const BookModel book = richBook();
        golden.add("toJson rich", jsonText(book.toJson()));
        golden.add("state rich", bookState(book));
        golden.add("toString rich", book.toString().toUtf8());
        golden.add("copyWith",
                   jsonText(book.copyWith({DownloadResult{QStringLiteral("-44"), QStringLiteral("19금")}, 0.5,
                                           QStringLiteral("S"), 80, BookDownloadState::pause})
                                .toJson()));
        const QStringList loaded{"last_opened", "downloaded_at", "cover_image_url", "audio_code", "is_favorite"};
        rowModel(
            golden, "BookModel", book, [](const BookModel &b) { return b.toCompanion(); },
            [](const RowValues &r) { return BookModel::fromRow(r); }, bookState, loaded);
        RowValues stored = rowFrom(book.toCompanion());
        stored.insert(QStringLiteral("last_opened"), qint64(1714521600));
        stored.insert(QStringLiteral("downloaded_at"), qint64(1714500000));
        stored.insert(QStringLiteral("cover_image_url"), QStringLiteral("c.jpg"));
        stored.insert(QStringLiteral("audio_code"), QStringLiteral("A2"));
        stored.insert(QStringLiteral("is_favorite"), qint64(1));
        golden.attempt("read back with loaded columns", [&] { return bookState(BookModel::fromRow(stored)); });
        stored.insert(QStringLiteral("file_type_code"), qint64(16));
        golden.attempt("file type index out of range", [&] { return bookState(BookModel::fromRow(stored)); });

        jsonModel<LastReadModel>(golden, "LastReadModel", kLastRead,
                                 {R"({"read_percent":"42"})", R"({"content_seq":4567})", R"({"audiobook_style":2})"});
        golden.section("LastReadModel instances");
        LastReadModel lastRead = LastReadModel::fromJson(object(kLastRead));
        lastRead.bookSeq = QStringLiteral("1");
        lastRead.pageDirection = QStringLiteral("L");
        lastRead.ttsYn = QStringLiteral("Y");
        lastRead.books = QList<BookModel>{BookModel(QStringLiteral("9"))};
        lastRead.downloadResult = DownloadResult{QStringLiteral("00")};
        lastRead.coverImageUrl = QStringLiteral("cover.jpg");
        golden.add("toJson with book-only fields set", jsonText(lastRead.toJson()));
        golden.add("companion", companionText(lastRead.toCompanion()));

        jsonModel<LibraryBooksSeries>(golden, "LibraryBooksSeries", R"({
          "timestamp": 1714521600, "series_master_seq": 77, "series_name": "구름정원 탐정단", "series_type": 1.0,
          "series_count": 2, "is_series_completed": true, "total_file_size": 10485760.7,
          "series_list": [{"book_id": "1", "content_seq": 11}, {"book_id": "2", "content_seq": "12"}]})");

        golden.section("DownloadBookModel");
        golden.add(
            "toString request",
            DownloadBookModel::request(QStringLiteral("300100"), QStringLiteral("u1"), true).toString().toUtf8());
    }

    static void episodeModelsText(Golden &golden)
    {
        jsonModel<EpisodeModel>(golden, "EpisodeModel", kEpisode,
                                {R"({"book_id":"1","book":{"book_id":"2"}})",
                                 R"({"book_id":"1","book":{"book_id":null}})", R"({"book":{"file_type_code":912}})",
                                 R"({"episode_type_code":"A","book":{"episode_type_code":"B"}})",
                                 R"({"file_size":"1024"})", R"({"file_size":"10.5"})", R"({"file_size":10.5})"});
        golden.section("EpisodeModel instances");
        EpisodeModel episode = EpisodeModel::fromJson(object(kEpisode));
        episode.state = BookDownloadState::done;
        episode.loadPercentage = 1.0;
        episode.downloadedAt = QDateTime::fromSecsSinceEpoch(1714500000, Qt::LocalTime);
        golden.add("toJson with author", jsonText(episode.toJson(QStringLiteral("싱숑"))));
        golden.add("toJson default with author", jsonText(EpisodeModel().toJson(QStringLiteral("싱숑"))));
        golden.add("state", episodeState(episode));
        EpisodeModel bare;
        bare.episodeUuid = QStringLiteral("u0");
        bare.fillMissingFrom(episode);
        golden.add("fillMissingFrom into bare",
                   episodeState(bare) + " | " + optText(bare.fileTypeCode) + ' ' + optText(bare.seriesType) + ' '
                       + optText(bare.state));
        EpisodeModel partial = EpisodeModel::fromJson(
            object(R"({"episode_uuid":"x","title":"내 제목","read_percent":5,"book_id":"9"})"));
        partial.fillMissingFrom(episode);
        golden.add("fillMissingFrom into partial", episodeState(partial));
        EpisodeModel none;
        none.fillMissingFrom(EpisodeModel());
        golden.attempt("fillMissingFrom nothing", [&] { return jsonText(none.toJson()); });
        golden.add("copyWith", episodeState(episode.copyWith({0.5, 90, BookDownloadState::pause})));
        const BookModel book = BookModel::fromJson(object(R"({"book_id":"300100","content_name":"전독시"})"));
        golden.add("fromEpisodeRead",
                   jsonText(EpisodeModel::fromEpisodeRead(EpisodeReadModel::fromJson(object(R"({"episode_uuid":"u1",
                       "file_size":"2048","book_seq":"300100","title":"1화","expire_at":"e","read_at":"r","expire_d_day":3,
                       "image_url":"i","episode_label":"1화"})")),
                                                          book)
                                .toJson()));
        rowModel(
            golden, "EpisodeModel", episode, [](const EpisodeModel &e) { return e.toCompanion(); },
            [](const RowValues &r) { return EpisodeModel::fromRow(r); }, episodeState);

        golden.section("EpisodeNextModel");
        const EpisodeNextModel next = EpisodeNextModel::fromJson(object(
            R"({"previous":{"episode_uuid":"u11"},"next":{"episode_uuid":"u13","episode_label":"13화","book_id":"300100"}})"));
        golden.add("toJson", jsonText(next.toJson()));
        golden.add("toJson with author", jsonText(next.toJson(QStringLiteral("싱숑"))));

        jsonModel<EpisodeReadModel>(golden, "EpisodeReadModel",
                                    R"({"episode_uuid":"u1","view_percent":55.5,"view_time":120,
            "expire_at":"2025-01-31","read_at":"2024-12-01","expire_d_day":7,"file_size":"2048","title":"1화","image_url":"i.jpg",
            "episode_label":"1화","author":"싱숑","book_seq":"300100"})");
        jsonModel<EpisodeReadingModel>(golden, "EpisodeReadingModel", R"({"episode_uuid":["u1","u2"]})");
        jsonModel<EpisodeRead>(golden, "EpisodeRead",
                               R"({"read_percent":100,"last_read_yn":"Y","last_read_at":"2024-12-01"})");
        const QByteArray bookEpisode = R"({"episode_uuid":"u1","episode_label":"1화","title":"T","free_yn":"Y",
            "image_url":"i.jpg","file_size":300.9,"ebook_publish_date":"2024-01-01","complete_yn":"N",
            "episode_read":{"read_percent":100,"last_read_yn":"Y","last_read_at":"x"},"is_download":true,
            "release_start_dttm":"2024-01-01 00:00:00"})";
        jsonModel<BookEpisodeModel>(golden, "BookEpisodeModel", bookEpisode);
        jsonModel<BookEpisodeListModel>(
            golden, "BookEpisodeListModel",
            R"({"timestamp":1714521600,"count":120,"next":"p2","previous":"p0","results":[)" + bookEpisode
                + R"(],"final_yn":"N","total_count":120,"content_thumb_url":"c.jpg","service_close_date":"2030-01-01"})");

        jsonModel<EpisodeBookmarkModel>(golden, "EpisodeBookmarkModel",
                                        R"({"episode_uuid":"u1","location":"epubcfi[/6/4]",
            "preview":"첫 문장","chapter":"1","sync_time":10,"delete_yn":"N","updated_at":"2024-03-01 09:30:00","is_pushed":false})",
                                        {R"({"sync_time":"2024/03/01"})"});
        const auto episodeBookmark
            = EpisodeBookmarkModel::fromJson(object(R"({"episode_uuid":"u1","location":"epubcfi[/6/4]",
            "preview":"첫 문장","chapter":"1","sync_time":10,"delete_yn":"N","updated_at":20,"is_pushed":false})"));
        plainRowModel(golden, "EpisodeBookmarkModel", episodeBookmark);
        golden.add("companion updated", companionText(episodeBookmark.toCompanion({true, true, 30, 40})));
        golden.add("copyWith", jsonText(episodeBookmark.copyWith({true, QStringLiteral("u2"), 50, 60}).toJson()));

        const QByteArray highlight = R"({"episode_uuid":"u1","preview":"문장","delete_yn":"Y","memo":"m","sync_time":1,
            "color":"pink","location":"l1","updated_at":2,"is_pushed":true})";
        jsonModel<EpisodeHighlightModel>(golden, "EpisodeHighlightModel", highlight, {R"({"memo":""})"});
        const auto episodeHighlight = EpisodeHighlightModel::fromJson(object(highlight));
        plainRowModel(golden, "EpisodeHighlightModel", episodeHighlight);
        golden.add(
            "companion updated",
            companionText(episodeHighlight.toCompanion({QStringLiteral("blue"), false, false, QString(), 3, 4})));
        EpisodeHighlightModel emptyMemo = episodeHighlight;
        emptyMemo.memo = QString();
        golden.add("empty memo", jsonText(emptyMemo.toJson()) + " | " + companionText(emptyMemo.toCompanion()));
        golden.add(
            "copyWith",
            jsonText(episodeHighlight.copyWith({false, QStringLiteral("u2"), QStringLiteral("l2"), 5, 6}).toJson()));

        const QByteArray history = R"({"episode_uuid":"u1","location_percent":"12.5%","location":"l3",
            "sync_time":"2024-03-01 09:30:00","delete_yn":false,"updated_at":1709253000})";
        jsonModel<EpisodeHistoryModel>(golden, "EpisodeHistoryModel", history, {R"({"location_percent":40})"});
        plainRowModel(golden, "EpisodeHistoryModel", EpisodeHistoryModel::fromJson(object(history)));
    }

    static void memberModelsText(Golden &golden)
    {
        const QByteArray device = R"({"UDID":"6F1D2C3B-AAAA","DEVICE_TYPE":"pc","DEVICE_NAME":"내 맥","DEVICE_OS":"mac",
            "MODEL_NAME":"Quillbook7,2","REG_DATE":"2024-02-01","CURRRENT_DEVICE_YN":"Y"})";
        jsonModel<DeviceModel>(golden, "DeviceModel", device, {R"({"udid":"lower","UDID":"upper"})"},
                               {"udid", "Udid", "device_type", "currrent_device_yn", "model_name"});
        jsonModel<DeviceListModel>(golden, "DeviceListModel",
                                   R"({"DELETE_LIMIT":3,"DEVICE_COUNT":2.0,"DEVICE_UDID":"d1",
            "DEVICES":[)" + device + R"(,{"UDID":"d2","DEVICE_TYPE":"mobile","CURRRENT_DEVICE_YN":"N"}]})",
                                   {}, {"delete_limit", "devices"});
        golden.section("DeviceListModel instances");
        writtenModel(golden, "empty()", DeviceListModel::empty());

        golden.section("PCDeviceModel");
        writtenModel(golden, "default", PCDeviceModel());
        writtenModel(golden, "registration",
                     PCDeviceModel{QStringLiteral("38"), QStringLiteral("F"), OSType::mac, QStringLiteral("1.4.2"),
                                   std::nullopt, QStringLiteral("Quillbook5,1")});
        writtenModel(golden, "refresh",
                     PCDeviceModel{QStringLiteral("38"), QStringLiteral("F"), OSType::windows, QStringLiteral("1.4.2"),
                                   QStringLiteral("u"), QStringLiteral("M"), QStringLiteral("Nordhaven")});

        const QByteArray goal = R"({"goal_seq":3,"goal_count":50,"goal_state":"ING","goal_ended_at":"2024-12-31",
            "pagora_count":12.0,"pagora_goal_day_remain":30,"pagora_goal_day_passed":5,"goal_sucess_status":"ING"})";
        jsonModel<PagoraGoalModel>(golden, "PagoraGoalModel", goal);
        const QByteArray favorite
            = R"({"comment":"인생 책","content_info":{"book_id":"200012345","content_seq":4567}})";
        jsonModel<FavoriteBookModel>(golden, "FavoriteBookModel", favorite);
        jsonModel<LibraryInfoModel>(
            golden, "LibraryInfoModel",
            R"({"library_seq":900,"member_nickname":"책벌레",
            "member_thumb_url":"m.jpg","follower_count":12,"following_count":3,"is_library_open":true,"pagora_goal":)"
                + goal + R"(,"is_paid":false,"favorite_book":)" + favorite
                + R"(,"library_memo":"올해는 50권","is_pre_reader":"Y","library_thumbnail":"t.jpg"})",
            {R"({"library_memo":null,"is_pre_reader":true})"});
        jsonModel<LibraryBookShelfModel>(
            golden, "LibraryBookShelfModel", R"({"bookshelf_seq":6,"bookshelf_name":"s",
            "bookshelf_order":2,"bookshelf_type_code":1,"bookshelf_book_count":3,"is_showed":false,
            "books":[{"book_id":"b0","content_name":"T"},"b1"]})",
            {R"({"category_seq":5,"category_name":"c1","category_order":2,"category_book_count":0})",
             R"({"category_seq":5,"bookshelf_seq":6,"is_showed":false})",
             R"({"category_seq":null,"category_name":"n"})", R"({"books":["b1",3]})"},
            {"category_seq", "category_name", "category_order", "category_book_count"});

        golden.section("LibraryBookBody");
        writtenModel(golden, "two books", LibraryBookBody{{"200012345", "200012346"}, std::nullopt});
        writtenModel(golden, "certified", LibraryBookBody{{}, false});

        jsonModel<MemberInfoModel>(golden, "MemberInfoModel", R"({"member_seq":1234567,"library_seq":900})");
        golden.attempt("fromRow", [] {
            return jsonText(
                MemberInfoModel::fromRow(RowValues({{"member_seq", qint64(1234567)}, {"library_seq", 900.5}}))
                    .toJson());
        });
        jsonModel<MemberPremiumModel>(golden, "MemberPremiumModel", R"({"premium_yn":"Y","free_payment_yn":"N",
            "free_payment_again_yn":"Y","is_adult":true,"is_volume_based":"N","is_free_unsubscribe":"Y","adult_valid":"N",
            "mem_minor":"n","premium_grade":2.0,"is_b2b":"N"})");
        jsonModel<MemberStatusModel>(golden, "MemberStatusModel",
                                     R"({"free_payment_yn":"Y","is_kovanet_mediapack_logging":"N"})");
        jsonModel<DataModel>(golden, "DataModel", R"({"session_id":"s-1"})");
        jsonModel<SessionModel>(golden, "SessionModel",
                                R"({"data":{"session_id":"s-1"},"host":"api","time":1714521600.5})");
        jsonModel<ReviewPointModel>(golden, "ReviewPointModel", R"({"review_seq":1,"content_seq":"4567","mem_seq":3,
            "content_point":4.0,"read_yn":"Y","reg_date":"2024-05-01"})");

        golden.section("bodies");
        writtenModel(golden, "MemberHistoryBody default", MemberHistoryBody());
        writtenModel(golden, "MemberHistoryBody",
                     MemberHistoryBody{QStringLiteral("pcv_viewer"), object(R"({"book_id":"1"})")});
        writtenModel(golden, "CrashBodyModel default", CrashBodyModel());
        writtenModel(golden, "CrashBodyModel",
                     CrashBodyModel{QStringLiteral("m"), QStringLiteral("-99"), QStringLiteral("1"),
                                    QStringLiteral("2"), QStringLiteral("os"), QStringLiteral("1.4.2"),
                                    QStringLiteral("e"), QStringLiteral("s")});
        writtenModel(golden, "WindowSystemInfoModel default", WindowSystemInfoModel());
        writtenModel(golden, "WindowSystemInfoModel",
                     WindowSystemInfoModel{true, QStringLiteral("14.4"), QStringLiteral("M"), QStringLiteral("u"),
                                           false, QStringLiteral("raw"), QStringLiteral("Nordhaven")});
    }

    static void serverModelsText(Golden &golden)
    {
        jsonModel<ReaderModel>(golden, "ReaderModel", R"({"name":"epub_reader_5.0.2.zip","version":"5.0.2"})");
        const QByteArray env = R"({"pspdf":{"name":"p.zip","version":"2.3.1"},"spinoff":{"name":"s.zip","version":"1"},
            "epub":{"name":"e.zip","version":"5.0.2"},"story":{"name":"st.zip","version":"3"},"webtoon":{"name":"w.zip","version":"1.1.0"}})";
        jsonModel<EnvModel>(golden, "EnvModel", env);
        golden.section("EnvModel readers");
        for (const QByteArray &input :
             {env, QByteArray(R"({"webtoon":{"name":"w"},"epub":{"version":"5"}})"), QByteArray("{}")}) {
            QByteArrayList kinds;
            for (const auto &[kind, reader] : EnvModel::fromJson(object(input)).readers())
                kinds.append(kind.toUtf8() + '=' + jsonText(reader.toJson()));
            golden.add("readers " + jsonText(object(input)), kinds.join(' '));
        }
        const QByteArray version = R"({"size":482133.0,"name":"epub.min.js","version":"0.3.93"})";
        jsonModel<VersionModel>(golden, "VersionModel", version);
        const QByteArray scripts
            = R"({"epubjs":)" + version + R"(,"comic":{"size":120044,"name":"comic.min.js","version":"1.4.0"}})";
        jsonModel<EpubJsModel>(golden, "EpubJsModel", scripts);
        jsonModel<TindralReaderVersionModel>(golden, "TindralReaderVersionModel",
                                             R"({"release":)" + env
                                                 + R"(,"stage":{},"dev":{"epub":{"name":"e","version":"5.1"}}})");
        jsonModel<TindralJsVersionModel>(golden, "TindralJsVersionModel", R"({"release":)" + scripts + R"(,"dev":{}})");
        jsonModel<PlatformEnvModel>(golden, "PlatformEnvModel", R"({"windows":"1.4.2","macos":"1.4.1"})");
        jsonModel<MinModel>(golden, "MinModel", R"({"windows":"1.3.0","macos":"1.4.0","test":"1.4.1"})");
        jsonModel<TindralDesktopVersionModel>(golden, "TindralDesktopVersionModel",
                                              R"({"versions":{"1.4.2":{"windows":"1.4.2","macos":"1.4.2"},"1.4.1":{}},
                                                 "min":{"windows":"1.3.0","macos":"1.4.0","test":"1.4.1"}})",
                                              {R"({"versions":{"1.4.2":"1.4.2"}})"});

        const QByteArray msgBook = R"({"book_seq":"1","episode_uuid":"u1","is_series":"y","file_type_code":901,
            "file_size":100.5,"is_episode":"N"})";
        jsonModel<MsgBooksModel>(golden, "MsgBooksModel", msgBook);
        const QByteArray message = R"({"id":"m1","book_seq":"200012345","episode_uuid":["u1","u2"],"books":[)" + msgBook
            + R"(],"type":"epub","ref":"r","sort":"-created_at","page":1.0,"size":30,"location":"l","url":"https:\/\/x.example",
            "series_master_seq":77,"episode_master_seq":"e77","content_seq":"4567","is_series":"Y","is_episode":true,
            "library_seq":"900","body":{"amount":9900,"goods":"월정액"}})";
        jsonModel<MessageModel>(golden, "MessageModel", message,
                                {R"({"book_seq":["1",2]})", R"({"is_series":"true"})"});
        jsonModel<WebMessageModel>(golden, "WebMessageModel", R"({"function":"openBook","parameter":)" + message + '}',
                                   {R"({"function":"logout","parameter":null})"});

        golden.section("tracking");
        const QueryModel query{QStringLiteral("viewer_pcv_epub"), QStringLiteral("n"), QStringLiteral("bookmark"),
                               QJsonValue(QStringLiteral("Y")),   QJsonValue(3),       QStringLiteral("북마크")};
        writtenModel(golden, "QueryModel default", QueryModel());
        writtenModel(golden, "QueryModel", query);
        UserActModel act;
        writtenModel(golden, "UserActModel default", act);
        act.clientDate = 1714521600123;
        act.event = QStringLiteral("click");
        act.memSeq = QStringLiteral("1234567");
        act.url = QStringLiteral("epub_reader");
        act.query = query;
        writtenModel(golden, "UserActModel", act);
        UserActMapModel map;
        writtenModel(golden, "UserActMapModel default", map);
        map.clientDate = 1714521600123;
        map.div = QString::fromLatin1(UserActMapModel::kConnectDiv);
        map.event = QStringLiteral("connect");
        map.query = object(R"({"page":"home"})");
        map.url = QStringLiteral("u");
        writtenModel(golden, "UserActMapModel", map);
        writtenModel(golden, "VanetLogModel", VanetLogModel{95});
    }

    static void viewerModelsText(Golden &golden)
    {
        const ViewerModel bundle = ViewerModel::fromJson(object(kSyncBundle));
        const QJsonObject bundleJson = object(kSyncBundle);
        const auto first = [&](const char *list) {
            return jsonText(bundleJson.value(QLatin1String(list)).toArray().at(0).toObject());
        };
        jsonModel<Bookmark>(golden, "Bookmark", first("bookmark"));
        plainRowModel(golden, "Bookmark", bundle.bookmark->at(0));
        golden.add("companion updated", companionText(bundle.bookmark->at(0).toCompanion({true, false, 5, 6})));
        golden.add("copyWith",
                   jsonText(bundle.bookmark->at(0).copyWith({QStringLiteral("7"), true, 3, 4, 5}).toJson()));

        jsonModel<Highlight>(golden, "Highlight", first("highlight"));
        rowModel(
            golden, "Highlight", bundle.highlight->at(0), [](const Highlight &h) { return h.toCompanion(); },
            [](const RowValues &r) { return Highlight::fromRow(r); },
            [](const Highlight &h) { return companionText(h.toCompanion()) + " | " + jsonText(h.toJson()); });
        golden.add(
            "companion updated",
            companionText(bundle.highlight->at(0).toCompanion({QStringLiteral("blue"), false, true, QString(), 7, 8})));
        golden.add(
            "copyWith",
            jsonText(
                bundle.highlight->at(0).copyWith({QStringLiteral("7"), QStringLiteral("c"), false, 3, 4, 5}).toJson()));

        jsonModel<History>(golden, "History", first("history"), {R"({"location":120,"location_percent":"절반"})"});
        plainRowModel(golden, "History", bundle.history->at(0));
        golden.add("withZeroLocation", jsonText(History().withZeroLocation().toJson()));

        jsonModel<ViewerModel>(golden, "ViewerModel", kSyncBundle, {R"({"bookmark":[null]})"});
        plainRowModel(golden, "ViewerModel", bundle);
        jsonModel<ViewerHistoryModel>(golden, "ViewerHistoryModel",
                                      R"({"last_sync":1714521600,"is_pdf":false,
            "is_series":true,"series_last_sync":1714000000,"history":[],"series_history":[)"
                                          + first("history") + "]}");

        jsonModel<PdfBookmark>(golden, "PdfBookmark", kPdfBookmark);
        const PdfBookmark pdfBookmark = PdfBookmark::fromJson(object(kPdfBookmark));
        plainRowModel(golden, "PdfBookmark", pdfBookmark);
        golden.add("companion updated", companionText(pdfBookmark.toCompanion({false, true, 9})));
        golden.add("copyWith", jsonText(pdfBookmark.copyWith({QStringLiteral("b"), false, 1, 2, 3}).toJson()));
        jsonModel<ViewerPdfBookmarkModel>(golden, "ViewerPdfBookmarkModel", "{\"bookmarks\":[" + kPdfBookmark + "]}");
        jsonModel<ViewerPdfSavingNoteModel>(golden, "ViewerPdfSavingNoteModel",
                                            R"({"location":)" + first("history")
                                                + R"(,"updated":1714521000,"bookmark":[]})");
        jsonModel<ViewerPdfLastPageModel>(golden, "ViewerPdfLastPageModel",
                                          R"({"book_seq":"200012345","location":"12","last_date_ms":"1714521200000"})");

        const QJsonObject next = object(kNextVolume).value(QStringLiteral("data")).toObject();
        jsonModel<NextBookModel>(golden, "NextBookModel",
                                 jsonText(next.value(QStringLiteral("before_book")).toObject()));
        jsonModel<ViewerNext>(golden, "ViewerNext", jsonText(next));
        jsonModel<ViewerNextModel>(golden, "ViewerNextModel", kNextVolume);
        golden.add("stored text", ViewerNextModel::fromJson(object(kNextVolume)).toStoredText().toUtf8());
        golden.attempt("from stored list",
                       [] { return jsonText(ViewerNextModel::fromStoredText(QStringLiteral("[1]")).toJson()); });
        jsonModel<ViewerTransactionDataModel>(golden, "ViewerTransactionDataModel", R"({"status":true})");
        jsonModel<ViewerTransactionModel>(golden, "ViewerTransactionModel", R"({"data":{"status":false}})");

        golden.section("ViewerSettingModel");
        const ViewerSettingModel setting = richSetting();
        writtenModel(golden, "default", ViewerSettingModel());
        writtenModel(golden, "rich", setting);
        golden.add("companion hide taskbar false", companionText(setting.toCompanion(false)));
        ViewerSettingModel withoutNext = setting;
        withoutNext.nextSeries = ViewerNextModel();
        golden.add("companion next series without data", companionText(withoutNext.toCompanion()));
        rowModel(
            golden, "ViewerSettingModel", setting, [](const ViewerSettingModel &s) { return s.toCompanion(); },
            [](const RowValues &r) { return ViewerSettingModel::fromRow(r); }, rowState<ViewerSettingModel>, {},
            {"next_series"});

        golden.section("TTSPlayerModel");
        const TTSPlayerModel player = TTSPlayerModel::defaults().copyWith({true, false, TTSSpeaker::sarah, 1.5});
        writtenModel(golden, "defaults", TTSPlayerModel::defaults());
        writtenModel(golden, "default", TTSPlayerModel());
        writtenModel(golden, "changed", player);
        rowModel(
            golden, "TTSPlayerModel", player,
            [](const TTSPlayerModel &p) { return p.toCompanion(QStringLiteral("1234567")); },
            [](const RowValues &r) { return TTSPlayerModel::fromRow(r); },
            [](const TTSPlayerModel &p) {
                return companionText(p.toCompanion(QStringLiteral("9"))) + " | " + jsonText(p.toJson());
            });

        jsonModel<BookTTSItemModel>(golden, "BookTTSItemModel",
                                    R"({"text":"종이배를 접는 다락방이 있다.","cfi":"epubcfi[/6/4!/4/2]"})", {}, {},
                                    object(R"({"text":"t","cfi":"c"})"));
        jsonModel<Debug>(golden, "Debug", R"({"test_device_id":"t1","test_url":"https:\/\/t.example"})");
        jsonModel<ViewerDownloadModel>(
            golden, "ViewerDownloadModel", R"({"file_id":"f1","packaging_id":"p1","file_type_code":290,
            "download_url":"a.zip","resource_url":"b.zip","unzip_root_url":"root","expire":1714521600.9,
            "d_debug":{"test_device_id":"t1","test_url":"u"}})",
            {R"({"resource_url":"pkg.zip"})", R"({"download_url":null,"resource_url":"pkg.zip"})",
             R"({"download_url":null,"resource_url":7})"});
        jsonModel<ViewerLogModel>(golden, "ViewerLogModel",
                                  R"({"view_percent":12.7,"client_datetime":"1714521600","location":"p3",
            "transaction_id":"tx-1","duration_time":60})");
        golden.section("ViewerPCLogModel");
        ViewerPCLogModel pcLog;
        writtenModel(golden, "default", pcLog);
        pcLog = ViewerPCLogModel{1234567,
                                 0,
                                 10,
                                 1,
                                 900,
                                 QStringLiteral("2024-05-01 09:00:00"),
                                 QStringLiteral("200012345"),
                                 QStringLiteral("open"),
                                 QStringLiteral("X"),
                                 QStringLiteral("m"),
                                 QStringLiteral("p1")};
        writtenModel(golden, "open", pcLog);
        writtenModel(golden, "close",
                     pcLog.copyWith(QStringLiteral("readingbooklog"), QStringLiteral("close"),
                                    QStringLiteral("2024-05-01 10:00:00"), 1800, QStringLiteral("2")));
        jsonModel<ViewerReadingBookLogModel>(golden, "ViewerReadingBookLogModel",
                                             R"({"final_seq":88,"book_seq":"200012345",
            "book_type":1,"view_time":60,"view_percent":10,"read_at":"2024-05-01","mode":"open","os_div":"F"})");
    }

    static void envelopesText(Golden &golden)
    {
        jsonModel<BaseMessageModel>(golden, "BaseMessageModel",
                                    R"({"code":"c","result_code":"00","message":"m","books":["1","2"]})");
        jsonModel<Errors>(golden, "Errors", R"({"code":700,"message":"expired"})");
    }
private Q_SLOTS:
    void bookModels() { verify(QStringLiteral("book.txt"), bookModelsText); }
    void episodeModels() { verify(QStringLiteral("episode.txt"), episodeModelsText); }
    void memberModels() { verify(QStringLiteral("member.txt"), memberModelsText); }
    void serverModels() { verify(QStringLiteral("server.txt"), serverModelsText); }
    void viewerModels() { verify(QStringLiteral("viewer.txt"), viewerModelsText); }
    void envelopes() { verify(QStringLiteral("base.txt"), envelopesText); }
};

QTEST_GUILESS_MAIN(TestModelGolden)
#include "tst_model_golden.moc"
