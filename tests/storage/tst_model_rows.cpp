// The row forms of the service models against the real tables: every companion a model builds is
// accepted by its table, and the row it leaves reads back into the same model.

#include "service/models/book/book_model.h"
#include "service/models/episode/episode_annotation_models.h"
#include "service/models/episode/episode_model.h"
#include "service/models/member/member_models.h"
#include "service/models/viewer/pdf_viewer_models.h"
#include "service/models/viewer/tts_models.h"
#include "service/models/viewer/viewer_annotation_models.h"
#include "service/models/viewer/viewer_setting_model.h"
#include "storage/app_database.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QTest>

using namespace tindral;
using namespace tindral::storage;

// QtTest stores data columns by metatype, which is how a Companion gets from the _data slot to
// QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tindral::Companion)

namespace {

// Text that does not parse gives an empty object without an error, so a typo in a literal below
// shows up as a model with missing fields, not as a parse failure.
QJsonObject object(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }

// Names just the columns the companion holds and leaves the others to the table's defaults.
// Entries a and b give INSERT INTO "t" ("a","b") VALUES (?,?). An unknown column, or a value that
// breaks a constraint, is refused by SQLite, which is the first half of what the round trip
// checks.
void insert(sqlite::Connection &db, const QString &table, const Companion &row)
{
    QStringList columns;
    QStringList marks;
    for (const auto &[column, value] : row.entries()) {
        columns.append(QLatin1Char('"') + column + QLatin1Char('"'));
        marks.append(QStringLiteral("?"));
    }
    auto statement = db.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                    .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    // SQLite counts parameters from 1. This second walk over entries() has to give the same order
    // as the first, since the position alone ties a value to its column.
    int index = 1;
    for (const auto &[column, value] : row.entries())
        statement->bind(index++, value);
    statement->run();
}

// Expects exactly one row. With none or several, qFatal ends the whole test program, so the table
// must have been empty before the insert under test.
RowValues selectOnly(sqlite::Connection &db, const QString &table)
{
    auto statement = db.prepare(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    if (!statement->step())
        qFatal("no row in %s", qPrintable(table));
    // The values are collected before the next step(), which moves the statement off this row.
    QHash<QString, ColumnValue> values;
    for (int column = 0; column < statement->columnCount(); ++column)
        values.insert(statement->columnName(column), statement->value(column));
    if (statement->step())
        qFatal("more than one row in %s", qPrintable(table));
    return RowValues(values);
}

// The companion of the model read back from `row`.
Companion readBack(const QString &table, const RowValues &row)
{
    // A table used in the data rows needs its branch in this chain. The companions are built
    // without update arguments, so they carry what the row held and nothing set afterwards.
    if (table == QLatin1String("book"))
        return BookModel::fromRow(row).toCompanion();
    if (table == QLatin1String("book_badge"))
        return BookBadgeModel::fromRow(row).toCompanion();
    if (table == QLatin1String("episode"))
        return EpisodeModel::fromRow(row).toCompanion();
    if (table == QLatin1String("bookmark_drift"))
        return Bookmark::fromRow(row).toCompanion();
    if (table == QLatin1String("highlight_drift"))
        return Highlight::fromRow(row).toCompanion();
    if (table == QLatin1String("history_drift"))
        return History::fromRow(row).toCompanion();
    if (table == QLatin1String("pdf_bookmark_drift"))
        return PdfBookmark::fromRow(row).toCompanion();
    if (table == QLatin1String("viewer_drift"))
        return ViewerModel::fromRow(row).toCompanion();
    if (table == QLatin1String("episode_bookmark_drift"))
        return EpisodeBookmarkModel::fromRow(row).toCompanion();
    if (table == QLatin1String("episode_highlight_model_drift"))
        return EpisodeHighlightModel::fromRow(row).toCompanion();
    if (table == QLatin1String("episode_history_drift"))
        return EpisodeHistoryModel::fromRow(row).toCompanion();
    if (table == QLatin1String("viewer_setting"))
        return ViewerSettingModel::fromRow(row).toCompanion();
    // The member number is not taken from the model: toCompanion() needs it as an argument, so it
    // is read from the row separately.
    if (table == QLatin1String("t_t_s_player"))
        return TTSPlayerModel::fromRow(row).toCompanion(row.requiredText(QStringLiteral("member_seq")));
    // Reached when a data row names a table without a branch above; it stops the program instead
    // of returning an empty companion.
    qFatal("no model for %s", qPrintable(table));
}

} // namespace

// QtTest calls init() before and cleanup() after each data row, so a row works on a new database
// file, while the folder is shared by the whole run.
class TestModelRows : public QObject
{
    Q_OBJECT

private:
    // Declared before m_database and therefore destroyed after it, so the folder outlives a
    // database that is still open.
    test::TempAppDir m_dir;
    std::unique_ptr<AppDatabase> m_database;

private Q_SLOTS:
    void init()
    {
        // The old file has to go before AppDatabase is built. A row left by the previous test
        // would make selectOnly() find two rows and abort.
        sqlite::removeDatabaseFiles(m_dir.filePath(QStringLiteral("db.sqlite")));
        m_database = std::make_unique<AppDatabase>();
    }
    // Destroys the database here and not in the next init(), so that its file is no longer in use
    // when init() deletes it.
    void cleanup() { m_database.reset(); }

    void companionsRoundTrip_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Companion>("row");

        // The literal mixes value types on purpose of coverage: read_percent is a string and
        // content_seq a number, is_audiobook is a boolean and is_exclusive a letter.
        BookModel book = BookModel::fromJson(
            object(R"({"book_id":"200012345","content_seq":4567,"content_name":"모래시계 수선집의 겨울",
            "file_type_code":901,"is_series":true,"series_type":0,"read_percent":"37","tts_yn":"Y","page_direction":"L",
            "badge":{"is_audiobook":true,"is_exclusive":"N","series_count":2}})"));
        // The JSON holds no load percentage, so it is set by hand. This line and the next must
        // come before toCompanion(), which builds the row from the model as it is then.
        book.loadPercentage = 1.0;
        book.updateIsAudio();
        QTest::newRow("book") << "book" << book.toCompanion();
        // The badge goes into a table of its own and gets its own row. The dereference relies on
        // the "badge" object in the JSON above.
        QTest::newRow("book badge") << "book_badge" << book.badge->toCompanion();
        QTest::newRow("episode") << "episode"
                                 << EpisodeModel::fromJson(object(R"({"episode_uuid":"u12","book":{"book_id":"300100"},
                                        "sort_number":12,"title":"열한 번째 등불지기","file_size":"1048576","read_percent":40})"))
                                        .toCompanion();

        // The raw string needs the json delimiter because the locations contain a closing
        // parenthesis followed by a quote, which would end a plain R"( literal early.
        const ViewerModel bundle = ViewerModel::fromJson(object(R"json({"book_id":"200012345","sync_time":1714521600,
            "bookmark":[{"location":"epubcfi(/6/14)","chapter":"12","preview":"안개 낀 부두에서","delete_yn":"N","updated_at":1714521000,
                         "book_id":"200012345","mem_seq":1234567,"sync_time":1714521600,"is_pushed":true}],
            "highlight":[{"cfi":"epubcfi(/6/14,/1:0,/1:30)","location":"epubcfi(/6/14)","text":"종이배를 접는","memo":"m","color":"yellow",
                          "delete_yn":"Y","updated_at":1714521100,"book_id":"200012345","mem_seq":1234567,"is_pushed":false}],
            "history":[{"mem_seq":1234567,"book_id":"200012345","location":"epubcfi(/6/20)","location_percent":"45.5%",
                        "updated_at":1714521200,"sync_time":1714521200123,"last_date_ms":1714521200000,"last_date":"2024-05-01"}]})json"));
        // The JSON says is_pushed is true while the argument says false, so the row is built from
        // an update that goes against the parsed value.
        QTest::newRow("bookmark") << "bookmark_drift" << bundle.bookmark->at(0).toCompanion({.isPushedUpdated = false});
        // cfi and location hold different texts here, so reading one into the other would fail the
        // comparison.
        QTest::newRow("highlight keeps cfi") << "highlight_drift" << bundle.highlight->at(0).toCompanion();
        // last_date_ms and sync_time are millisecond values such as 1714521200123, too large for
        // 32 bits, so the table and the model both have to carry them as 64-bit numbers. The
        // percentage comes with a percent sign here and without one in the episode position row.
        QTest::newRow("position") << "history_drift" << bundle.history->at(0).toCompanion();
        QTest::newRow("sync marker") << "viewer_drift" << bundle.toCompanion();
        // An argumentless copyWith() sits in between, so the row comes from a copy and not from
        // the parsed object.
        QTest::newRow("pdf bookmark") << "pdf_bookmark_drift"
                                      << PdfBookmark::fromJson(
                                             object(R"({"bookmark_seq":31,"book_seq":"200012345","chapterindex":3,
                                             "positionbook":"0.45","delete_yn":"N","updated":1714521000})"))
                                             .copyWith()
                                             .toCompanion();
        QTest::newRow("episode bookmark")
            << "episode_bookmark_drift"
            << EpisodeBookmarkModel::fromJson(object(R"({"episode_uuid":"u12","location":"l1",
                                                 "sync_time":"2024-03-01 09:30:00","delete_yn":"N"})"))
                   .toCompanion({.isPushedUpdated = true});
        // The parsed colour is pink and the update argument is blue, so the two sources differ.
        // The memo is an empty string, not an absent one.
        QTest::newRow("episode highlight")
            << "episode_highlight_model_drift"
            << EpisodeHighlightModel::fromJson(object(R"({"episode_uuid":"u12","location":"l2",
                                                  "memo":"","color":"pink","updated_at":1709253000})"))
                   .toCompanion({.colorUpdated = QStringLiteral("blue")});
        QTest::newRow("episode position")
            << "episode_history_drift"
            << EpisodeHistoryModel::fromJson(object(R"({"episode_uuid":"u12","location":"l3",
                                                 "location_percent":"12.5","delete_yn":false})"))
                   .toCompanion();

        ViewerSettingModel setting;
        setting.bookId = QStringLiteral("200012345");
        // A null string, set explicitly, so the row covers a setting that has a book but no
        // episode.
        setting.episodeUuid = QString();
        setting.viewSetting = QStringLiteral("{}");
        setting.hideTaskbar = true;
        setting.viewPercent = viewPercentText(37.5);
        setting.nextSeries = ViewerNextModel::fromJson(object(R"({"data":{"file_type_code":288,"series_order":2,
            "after_book":{"book_seq":"200012346","book_id":"200012346","order_num":3}}})"));
        setting.localPort = 48123;
        setting.isComic = false;
        // The row is built with toCompanion(false), while readBack() calls toCompanion() without
        // an argument. The comparison holds only if both give the same companion for this model.
        QTest::newRow("viewer setting") << "viewer_setting" << setting.toCompanion(false);
        QTest::newRow("speech settings") << "t_t_s_player"
                                         << TTSPlayerModel::defaults()
                                                .copyWith({.speaker = TTSSpeaker::sarah})
                                                .toCompanion(QStringLiteral("1234567"));
    }
    // The companion passes through the column types of the real table and through fromRow() before
    // it is compared with the original. A value that SQLite's type affinity converts on storing
    // must therefore still read back as the same entry.
    void companionsRoundTrip()
    {
        QFETCH(QString, table);
        QFETCH(Companion, row);
        sqlite::Connection &db = m_database->connection();
        insert(db, table, row);
        QCOMPARE(readBack(table, selectOnly(db, table)), row);
    }

    void storedRowsReadIntoModels()
    {
        sqlite::Connection &db = m_database->connection();
        db.exec(QStringLiteral("INSERT INTO member_info (member_seq, library_seq) VALUES (1234567, 900)"));
        // Compares the exact text, so the order of the keys and the numbers without quotes count
        // too.
        QCOMPARE(MemberInfoModel::fromRow(selectOnly(db, QStringLiteral("member_info"))).toJson().toText(),
                 QByteArray(R"({"member_seq":1234567,"library_seq":900})"));

        // A joined select names its columns after the table.
        insert(db, QStringLiteral("book"), BookModel(QStringLiteral("7")).toCompanion());
        // SQLite does not put the table name into result column names by itself, so the aliases
        // add it. The select leaves out the remaining columns, which fromRow() has to accept.
        auto joined
            = db.prepare(QStringLiteral("SELECT book.book_id AS \"book.book_id\", book.is_audio AS \"book.is_audio\", "
                                        "book.load_percentage AS \"book.load_percentage\" FROM book"));
        QVERIFY(joined->step());
        QHash<QString, ColumnValue> values;
        for (int column = 0; column < joined->columnCount(); ++column)
            values.insert(joined->columnName(column), joined->value(column));
        // With the prefix "book", a request for book_id is answered by the entry "book.book_id".
        const BookModel book = BookModel::fromRow(RowValues(values, QStringLiteral("book")));
        QCOMPARE(book.bookId, QStringLiteral("7"));
        // This and the next value were never set on the model, so they show what a book built from
        // an id alone stores and reads back.
        QCOMPARE(book.isAudio, false);
        QCOMPARE(book.loadPercentage, 0.0);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestModelRows)
#include "tst_model_rows.moc"
