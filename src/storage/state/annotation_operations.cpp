// Bookmarks, highlights, PDF bookmarks, reading positions and sync markers of whole books.

#include "storage/state/database_state_notifier.h"

#include "storage/state/query_error.h"

namespace tindral::storage {

using namespace sql;

namespace {

const QString kBookId = QStringLiteral("book_id");
const QString kBookSeq = QStringLiteral("book_seq");
const QString kLocation = QStringLiteral("location");
const QString kPositionBook = QStringLiteral("positionbook");
const QString kUpdatedAt = QStringLiteral("updated_at");
const QString kUpdated = QStringLiteral("updated");
const QString kDeleteYn = QStringLiteral("delete_yn");
const QString kIsPushed = QStringLiteral("is_pushed");

Conditions bookmarkKey(const Bookmark &bookmark)
{
    return {equals(kBookId, *bookmark.bookId), equals(kLocation, *bookmark.location)};
}

Conditions highlightKey(const Highlight &highlight)
{
    return {equals(kLocation, *highlight.location), equals(kBookId, *highlight.bookId)};
}

Conditions pdfBookmarkKey(const PdfBookmark &bookmark)
{
    return {equals(kBookSeq, *bookmark.bookSeq), equals(kPositionBook, *bookmark.positionbook)};
}

} // namespace

void DatabaseStateNotifier::mergeByKey(const TableSchema &table, const Conditions &key,
                                       const std::function<std::optional<Companion>()> &whenNew,
                                       const std::function<Companion(const RowValues &)> &whenStored)
{
    transaction([&] {
        if (const std::optional<RowValues> stored = singleOrNothing(db(), table, key)) {
            writeRows(table, whenStored(*stored), key);
        } else if (const std::optional<Companion> row = whenNew()) {
            insertRow(table, *row);
        }
    });
}

QList<Bookmark> DatabaseStateNotifier::getBookmarks(const QString &bookId, qint64 syncTime)
{
    return selectModels<Bookmark>(db(), AppDatabase::bookmarkDrift(),
                                  {equals(kBookId, bookId), atLeast(kUpdatedAt, syncTime), isFalse(kDeleteYn)});
}

QList<Highlight> DatabaseStateNotifier::getHighlights(const QString &bookId, qint64 syncTime)
{
    return selectModels<Highlight>(db(), AppDatabase::highlightDrift(),
                                   {equals(kBookId, bookId), atLeast(kUpdatedAt, syncTime)});
}

QList<PdfBookmark> DatabaseStateNotifier::getPdfBookmarks(const QString &bookSeq, qint64 syncTime)
{
    return selectModels<PdfBookmark>(db(), AppDatabase::pdfBookmarkDrift(),
                                     {equals(kBookSeq, bookSeq), atLeast(kUpdated, syncTime)});
}

QList<Bookmark> DatabaseStateNotifier::getUnpushedBookmarks(const QString &bookId)
{
    return selectModels<Bookmark>(db(), AppDatabase::bookmarkDrift(), {equals(kBookId, bookId), isFalse(kIsPushed)});
}

QList<Highlight> DatabaseStateNotifier::getUnpushedHighlights(const QString &bookId)
{
    return selectModels<Highlight>(db(), AppDatabase::highlightDrift(), {equals(kBookId, bookId), isFalse(kIsPushed)});
}

QList<PdfBookmark> DatabaseStateNotifier::getUnpushedPdfBookmarks(const QString &bookSeq)
{
    return selectModels<PdfBookmark>(db(), AppDatabase::pdfBookmarkDrift(),
                                     {equals(kBookSeq, bookSeq), isFalse(kIsPushed)});
}

std::optional<History> DatabaseStateNotifier::getHistory(const QString &bookId)
{
    const std::optional<RowValues> row = firstOrNothing(db(), AppDatabase::historyDrift(), {equals(kBookId, bookId)});
    return row ? std::optional<History>(History::fromRow(*row)) : std::nullopt;
}

std::optional<ViewerModel> DatabaseStateNotifier::getViewer(const QString &bookId)
{
    const std::optional<RowValues> row = firstOrNothing(db(), AppDatabase::viewerDrift(), {equals(kBookId, bookId)});
    return row ? std::optional<ViewerModel>(ViewerModel::fromRow(*row)) : std::nullopt;
}

void DatabaseStateNotifier::saveBookmark(const Bookmark &bookmark, bool isPushedUpdated)
{
    if (!bookmark.bookId || !bookmark.location)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::bookmarkDrift(), bookmarkKey(bookmark), [&] { return std::optional(bookmark.toCompanion()); },
        [&](const RowValues &stored) {
            return Bookmark::fromRow(stored).toCompanion({.deleteYnUpdated = bookmark.deleteYn,
                                                          .isPushedUpdated = isPushedUpdated,
                                                          .syncTimeUpdated = time,
                                                          .updatedAtUpdated = time});
        });
}

void DatabaseStateNotifier::saveHighlight(const Highlight &highlight, bool isPushedUpdated)
{
    if (!highlight.bookId || !highlight.location)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::highlightDrift(), highlightKey(highlight), [&] { return std::optional(highlight.toCompanion()); },
        [&](const RowValues &stored) {
            return Highlight::fromRow(stored).toCompanion({.colorUpdated = highlight.color,
                                                           .deleteYnUpdated = highlight.deleteYn,
                                                           .isPushedUpdated = isPushedUpdated,
                                                           .memoUpdated = highlight.memo,
                                                           .syncTimeUpdated = time,
                                                           .updatedAtUpdated = time});
        });
}

void DatabaseStateNotifier::savePdfBookmark(const PdfBookmark &bookmark, bool isPushedUpdated)
{
    if (!bookmark.bookSeq || !bookmark.positionbook)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::pdfBookmarkDrift(), pdfBookmarkKey(bookmark),
        [&] { return std::optional(bookmark.toCompanion()); },
        [&](const RowValues &stored) {
            return PdfBookmark::fromRow(stored).toCompanion(
                {.deleteYnUpdated = bookmark.deleteYn, .isPushedUpdated = isPushedUpdated, .updatedUpdated = time});
        });
}

void DatabaseStateNotifier::updateHighlight(const Highlight &highlight)
{
    if (!highlight.bookId || !highlight.location)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::highlightDrift(), highlightKey(highlight), [&] { return std::optional(highlight.toCompanion()); },
        [&](const RowValues &) {
            // An edit from the page carries no cfi: what it leaves out keeps its stored value.
            return carriedOnly(
                highlight.toCompanion({.isPushedUpdated = false, .syncTimeUpdated = time, .updatedAtUpdated = time}));
        });
}

void DatabaseStateNotifier::removeBookmark(const Bookmark &bookmark)
{
    if (!bookmark.bookId || !bookmark.location)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::bookmarkDrift(), bookmarkKey(bookmark), [] { return std::optional<Companion>(); },
        [&](const RowValues &stored) {
            return Bookmark::fromRow(stored).toCompanion(
                {.deleteYnUpdated = true, .isPushedUpdated = false, .syncTimeUpdated = time, .updatedAtUpdated = time});
        });
}

void DatabaseStateNotifier::removeHighlight(const Highlight &highlight)
{
    if (!highlight.bookId || !highlight.location)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::highlightDrift(), highlightKey(highlight), [] { return std::optional<Companion>(); },
        [&](const RowValues &stored) {
            return Highlight::fromRow(stored).toCompanion(
                {.deleteYnUpdated = true, .isPushedUpdated = false, .syncTimeUpdated = time, .updatedAtUpdated = time});
        });
}

void DatabaseStateNotifier::removePdfBookmark(const PdfBookmark &bookmark)
{
    if (!bookmark.bookSeq || !bookmark.positionbook)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::pdfBookmarkDrift(), pdfBookmarkKey(bookmark), [] { return std::optional<Companion>(); },
        [&](const RowValues &stored) {
            return PdfBookmark::fromRow(stored).toCompanion(
                {.deleteYnUpdated = true, .isPushedUpdated = false, .updatedUpdated = time});
        });
}

void DatabaseStateNotifier::saveBookmarks(const QList<Bookmark> &bookmarks)
{
    transaction([&] {
        for (const Bookmark &bookmark : bookmarks)
            saveBookmark(bookmark);
    });
}

void DatabaseStateNotifier::saveHighlights(const QList<Highlight> &highlights)
{
    transaction([&] {
        for (const Highlight &highlight : highlights)
            saveHighlight(highlight);
    });
}

void DatabaseStateNotifier::savePdfBookmarks(const QList<PdfBookmark> &bookmarks)
{
    transaction([&] {
        for (const PdfBookmark &bookmark : bookmarks)
            savePdfBookmark(bookmark);
    });
}

void DatabaseStateNotifier::removeAllHighlights(const QString &bookId)
{
    if (bookId.isEmpty())
        return;
    const qint64 time = now();
    transaction([&] {
        const TableSchema &table = AppDatabase::highlightDrift();
        for (const RowValues &row : select(db(), table, {equals(kBookId, bookId)})) {
            const Highlight stored = Highlight::fromRow(row);
            // Rows are found again by their key; one without a location cannot be.
            if (!stored.location)
                continue;
            writeRows(table,
                      stored.toCompanion({.deleteYnUpdated = true,
                                          .isPushedUpdated = false,
                                          .syncTimeUpdated = time,
                                          .updatedAtUpdated = time}),
                      {equals(kLocation, *stored.location), equals(kBookId, bookId)});
        }
    });
}

void DatabaseStateNotifier::saveHistory(const QString &bookId, const History &history)
{
    try {
        transaction([&] {
            const TableSchema &table = AppDatabase::historyDrift();
            // The position belongs to the book it is saved for, whatever the model carries.
            Companion row = history.toCompanion();
            row.set(kBookId, std::optional<QString>(bookId));
            const Conditions key{equals(kBookId, bookId)};
            if (firstOrNothing(db(), table, key)) {
                writeRows(table, carriedOnly(row), key); // a value the position lacks keeps the stored one
            } else {
                insertRow(
                    table, row,
                    QStringLiteral("ON CONFLICT (\"book_id\") DO UPDATE SET \"location\" = excluded.\"location\", "
                                   "\"book_id\" = excluded.\"book_id\""));
            }
        });
    } catch (const std::exception &e) {
        logQueryError(e, "saveHistory");
        throw;
    }
}

void DatabaseStateNotifier::saveViewer(const ViewerModel &viewer)
{
    const QString bookId = viewer.bookId.value_or(QString());
    transaction([&] {
        const TableSchema &table = AppDatabase::viewerDrift();
        if (firstOrNothing(db(), table, {equals(kBookId, bookId)}))
            deleteRows(table, {equals(kBookId, bookId)});
        insertRow(table, viewer.toCompanion());
    });
}

void DatabaseStateNotifier::deleteViewer(const QString &bookId)
{
    deleteRows(AppDatabase::viewerDrift(), {equals(kBookId, bookId)});
}

} // namespace tindral::storage
