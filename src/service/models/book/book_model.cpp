#include "service/models/book/book_model.h"

#include "service/models/base/model_json.h"
#include "service/models/episode/episode_model.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace tindral {

BookModel::BookModel()
{
    loadPercentage = 0.0;
    state = BookDownloadState::waiting;
}

BookModel::BookModel(std::optional<QString> id) : BookModel()
{
    bookId = std::move(id);
}

namespace {

// The service is loose about a few keys of a book; bring them into the form the reader expects.
QJsonObject normaliseBook(QJsonObject json)
{
    const QJsonValue id = json.value(u"book_id"_s);
    json.insert(u"book_seq"_s, id.isUndefined() ? QJsonValue() : id);

    const QJsonValue contentSeq = json.value(u"content_seq"_s);
    if (json::isIntegerNumber(contentSeq))
        json.insert(u"content_seq"_s, QString::number(contentSeq.toInteger()));

    const QJsonValue readPercent = json.value(u"read_percent"_s);
    if (!json::isNone(readPercent)) {
        const std::optional<qint64> whole = json::wholeNumberFromText(readPercent);
        json.insert(u"read_percent"_s, whole ? QJsonValue(*whole) : QJsonValue());
    }

    const QJsonValue badge = json.value(u"badge"_s);
    if (badge.isObject()) {
        QJsonObject badgeObject = badge.toObject();
        badgeObject.insert(u"book_id"_s, id.isUndefined() ? QJsonValue() : id);
        json.insert(u"badge"_s, badgeObject);
    }

    const QJsonValue style = json.value(u"audiobook_style"_s);
    if (!json::isNone(style) && !style.isString())
        json.insert(u"audiobook_style"_s, json::StringConverter::fromJson(style));
    return json;
}

} // namespace

void BookModel::readCoreFields(BookModel &book, const QJsonObject &json)
{
    book.bookId = json::readString(json, u"book_id"_s);
    book.contentSeq = json::readString(json, u"content_seq"_s);
    book.contentCode = json::readInt(json, u"content_code"_s);
    book.contentName = json::readString(json, u"content_name"_s);
    book.contentThumbUrl = json::readString(json, u"content_thumb_url"_s);
    book.badge = json::readModel<BookBadgeModel>(json, u"badge"_s);
    book.author = json::readString(json, u"author"_s);
    book.publisher = json::readString(json, u"publisher"_s);
    book.publishedAt = json::readString(json, u"published_at"_s);
    book.categorySeq = json::readInt(json, u"category_seq"_s);
    book.categorySeq2 = json::readInt(json, u"category_seq2"_s);
    book.readerName = json::readString(json, u"reader_name"_s);
    book.readerThumbUrl = json::readString(json, u"reader_thumb_url"_s);
    book.readerJob = json::readString(json, u"reader_job"_s);
    book.userAudiobookOwner = json::readInt(json, u"user_audiobook_owner"_s);
    book.isUserAudiobook = json::readBool(json, u"is_user_audiobook"_s);
    book.isUserAudiobookPublished = json::readBool(json, u"is_user_audiobook_published"_s);
    book.audiobookStyle = json::readString(json, u"audiobook_style"_s);
    book.serviceOpenDate = json::readString(json, u"service_open_date"_s);
    book.serviceOpenDDay = json::readInt(json, u"service_open_d_day"_s);
    book.serviceCloseDate = json::readString(json, u"service_close_date"_s);
    book.seriesMasterSeq = json::readInt(json, u"series_master_seq"_s);
    book.seriesCount = json::readInt(json, u"series_count"_s);
    book.isSeries = json::readBool(json, u"is_series"_s);
    book.seriesName = json::readString(json, u"series_name"_s);
    if (const auto series = json::readModel<BookModel>(json, u"series"_s))
        book.series = std::make_shared<const BookModel>(*series);
    book.createdAt = json::readString(json, u"created_at"_s);
    book.readAt = json::readString(json, u"read_at"_s);
    book.regMemSeq = json::readString(json, u"reg_mem_seq"_s);
    book.expireAt = json::readString(json, u"expire_at"_s);
    book.expireDDay = json::readInt(json, u"expire_d_day"_s);
    book.canRent = json::readBool(json, u"can_rent"_s);
    book.isAdult = json::readBool(json, u"is_adult"_s);
    book.isFavorite = json::readBool(json, u"is_favorite"_s);
    book.readPercent = json::readInt(json, u"read_percent"_s);
    book.fileSize = json::readInt(json, u"file_size"_s);
    book.fileTypeCode = json::readFileType(json, u"file_type_code"_s);
    book.seriesType = json::readInt(json, u"series_type"_s);
    book.episodeUuid = json::readString(json, u"episode_uuid"_s);
    book.isEpisode = json::readBool(json, u"is_episode"_s);
}

BookModel BookModel::fromJson(const QJsonObject &input)
{
    const QJsonObject json = normaliseBook(input);
    BookModel book;
    readCoreFields(book, json);
    book.bookSeq = json::readString(json, u"book_seq"_s);
    book.pageDirection = json::readString(json, u"page_direction"_s);
    book.ttsYn = json::readString(json, u"tts_yn"_s);
    book.books = json::readModels<BookModel>(json, u"books"_s);
    book.downloadResult = json::readModel<DownloadResult>(json, u"download_result"_s);
    book.coverImageUrl = json::readString(json, u"cover_image_url"_s);
    return book;
}

json::OrderedObject BookModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"episode_uuid"_s, episodeUuid);
    json::put(json, u"file_size"_s, fileSize);
    json::putFileType(json, u"file_type_code"_s, fileTypeCode);
    json::put(json, u"series_type"_s, seriesType);
    json::put(json, u"is_episode"_s, isEpisode);
    json::put(json, u"book_id"_s, bookId);
    json::put(json, u"book_seq"_s, bookSeq);
    json::put(json, u"content_seq"_s, contentSeq);
    json::put(json, u"content_code"_s, contentCode);
    json::put(json, u"content_name"_s, contentName);
    json::put(json, u"content_thumb_url"_s, contentThumbUrl);
    json::putModel(json, u"badge"_s, badge);
    json::put(json, u"author"_s, author);
    json::put(json, u"publisher"_s, publisher);
    json::put(json, u"published_at"_s, publishedAt);
    json::put(json, u"category_seq"_s, categorySeq);
    json::put(json, u"category_seq2"_s, categorySeq2);
    json::put(json, u"reader_name"_s, readerName);
    json::put(json, u"reader_thumb_url"_s, readerThumbUrl);
    json::put(json, u"reader_job"_s, readerJob);
    json::put(json, u"user_audiobook_owner"_s, userAudiobookOwner);
    json::put(json, u"is_user_audiobook"_s, isUserAudiobook);
    json::put(json, u"is_user_audiobook_published"_s, isUserAudiobookPublished);
    json::put(json, u"audiobook_style"_s, audiobookStyle);
    json::put(json, u"service_open_date"_s, serviceOpenDate);
    json::put(json, u"service_open_d_day"_s, serviceOpenDDay);
    json::put(json, u"service_close_date"_s, serviceCloseDate);
    json::put(json, u"series_master_seq"_s, seriesMasterSeq);
    json::put(json, u"series_count"_s, seriesCount);
    json::put(json, u"page_direction"_s, pageDirection);
    json::put(json, u"is_series"_s, isSeries);
    json::put(json, u"series_name"_s, seriesName);
    if (series)
        json.insert(u"series"_s, series->toJson());
    json::put(json, u"created_at"_s, createdAt);
    json::put(json, u"read_at"_s, readAt);
    json::put(json, u"reg_mem_seq"_s, regMemSeq);
    json::put(json, u"expire_at"_s, expireAt);
    json::put(json, u"tts_yn"_s, ttsYn);
    json::put(json, u"expire_d_day"_s, expireDDay);
    json::put(json, u"can_rent"_s, canRent);
    json::put(json, u"is_adult"_s, isAdult);
    json::putModels(json, u"books"_s, books);
    json::putModel(json, u"download_result"_s, downloadResult);
    json::put(json, u"cover_image_url"_s, coverImageUrl);
    json::put(json, u"is_favorite"_s, isFavorite);
    json::put(json, u"read_percent"_s, readPercent);
    return json;
}

BookModel BookModel::copyWith(const BookChanges &changes) const
{
    // Slicing on purpose: a copy of a last-read book is a plain book without its episode.
    BookModel copy = *this;
    copy.episodeUuid.reset();
    copy.cancelToken.reset();
    copy.isEpisode.reset();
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
    if (!bookId)
        throw PreconditionError(u"a book without book_id cannot be stored"_s);
    Companion row;
    row.set(u"book_id"_s, bookId);
    row.set(u"book_seq"_s, bookSeq);
    row.set(u"content_seq"_s, contentSeq);
    row.set(u"content_code"_s, contentCode);
    row.set(u"content_name"_s, contentName);
    row.set(u"content_thumb_url"_s, contentThumbUrl);
    row.set(u"author"_s, author);
    row.set(u"publisher"_s, publisher);
    row.set(u"published_at"_s, publishedAt);
    row.set(u"category_seq"_s, categorySeq);
    row.set(u"category_seq2"_s, categorySeq2);
    row.set(u"file_size"_s, fileSize);
    // Stored by index, never by the service code.
    row.set(u"file_type_code"_s,
            fileTypeCode ? std::optional<qint64>(static_cast<qint64>(*fileTypeCode)) : std::nullopt);
    row.set(u"reader_name"_s, readerName);
    row.set(u"reader_thumb_url"_s, readerThumbUrl);
    row.set(u"reader_job"_s, readerJob);
    row.set(u"user_audiobook_owner"_s, userAudiobookOwner);
    row.set(u"is_user_audiobook"_s, isUserAudiobook);
    row.set(u"is_user_audiobook_published"_s, isUserAudiobookPublished);
    row.set(u"audiobook_style"_s, audiobookStyle);
    row.set(u"service_open_date"_s, serviceOpenDate);
    row.set(u"service_open_d_day"_s, serviceOpenDDay);
    row.set(u"service_close_date"_s, serviceCloseDate);
    row.set(u"series_master_seq"_s, seriesMasterSeq);
    row.set(u"series_type"_s, seriesType);
    row.set(u"series_count"_s, seriesCount);
    row.set(u"page_direction"_s, pageDirection);
    row.set(u"is_series"_s, isSeries);
    row.set(u"series_name"_s, seriesName);
    row.set(u"created_at"_s, createdAt);
    row.set(u"read_at"_s, readAt);
    row.set(u"reg_mem_seq"_s, regMemSeq);
    row.set(u"expire_at"_s, expireAt);
    row.set(u"expire_d_day"_s, expireDDay);
    row.set(u"tts_yn"_s, ttsYn);
    row.set(u"is_adult"_s, isAdult);
    row.set(u"can_rent"_s, canRent);
    row.set(u"load_percentage"_s, loadPercentage);
    row.set(u"read_percent"_s, readPercent);
    row.set(u"is_audio"_s, isAudio);
    return row;
}

namespace {
std::optional<FileTypeCode> fileTypeFromRow(const RowValues &row, const QString &column)
{
    const std::optional<qint64> index = row.integer(column);
    if (!index)
        return std::nullopt;
    const std::optional<FileTypeCode> code =
        (*index >= 0 && *index < kFileTypeCodeCount) ? fileTypeCodeFromIndex(int(*index)) : std::nullopt;
    if (!code)
        throw RowError(QStringLiteral("file type index %1 is out of range").arg(*index));
    return code;
}
} // namespace

BookModel BookModel::fromRow(const RowValues &row)
{
    BookModel book(row.requiredText(u"book_id"_s));
    book.bookSeq = row.text(u"book_seq"_s);
    book.contentSeq = row.text(u"content_seq"_s);
    book.contentCode = row.integer(u"content_code"_s);
    book.contentName = row.text(u"content_name"_s);
    book.contentThumbUrl = row.text(u"content_thumb_url"_s);
    book.author = row.text(u"author"_s);
    book.publisher = row.text(u"publisher"_s);
    book.publishedAt = row.text(u"published_at"_s);
    book.categorySeq = row.integer(u"category_seq"_s);
    book.categorySeq2 = row.integer(u"category_seq2"_s);
    book.fileSize = row.integer(u"file_size"_s);
    book.fileTypeCode = fileTypeFromRow(row, u"file_type_code"_s);
    book.readerName = row.text(u"reader_name"_s);
    book.readerThumbUrl = row.text(u"reader_thumb_url"_s);
    book.readerJob = row.text(u"reader_job"_s);
    book.userAudiobookOwner = row.integer(u"user_audiobook_owner"_s);
    book.isUserAudiobook = row.flag(u"is_user_audiobook"_s);
    book.isUserAudiobookPublished = row.flag(u"is_user_audiobook_published"_s);
    book.audiobookStyle = row.text(u"audiobook_style"_s);
    book.serviceOpenDate = row.text(u"service_open_date"_s);
    book.serviceOpenDDay = row.integer(u"service_open_d_day"_s);
    book.serviceCloseDate = row.text(u"service_close_date"_s);
    book.seriesMasterSeq = row.integer(u"series_master_seq"_s);
    book.seriesType = row.integer(u"series_type"_s);
    book.seriesCount = row.integer(u"series_count"_s);
    book.pageDirection = row.text(u"page_direction"_s);
    book.isSeries = row.flag(u"is_series"_s);
    book.seriesName = row.text(u"series_name"_s);
    book.createdAt = row.text(u"created_at"_s);
    book.readAt = row.text(u"read_at"_s);
    book.regMemSeq = row.text(u"reg_mem_seq"_s);
    book.expireAt = row.text(u"expire_at"_s);
    book.expireDDay = row.integer(u"expire_d_day"_s);
    book.ttsYn = row.text(u"tts_yn"_s);
    book.isAdult = row.flag(u"is_adult"_s);
    book.canRent = row.flag(u"can_rent"_s);
    book.loadPercentage = row.real(u"load_percentage"_s);
    book.readPercent = row.integer(u"read_percent"_s);
    book.lastOpened = row.dateTime(u"last_opened"_s);
    book.downloadedAt = row.dateTime(u"downloaded_at"_s);
    book.isAudio = row.flag(u"is_audio"_s);
    book.coverImageUrl = row.text(u"cover_image_url"_s);
    book.audioCode = row.text(u"audio_code"_s);
    book.isFavorite = row.flag(u"is_favorite"_s);
    return book;
}

bool BookModel::isAudioFileType(const std::optional<FileTypeCode> &type)
{
    return type == FileTypeCode::epubAudioBook || type == FileTypeCode::mp3AudioBook
        || type == FileTypeCode::epubReadingBook || type == FileTypeCode::pdfReadingBook;
}

void BookModel::updateIsAudio()
{
    isAudio = isAudio.value_or(false) || isAudioFileType(fileTypeCode);
}

QString BookModel::titleWithEpisode(const EpisodeModel *episode) const
{
    if (fileTypeCode == FileTypeCode::storyComic || fileTypeCode == FileTypeCode::storyWebtoon)
        return episode ? episode->title.value_or(QString()) : QString();
    const QString label = episode ? episode->episodeLabel.value_or(QString()) : QString();
    const QString title = contentName.value_or(QString());
    return label.isEmpty() ? title : title + QLatin1Char(' ') + label;
}

bool BookModel::isSameItem(const DownloadBookModel &other) const
{
    const auto *book = dynamic_cast<const BookModel *>(&other);
    return book && book->bookId == bookId;
}

std::size_t BookModel::itemHash(std::size_t seed) const
{
    return qHash(*this, seed);
}

std::shared_ptr<DownloadBookModel> BookModel::clone() const
{
    return std::make_shared<BookModel>(*this);
}

QString BookModel::toString() const
{
    return u"bookId: "_s + bookId.value_or(u"null"_s);
}

std::size_t qHash(const BookModel &book, std::size_t seed)
{
    return book.bookId ? qHash(*book.bookId, seed) : ::qHash(QString(), seed);
}

} // namespace tindral
