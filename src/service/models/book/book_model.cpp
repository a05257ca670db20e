/*
 * Moves a book between the service's JSON, its database row and memory. One field table ties keys
 * and columns to members; a separate list gives the row its column order, and key filters cut out
 * the last-read form. A plain book's JSON is normalised before it is read, while the last-read
 * form is read as it comes. Identity rests on bookId alone, in equality, isSameItem and hashing,
 * so the id must not change while a book is in a hash container.
 */
#include "service/models/book/book_model.h"

#include "service/models/base/field_table.h"
#include "service/models/episode/episode_model.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace tindral {

BookModel::BookModel()
{
    // These members belong to the base class, so they are assigned here and not in an initialiser
    // list. The queue state has no entry in kBookFields, so a book read from JSON or from a row
    // keeps waiting; the progress is replaced only by a row.
    loadPercentage = 0.0;
    state = BookDownloadState::waiting;
}

BookModel::BookModel(std::optional<QString> id)
    : BookModel()
{
    bookId = std::move(id);
}

namespace {

using namespace fields;

// In the writer's key order. The queue state and cancel token have neither form; the cover, the
// favourite flag, the open and download times and the audio code are read from the book table but
// never written to it.
constexpr Field<BookModel> kBookFields[] = {
    {u"episode_uuid", &BookModel::episodeUuid},
    {u"file_size", &BookModel::fileSize, stored},
    {u"file_type_code", &BookModel::fileTypeCode, stored},
    {u"series_type", &BookModel::seriesType, stored},
    {u"is_episode", &BookModel::isEpisode},
    {u"book_id", &BookModel::bookId, stored},
    {u"book_seq", &BookModel::bookSeq, stored},
    {u"content_seq", &BookModel::contentSeq, stored},
    {u"content_code", &BookModel::contentCode, stored},
    {u"content_name", &BookModel::contentName, stored},
    {u"content_thumb_url", &BookModel::contentThumbUrl, stored},
    {u"badge", nested<&BookModel::badge>()},
    {u"author", &BookModel::author, stored},
    {u"publisher", &BookModel::publisher, stored},
    {u"published_at", &BookModel::publishedAt, stored},
    {u"category_seq", &BookModel::categorySeq, stored},
    {u"category_seq2", &BookModel::categorySeq2, stored},
    {u"reader_name", &BookModel::readerName, stored},
    {u"reader_thumb_url", &BookModel::readerThumbUrl, stored},
    {u"reader_job", &BookModel::readerJob, stored},
    {u"user_audiobook_owner", &BookModel::userAudiobookOwner, stored},
    {u"is_user_audiobook", &BookModel::isUserAudiobook, stored},
    {u"is_user_audiobook_published", &BookModel::isUserAudiobookPublished, stored},
    {u"audiobook_style", &BookModel::audiobookStyle, stored},
    {u"service_open_date", &BookModel::serviceOpenDate, stored},
    {u"service_open_d_day", &BookModel::serviceOpenDDay, stored},
    {u"service_close_date", &BookModel::serviceCloseDate, stored},
    {u"series_master_seq", &BookModel::seriesMasterSeq, stored},
    {u"series_count", &BookModel::seriesCount, stored},
    {u"page_direction", &BookModel::pageDirection, stored},
    {u"is_series", &BookModel::isSeries, stored},
    {u"series_name", &BookModel::seriesName, stored},
    {u"series", nested<&BookModel::series>()},
    {u"created_at", &BookModel::createdAt, stored},
    {u"read_at", &BookModel::readAt, stored},
    {u"reg_mem_seq", &BookModel::regMemSeq, stored},
    {u"expire_at", &BookModel::expireAt, stored},
    {u"tts_yn", &BookModel::ttsYn, stored},
    {u"expire_d_day", &BookModel::expireDDay, stored},
    {u"can_rent", &BookModel::canRent, stored},
    {u"is_adult", &BookModel::isAdult, stored},
    {u"books", nested<&BookModel::books>()},
    {u"download_result", nested<&BookModel::downloadResult>()},
    {u"cover_image_url", &BookModel::coverImageUrl, loaded},
    {u"is_favorite", &BookModel::isFavorite, loaded},
    {u"read_percent", &BookModel::readPercent, stored},
    {noKey, &BookModel::loadPercentage, stored, u"load_percentage"},
    {noKey, &BookModel::isAudio, stored, u"is_audio"},
    {noKey, &BookModel::lastOpened, loaded, u"last_opened"},
    {noKey, &BookModel::downloadedAt, loaded, u"downloaded_at"},
    {noKey, &BookModel::audioCode, loaded, u"audio_code"},
};

// The book table's column order differs from the writer's key order.
constexpr auto kBookColumnOrder = columnOrder(kBookFields,
                                              {
                                                  u"book_id",
                                                  u"book_seq",
                                                  u"content_seq",
                                                  u"content_code",
                                                  u"content_name",
                                                  u"content_thumb_url",
                                                  u"author",
                                                  u"publisher",
                                                  u"published_at",
                                                  u"category_seq",
                                                  u"category_seq2",
                                                  u"file_size",
                                                  u"file_type_code",
                                                  u"reader_name",
                                                  u"reader_thumb_url",
                                                  u"reader_job",
                                                  u"user_audiobook_owner",
                                                  u"is_user_audiobook",
                                                  u"is_user_audiobook_published",
                                                  u"audiobook_style",
                                                  u"service_open_date",
                                                  u"service_open_d_day",
                                                  u"service_close_date",
                                                  u"series_master_seq",
                                                  u"series_type",
                                                  u"series_count",
                                                  u"page_direction",
                                                  u"is_series",
                                                  u"series_name",
                                                  u"created_at",
                                                  u"read_at",
                                                  u"reg_mem_seq",
                                                  u"expire_at",
                                                  u"expire_d_day",
                                                  u"tts_yn",
                                                  u"is_adult",
                                                  u"can_rent",
                                                  u"load_percentage",
                                                  u"read_percent",
                                                  u"is_audio",
                                              });

// The last-read form has every key of the book but those of book lists.
bool isCoreKey(QStringView key)
{
    // This is an exclusion list: a key newly added to kBookFields joins the last-read form unless
    // it is named here too.
    for (const QStringView bookOnly : {u"book_seq", u"page_direction", u"tts_yn", u"books", u"download_result"}) {
        if (key == bookOnly)
            return false;
    }
    return true;
}

// The last-read reader also skips the cover, which its writer still puts.
bool isCoreReadKey(QStringView key) { return isCoreKey(key) && key != u"cover_image_url"; }

// The service is loose about a few keys of a book; bring them into the form the reader expects.
QJsonObject normaliseBook(QJsonObject json)
{
    // The id is fetched once and used again for the badge below. A missing id becomes null,
    // because inserting an undefined value would remove book_seq instead of setting it.
    const QJsonValue id = json.value(u"book_id"_s);
    json.insert(u"book_seq"_s, id.isUndefined() ? QJsonValue() : id);

    // The member holds text, so a whole number such as 1204 becomes "1204". Other values stay as
    // they are for the reader to judge.
    const QJsonValue contentSeq = json.value(u"content_seq"_s);
    if (json::isIntegerNumber(contentSeq))
        json.insert(u"content_seq"_s, QString::number(contentSeq.toInteger()));

    // The progress may arrive in a form other than a number. If no whole number can be drawn from
    // it, null takes its place, so the book is read without a progress value.
    const QJsonValue readPercent = json.value(u"read_percent"_s);
    if (!json::isNone(readPercent)) {
        const std::optional<qint64> whole = json::wholeNumberFromText(readPercent);
        json.insert(u"read_percent"_s, whole ? QJsonValue(*whole) : QJsonValue());
    }

    // The badge takes its id from the book around it, whatever the badge itself carried, so that
    // its row is kept under the same book id. A badge that is not an object is left alone.
    const QJsonValue badge = json.value(u"badge"_s);
    if (badge.isObject()) {
        QJsonObject badgeObject = badge.toObject();
        badgeObject.insert(u"book_id"_s, id.isUndefined() ? QJsonValue() : id);
        // toObject() returned a copy, so the changed badge has to be put back.
        json.insert(u"badge"_s, badgeObject);
    }

    // Only values that are present and not text are converted; a string passes through unchanged.
    const QJsonValue style = json.value(u"audiobook_style"_s);
    if (!json::isNone(style) && !style.isString())
        json.insert(u"audiobook_style"_s, json::StringConverter::fromJson(style));
    return json;
}

} // namespace

// Fills a book the caller already has, so a derived type can pass itself and add its own fields.
// normaliseBook is not applied: a numeric content_seq, for example, reaches the reader as a
// number. The filter skips bookSeq, pageDirection, ttsYn, books, downloadResult and coverImageUrl.
void BookModel::readCoreFields(BookModel &book, const QJsonObject &json)
{
    fields::readJson(book, json, kBookFields, isCoreReadKey);
}

// Passes Absent::leftOut for unset fields, which toJson does not, so the two forms can differ in
// more than the keys isCoreKey drops.
json::OrderedObject BookModel::writeCoreFields() const
{
    return fields::toJson(*this, kBookFields, fields::Absent::leftOut, isCoreKey);
}

BookModel BookModel::fromJson(const QJsonObject &json)
{
    BookModel book;
    // normaliseBook takes its argument by value, so the caller's object is not changed.
    fields::readJson(book, normaliseBook(json), kBookFields);
    return book;
}

json::OrderedObject BookModel::toJson() const { return fields::toJson(*this, kBookFields); }

BookModel BookModel::copyWith(const BookChanges &changes) const
{
    // Slicing on purpose: a copy of a last-read book is a plain book without its episode.
    BookModel copy = *this;
    // These three are dropped from the copy whatever the changes say. clone() is the way to get a
    // copy that keeps them.
    copy.episodeUuid.reset();
    copy.cancelToken.reset();
    copy.isEpisode.reset();
    // An empty change means "keep", so this method can replace a value but not clear it: a
    // readPercent of 40 stays 40 when the change is empty, and a change to 0 does set 0.
    if (changes.downloadResult)
        copy.downloadResult = changes.downloadResult;
    if (changes.loadPercentage)
        copy.loadPercentage = changes.loadPercentage;
    if (changes.pageDirection)
        copy.pageDirection = changes.pageDirection;
    if (changes.readPercent)
        copy.readPercent = changes.readPercent;
    if (changes.state)
        copy.state = changes.state;
    return copy;
}

Companion BookModel::toCompanion() const
{
    // Checked before any column is gathered, since the id identifies the row.
    if (!bookId)
        throw PreconditionError(u"a book without book_id cannot be stored"_s);
    // The nested badge, series, books and download result carry no storage flag and so are not
    // part of this row. The badge has its own toCompanion for its own table.
    return fields::toRow(*this, kBookFields, kBookColumnOrder);
}

BookModel BookModel::fromRow(const RowValues &row)
{
    // requiredText throws RowError on NULL, so every book returned from here has an id. The
    // columns marked as loaded are read back too, although toCompanion does not write them.
    BookModel book(row.requiredText(u"book_id"_s));
    fields::readRow(book, row, kBookFields);
    return book;
}

bool BookModel::isAudioFileType(const std::optional<FileTypeCode> &type)
{
    // An empty optional equals none of these kinds, so a book of unknown type is not taken for
    // audio.
    return type == FileTypeCode::epubAudioBook || type == FileTypeCode::mp3AudioBook
        || type == FileTypeCode::epubReadingBook || type == FileTypeCode::pdfReadingBook;
}

// Set fileTypeCode before calling this. An unset flag counts as false, and a true one is never
// turned back: an unset flag with mp3AudioBook gives true, and it stays true if the type changes
// later.
void BookModel::updateIsAudio() { isAudio = isAudio.value_or(false) || isAudioFileType(fileTypeCode); }

QString BookModel::titleWithEpisode(const EpisodeModel *episode) const
{
    // Story comics and webtoons are titled by the episode alone. Without an episode, or when it
    // has no title, the result is empty and does not fall back to the book's name.
    if (fileTypeCode == FileTypeCode::storyComic || fileTypeCode == FileTypeCode::storyWebtoon)
        return episode ? episode->title.value_or(QString()) : QString();
    const QString label = episode ? episode->episodeLabel.value_or(QString()) : QString();
    const QString title = contentName.value_or(QString());
    // Other kinds append the episode label to the name: "Rivers" with label "Part 2" gives "Rivers
    // Part 2", and without a label just "Rivers".
    return label.isEmpty() ? title : title + QLatin1Char(' ') + label;
}

bool BookModel::isSameItem(const DownloadBookModel &other) const
{
    // The cast gives null for an item that is not a book, which then counts as different. A type
    // derived from BookModel passes, so a last-read book matches the plain book with the same id.
    // Two books without an id also match.
    const auto *book = dynamic_cast<const BookModel *>(&other);
    return book && book->bookId == bookId;
}

// Uses the hash that goes with operator==, so items that isSameItem finds equal hash alike for the
// same seed.
std::size_t BookModel::itemHash(std::size_t seed) const { return qHash(*this, seed); }

// Copies every BookModel field, cancel token included, but only the BookModel part: a derived type
// has to override this to keep its own fields.
std::shared_ptr<DownloadBookModel> BookModel::clone() const { return std::make_shared<BookModel>(*this); }

// Gives the id only, as in "bookId: 7". The textOf template for models calls this, so a book
// inside a logged model is just as short.
QString BookModel::toString() const { return u"bookId: "_s + bookId.value_or(u"null"_s); }

std::size_t qHash(const BookModel &book, std::size_t seed)
{
    // A missing id hashes like an empty string. They may share a hash, because operator== still
    // tells the two apart.
    return book.bookId ? qHash(*book.bookId, seed) : ::qHash(QString(), seed);
}

} // namespace tindral
