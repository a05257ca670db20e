// The book lists: every book with its badge (getBooks), and for the shelf also its stored-episode
// count (getShelfBooks), each in one statement.
//
// They list thousands of books on the UI thread, so the rows are read straight from the statement
// by position: no per-row maps keyed by column name and no query per book. The column lists below
// are the select list, in order. Each value is converted as RowValues converts it for the models'
// row forms (texts, numbers, 0/1 flags, the file type by index, date-times as epoch seconds), so a
// book listed here equals the one getBook reads by name.

#include "storage/state/database_state_notifier.h"

#include "service/json/json_fields.h"
#include "service/models/base/row_values.h"
#include "service/models/book/file_type_code.h"

#include <QStringList>

#include <span>
#include <variant>

namespace tindral::storage {

namespace {

template<class M>
using ColumnMember
    = std::variant<std::optional<QString> M::*, std::optional<qint64> M::*, std::optional<bool> M::*,
                   std::optional<double> M::*, std::optional<FileTypeCode> M::*, std::optional<QDateTime> M::*>;

template<class M>
struct Column
{
    const char *name;
    ColumnMember<M> member;
};

using Base = DownloadBookModel;

// Every column of the book table that its row form reads.
const Column<BookModel> kBookColumns[] = {
    {"book_id", static_cast<std::optional<QString> BookModel::*>(&Base::bookId)},
    {"book_seq", &BookModel::bookSeq},
    {"content_seq", &BookModel::contentSeq},
    {"content_code", &BookModel::contentCode},
    {"content_name", &BookModel::contentName},
    {"content_thumb_url", &BookModel::contentThumbUrl},
    {"author", &BookModel::author},
    {"publisher", &BookModel::publisher},
    {"published_at", &BookModel::publishedAt},
    {"category_seq", &BookModel::categorySeq},
    {"category_seq2", &BookModel::categorySeq2},
    {"file_size", static_cast<std::optional<qint64> BookModel::*>(&Base::fileSize)},
    {"file_type_code", static_cast<std::optional<FileTypeCode> BookModel::*>(&Base::fileTypeCode)},
    {"reader_name", &BookModel::readerName},
    {"reader_thumb_url", &BookModel::readerThumbUrl},
    {"reader_job", &BookModel::readerJob},
    {"user_audiobook_owner", &BookModel::userAudiobookOwner},
    {"is_user_audiobook", &BookModel::isUserAudiobook},
    {"is_user_audiobook_published", &BookModel::isUserAudiobookPublished},
    {"audiobook_style", &BookModel::audiobookStyle},
    {"service_open_date", &BookModel::serviceOpenDate},
    {"service_open_d_day", &BookModel::serviceOpenDDay},
    {"service_close_date", &BookModel::serviceCloseDate},
    {"series_master_seq", &BookModel::seriesMasterSeq},
    {"series_type", static_cast<std::optional<qint64> BookModel::*>(&Base::seriesType)},
    {"series_count", &BookModel::seriesCount},
    {"page_direction", &BookModel::pageDirection},
    {"is_series", &BookModel::isSeries},
    {"series_name", &BookModel::seriesName},
    {"created_at", &BookModel::createdAt},
    {"read_at", &BookModel::readAt},
    {"reg_mem_seq", &BookModel::regMemSeq},
    {"expire_at", &BookModel::expireAt},
    {"expire_d_day", &BookModel::expireDDay},
    {"tts_yn", &BookModel::ttsYn},
    {"is_adult", &BookModel::isAdult},
    {"can_rent", &BookModel::canRent},
    {"load_percentage", static_cast<std::optional<double> BookModel::*>(&Base::loadPercentage)},
    {"read_percent", &BookModel::readPercent},
    {"last_opened", &BookModel::lastOpened},
    {"downloaded_at", static_cast<std::optional<QDateTime> BookModel::*>(&Base::downloadedAt)},
    {"is_audio", &BookModel::isAudio},
    {"cover_image_url", &BookModel::coverImageUrl},
    {"audio_code", &BookModel::audioCode},
    {"is_favorite", &BookModel::isFavorite},
};

const Column<BookBadgeModel> kBadgeColumns[] = {
    {"book_id", &BookBadgeModel::bookId},
    {"book_seq", &BookBadgeModel::bookSeq},
    {"is_adult", &BookBadgeModel::isAdult},
    {"is_audiobook", &BookBadgeModel::isAudiobook},
    {"is_private_audiobook", &BookBadgeModel::isPrivateAudiobook},
    {"is_reader_display", &BookBadgeModel::isReaderDisplay},
    {"is_chatbook", &BookBadgeModel::isChatbook},
    {"is_docent", &BookBadgeModel::isDocent},
    {"is_series", &BookBadgeModel::isSeries},
    {"series_count", &BookBadgeModel::seriesCount},
    {"series_name", &BookBadgeModel::seriesName},
    {"is_free", &BookBadgeModel::isFree},
    {"is_comic", &BookBadgeModel::isComic},
    {"is_pdf", &BookBadgeModel::isPdf},
    {"is_preparing", &BookBadgeModel::isPreparing},
    {"audio_category_icon_value", &BookBadgeModel::audioCategoryIconValue},
    {"audio_leader_icon_value", &BookBadgeModel::audioLeaderIconValue},
    {"user_reading_book_volume", &BookBadgeModel::userReadingBookVolume},
    {"is_exclusive", &BookBadgeModel::isExclusive},
};

constexpr int kBookColumnCount = int(std::size(kBookColumns));
constexpr int kBadgeColumnCount = int(std::size(kBadgeColumns));
constexpr int kBadgeKeyColumn = kBookColumnCount; // the badge's book_id: NULL when no badge row joined
constexpr int kEpisodeCountColumn = kBookColumnCount + kBadgeColumnCount;

template<class M>
QStringList selectList(std::span<const Column<M>> columns, const QString &table)
{
    QStringList list;
    for (const Column<M> &column : columns)
        list.append(QStringLiteral("\"%1\".\"%2\"").arg(table, QLatin1String(column.name)));
    return list;
}

// Every book with its badge columns beside it, then `extraColumns`. The left join keeps books
// whose badge row is missing.
QString booksWithBadgesSql(const QStringList &extraColumns)
{
    QStringList columns = selectList<BookModel>(kBookColumns, QStringLiteral("book"));
    columns += selectList<BookBadgeModel>(kBadgeColumns, QStringLiteral("book_badge"));
    columns += extraColumns;
    return QStringLiteral("SELECT %1 FROM \"book\" LEFT JOIN \"book_badge\" "
                          "ON \"book\".\"book_id\" = \"book_badge\".\"book_id\";")
        .arg(columns.join(QStringLiteral(", ")));
}

// One value of the current row, converted as RowValues converts a value it holds by name.
class PositionalValue final
{
public:
    PositionalValue(const sqlite::Statement &row, int column, const char *name)
        : m_value(row.value(column))
        , m_name(name)
    {
    }

    [[nodiscard]] std::optional<QString> text() const
    {
        if (const auto *number = std::get_if<qint64>(&m_value))
            return QString::number(*number);
        if (const auto *real = std::get_if<double>(&m_value))
            return json::formatDecimal(*real);
        if (const auto *text = std::get_if<QString>(&m_value))
            return *text;
        return std::nullopt;
    }

    [[nodiscard]] std::optional<qint64> integer() const
    {
        if (const auto *number = std::get_if<qint64>(&m_value))
            return *number;
        if (const auto *real = std::get_if<double>(&m_value))
            return qint64(*real);
        if (const auto *text = std::get_if<QString>(&m_value)) {
            bool ok = false;
            const qint64 number = text->toLongLong(&ok);
            if (!ok)
                throw notANumber();
            return number;
        }
        return std::nullopt;
    }

    [[nodiscard]] std::optional<double> real() const
    {
        if (const auto *number = std::get_if<qint64>(&m_value))
            return double(*number);
        if (const auto *real = std::get_if<double>(&m_value))
            return *real;
        if (const auto *text = std::get_if<QString>(&m_value)) {
            bool ok = false;
            const double number = text->toDouble(&ok);
            if (!ok)
                throw notANumber();
            return number;
        }
        return std::nullopt;
    }

    [[nodiscard]] std::optional<bool> flag() const
    {
        const std::optional<double> number = real();
        return number ? std::optional<bool>(*number != 0) : std::nullopt;
    }

    [[nodiscard]] std::optional<QDateTime> dateTime() const
    {
        const std::optional<qint64> seconds = integer();
        if (!seconds)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(*seconds, Qt::LocalTime);
    }

    [[nodiscard]] std::optional<FileTypeCode> fileType() const
    {
        const std::optional<qint64> index = integer();
        if (!index)
            return std::nullopt;
        std::optional<FileTypeCode> type;
        if (*index >= 0 && *index < kFileTypeCodeCount)
            type = fileTypeCodeFromIndex(int(*index));
        if (!type)
            throw RowError(QStringLiteral("file type index %1 in column %2 is out of range")
                               .arg(*index)
                               .arg(QLatin1String(m_name)));
        return type;
    }

private:
    [[nodiscard]] RowError notANumber() const
    {
        return RowError(QStringLiteral("column %1 holds text where a number is expected").arg(QLatin1String(m_name)));
    }

    sqlite::Value m_value;
    const char *m_name;
};

template<class M>
void readColumns(M &model, const sqlite::Statement &row, std::span<const Column<M>> columns, int first)
{
    for (int i = 0; i < int(columns.size()); ++i) {
        const PositionalValue value(row, first + i, columns[i].name);
        std::visit(
            [&](auto member) {
                auto &field = model.*member;
                using T = typename std::decay_t<decltype(field)>::value_type;
                if constexpr (std::is_same_v<T, QString>)
                    field = value.text();
                else if constexpr (std::is_same_v<T, qint64>)
                    field = value.integer();
                else if constexpr (std::is_same_v<T, bool>)
                    field = value.flag();
                else if constexpr (std::is_same_v<T, double>)
                    field = value.real();
                else if constexpr (std::is_same_v<T, FileTypeCode>)
                    field = value.fileType();
                else
                    field = value.dateTime();
            },
            columns[i].member);
    }
}

// The current row's book, with its badge when a badge row joined.
void readBook(BookModel &book, const sqlite::Statement &row)
{
    readColumns<BookModel>(book, row, kBookColumns, 0);
    if (!book.bookId)
        throw RowError(QStringLiteral("column book_id is NULL but required"));
    if (!row.isNull(kBadgeKeyColumn)) {
        BookBadgeModel badge;
        readColumns<BookBadgeModel>(badge, row, kBadgeColumns, kBookColumnCount);
        book.badge = std::move(badge);
    }
}

// Steps the statement to its end, handing over each row; leaves it reset, also on failure.
template<class Read>
void readRows(sqlite::Statement &statement, Read read)
{
    try {
        while (statement.step())
            read(statement);
    } catch (...) {
        statement.reset();
        throw;
    }
    statement.reset();
}

} // namespace

qsizetype DatabaseStateNotifier::listedBooks()
{
    // The join lists each book once (the badge's key is the book id). A list grown row by row
    // copies every book it holds at each growth, which cost more than the reading.
    return qsizetype(sql::count(db(), AppDatabase::book(), {}));
}

const QString &DatabaseStateNotifier::shelfBooksSql()
{
    // Counted through the episode(book_id) index: one index range per book.
    static const QString sql = booksWithBadgesSql(
        {QStringLiteral("(SELECT COUNT(*) FROM \"episode\" WHERE \"episode\".\"book_id\" = \"book\".\"book_id\")")});
    return sql;
}

QList<BookModel> DatabaseStateNotifier::getBooks()
{
    static const QString sql = booksWithBadgesSql({});
    QList<BookModel> books;
    books.reserve(listedBooks());
    readRows(db().cached(sql), [&](const sqlite::Statement &row) { readBook(books.emplace_back(std::nullopt), row); });
    return books;
}

void DatabaseStateNotifier::ensureShelfIndex()
{
    db().exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"episode_book_id\" ON \"episode\" (\"book_id\");"));
}

QList<ShelfBookRow> DatabaseStateNotifier::getShelfBooks()
{
    // The table reset drops the index with the episode table; when it exists this costs a lookup.
    ensureShelfIndex();
    QList<ShelfBookRow> rows;
    rows.reserve(listedBooks());
    readRows(db().cached(shelfBooksSql()), [&](const sqlite::Statement &row) {
        ShelfBookRow &shelfRow = rows.emplace_back();
        readBook(shelfRow.book, row);
        shelfRow.episodeCount = int(row.int64(kEpisodeCountColumn));
    });
    return rows;
}

} // namespace tindral::storage
