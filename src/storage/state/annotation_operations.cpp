// Bookmarks, highlights, PDF bookmarks, reading positions and sync markers of whole books.

#include "storage/state/annotation_store.h"

namespace tindral::storage {

using namespace sql;

namespace {

// Most operations here hand over to AnnotationStore, which takes each kind's table, key columns
// and removal rule from its constant tables. Saving or removing one annotation passes through its
// merge or remove, and these come back to mergeByKey with the key and one timestamp. The save
// methods supply only the callback that says which fields of a stored row change. Removing an
// annotation keeps its row, marked removed and unpushed. Viewer rows bypass AnnotationStore and
// are read, replaced and deleted directly.
const QString kBookId = QStringLiteral("book_id");

} // namespace

// Lookup and write share one transaction, so the choice between update and insert still holds when
// the write happens. Exactly one callback runs: whenStored with the row found, or whenNew where
// there is none.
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
    // The bookmark table is set to leave removed rows out, so a removal does not show here;
    // getUnpushedBookmarks is the read that still lists it.
    return AnnotationStore<Bookmark>(*this).changedSince(bookId, syncTime);
}

QList<Highlight> DatabaseStateNotifier::getHighlights(const QString &bookId, qint64 syncTime)
{
    // Removed highlights are listed too, so the caller has to look at deleteYn before showing
    // them.
    return AnnotationStore<Highlight>(*this).changedSince(bookId, syncTime);
}

QList<PdfBookmark> DatabaseStateNotifier::getPdfBookmarks(const QString &bookSeq, qint64 syncTime)
{
    // PDF bookmarks are owned through book_seq rather than book_id, and the time compared is their
    // single `updated` column.
    return AnnotationStore<PdfBookmark>(*this).changedSince(bookSeq, syncTime);
}

QList<Bookmark> DatabaseStateNotifier::getUnpushedBookmarks(const QString &bookId)
{
    // Filters on the push flag alone. A bookmark removed locally is therefore included, since
    // removal resets that flag.
    return AnnotationStore<Bookmark>(*this).unpushed(bookId);
}

QList<Highlight> DatabaseStateNotifier::getUnpushedHighlights(const QString &bookId)
{
    return AnnotationStore<Highlight>(*this).unpushed(bookId);
}

QList<PdfBookmark> DatabaseStateNotifier::getUnpushedPdfBookmarks(const QString &bookSeq)
{
    return AnnotationStore<PdfBookmark>(*this).unpushed(bookSeq);
}

std::optional<History> DatabaseStateNotifier::getHistory(const QString &bookId)
{
    return AnnotationStore<History>(*this).storedPosition(bookId);
}

std::optional<ViewerModel> DatabaseStateNotifier::getViewer(const QString &bookId)
{
    const std::optional<RowValues> row = firstOrNothing(db(), AppDatabase::viewerDrift(), {equals(kBookId, bookId)});
    return row ? std::optional<ViewerModel>(ViewerModel::fromRow(*row)) : std::nullopt;
}

void DatabaseStateNotifier::saveBookmark(const Bookmark &bookmark, bool isPushedUpdated)
{
    // Over a stored row, the stored values are the base, and only the removed flag, push flag and
    // times are replaced. isPushedUpdated matters only in that case: a new row is inserted from
    // the bookmark's own values.
    AnnotationStore<Bookmark>(*this).merge(bookmark, [&](const RowValues &stored, qint64 time) {
        return Bookmark::fromRow(stored).toCompanion({.deleteYnUpdated = bookmark.deleteYn,
                                                      .isPushedUpdated = isPushedUpdated,
                                                      .syncTimeUpdated = time,
                                                      .updatedAtUpdated = time});
    });
}

void DatabaseStateNotifier::saveHighlight(const Highlight &highlight, bool isPushedUpdated)
{
    // Colour and memo are the editable content, so they are taken from the argument along with the
    // flags; the other fields come from the stored row.
    AnnotationStore<Highlight>(*this).merge(highlight, [&](const RowValues &stored, qint64 time) {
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
    AnnotationStore<PdfBookmark>(*this).merge(bookmark, [&](const RowValues &stored, qint64 time) {
        return PdfBookmark::fromRow(stored).toCompanion(
            {.deleteYnUpdated = bookmark.deleteYn, .isPushedUpdated = isPushedUpdated, .updatedUpdated = time});
    });
}

void DatabaseStateNotifier::updateHighlight(const Highlight &highlight)
{
    // The reverse of saveHighlight: the argument is the base and the stored row is ignored by the
    // callback. The push flag is cleared so that getUnpushedHighlights lists the edit. If nothing
    // is stored under the key, merge inserts the highlight as given.
    AnnotationStore<Highlight>(*this).merge(highlight, [&](const RowValues &, qint64 time) {
        // An edit from the page carries no cfi: what it leaves out keeps its stored value.
        return carriedOnly(
            highlight.toCompanion({.isPushedUpdated = false, .syncTimeUpdated = time, .updatedAtUpdated = time}));
    });
}

void DatabaseStateNotifier::removeBookmark(const Bookmark &bookmark)
{
    // Only the book id and location of the argument are used, to find the row; the rest of what is
    // written comes from the stored bookmark.
    AnnotationStore<Bookmark>(*this).remove(bookmark);
}

void DatabaseStateNotifier::removeHighlight(const Highlight &highlight)
{
    AnnotationStore<Highlight>(*this).remove(highlight);
}

void DatabaseStateNotifier::removePdfBookmark(const PdfBookmark &bookmark)
{
    AnnotationStore<PdfBookmark>(*this).remove(bookmark);
}

void DatabaseStateNotifier::saveBookmarks(const QList<Bookmark> &bookmarks)
{
    // Each bookmark goes through saveBookmark inside one transaction, so a failure partway keeps
    // none of them. Passing true marks the rows already stored as pushed, which takes them out of
    // getUnpushedBookmarks.
    AnnotationStore<Bookmark>(*this).saveEach(bookmarks, &DatabaseStateNotifier::saveBookmark, true);
}

void DatabaseStateNotifier::saveHighlights(const QList<Highlight> &highlights)
{
    AnnotationStore<Highlight>(*this).saveEach(highlights, &DatabaseStateNotifier::saveHighlight, true);
}

void DatabaseStateNotifier::savePdfBookmarks(const QList<PdfBookmark> &bookmarks)
{
    AnnotationStore<PdfBookmark>(*this).saveEach(bookmarks, &DatabaseStateNotifier::savePdfBookmark, true);
}

void DatabaseStateNotifier::removeAllHighlights(const QString &bookId)
{
    // The time is read once before the loop, so all rows marked by one call carry the same removal
    // time.
    AnnotationStore<Highlight>(*this).removeAll(bookId);
}

void DatabaseStateNotifier::saveHistory(const QString &bookId, const History &history)
{
    AnnotationStore<History>(*this).savePosition(bookId, history, "saveHistory");
}

void DatabaseStateNotifier::saveViewer(const ViewerModel &viewer)
{
    const QString bookId = viewer.bookId.value_or(QString());
    // Deleting before inserting replaces the whole row, so a value the new viewer lacks does not
    // survive from the old one, unlike in saveHistory. The transaction keeps the old row if the
    // insert fails.
    transaction([&] {
        const TableSchema &table = AppDatabase::viewerDrift();
        if (firstOrNothing(db(), table, {equals(kBookId, bookId)}))
            deleteRows(table, {equals(kBookId, bookId)});
        insertRow(table, viewer.toCompanion());
    });
}

void DatabaseStateNotifier::deleteViewer(const QString &bookId)
{
    // A real delete: unlike a removed annotation, no marked row stays behind.
    deleteRows(AppDatabase::viewerDrift(), {equals(kBookId, bookId)});
}

} // namespace tindral::storage
