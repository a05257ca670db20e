/*
 * Deletes one of two stored books and checks that its row, book file and cover disappear while the
 * other book stays. Rows are saved through the state notifier and empty files are planted under
 * the temporary folder. DatabaseBookRows then hands that same notifier to the deletion, so the row
 * checks read the state the deletion changed.
 */
#include "library/files/book_storage.h"
#include "library/files/database_book_rows.h"
#include "storage/app_database.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tindral;
using namespace tindral::library;

namespace {
// Creates the parent folders first, because opening a file for writing does not make them. A
// failed QVERIFY here returns from this helper alone, and the calling test runs on.
void plant(const QString &root, const QString &relative)
{
    const QString path = QDir(root).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

class TestDeleteStoredBook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The row and the files go together, through the real database.
    void deletesTheRowAndItsFiles()
    {
        test::TempAppDir dir;
        storage::AppDatabase database(dir.filePath(QStringLiteral("db.sqlite")));
        storage::DatabaseStateNotifier holder(database);
        BookModel pdf;
        pdf.bookId = QStringLiteral("B1");
        pdf.fileTypeCode = FileTypeCode::pdf;
        // The cover's extension comes from this address, so it has to agree with the planted
        // cover_images/B1.jpg.
        pdf.contentThumbUrl = QStringLiteral("https://cdn.example/B1.jpg");
        holder.saveBook(pdf);
        BookModel kept;
        kept.bookId = QStringLiteral("B2");
        kept.fileTypeCode = FileTypeCode::epub;
        holder.saveBook(kept);
        plant(dir.path(), QStringLiteral("books/pdf/B1.pdf"));
        plant(dir.path(), QStringLiteral("cover_images/B1.jpg"));
        plant(dir.path(), QStringLiteral("books/epub/B2/a.xhtml"));

        DatabaseBookRows rows(holder);
        test::awaitTask(BookStorage::deleteBook(QStringLiteral("B1"), rows));

        QVERIFY(!holder.getBook(QStringLiteral("B1")).has_value());
        QVERIFY(holder.getBook(QStringLiteral("B2")).has_value());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("books/pdf/B1.pdf"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("cover_images/B1.jpg"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("books/epub/B2/a.xhtml"))));
    }
};

QTEST_GUILESS_MAIN(TestDeleteStoredBook)
#include "tst_delete_stored_book.moc"
