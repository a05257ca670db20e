// Renaming the entries of an unzipped pdfReadingBook package after the book id.
//
// Every rename changes only the entry's own name and stays inside the book's folder: the
// package's name is never substituted into the folders above it (a stem such as "book" must not
// rewrite ".../books/..."), and a name that would leave the folder is refused.

#include "library/files/book_storage.h"

#include "service/log/pagora_log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace tindral::library {
namespace {

constexpr auto kPdfFolder = "pdf";
constexpr QLatin1StringView kPdfMark(".pdf");
constexpr QLatin1StringView kNcgMark(".ncg");
constexpr auto kInvalidPathMessage = "지정된 경로가 유효하지 않습니다.";

// Entries below the folder, relative to it, in a fixed order.
QStringList listRelative(const QString &folder)
{
    QStringList entries;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(base.relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

QString packageStem(const QString &folder)
{
    QString stem;
    for (const QString &entry : listRelative(folder)) {
        if (!entry.contains(kPdfMark))
            continue;
        QString last = entry.section(QLatin1Char('/'), -1);
        last.remove(kPdfMark);
        last.remove(kNcgMark);
        stem = last; // the last match wins
    }
    return stem;
}

enum class Pass { folders, files };

// One pass over the folder. An entry of the pass's kind whose name holds the stem gets the stem
// replaced by the id; a failure ends the pass, as a later entry may depend on it.
void renamePass(const QString &folder, const QString &stem, const QString &id, Pass pass)
{
    QStringList entries = listRelative(folder);
    if (pass == Pass::folders) {
        // Deepest first, so a parent's rename never invalidates a path still to be renamed.
        std::stable_sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
            return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
        });
    }
    const QDir base(folder);
    for (const QString &entry : entries) {
        if (!entry.contains(stem))
            continue;
        const QFileInfo info(base.filePath(entry));
        const bool ofKind = !info.isSymLink() && (pass == Pass::folders ? info.isDir() : info.isFile());
        if (!ofKind) {
            PagoraLog::debug(QLatin1String(kInvalidPathMessage));
            continue;
        }
        const QString name = info.fileName();
        QString renamed = name;
        renamed.replace(stem, id);
        if (renamed == name)
            continue; // the stem is in a parent's name, which has its own entry
        if (!isPlainName(renamed)) {
            PagoraLog::debug(QStringLiteral("updateFileName refused the name ") + renamed);
            continue;
        }
        std::error_code error;
        const QString target = info.dir().filePath(renamed);
        std::filesystem::rename(QFile::encodeName(info.filePath()).toStdString(),
                                QFile::encodeName(target).toStdString(), error);
        if (error) {
            PagoraLog::debug(QStringLiteral("updateFileName ") + QString::fromStdString(error.message()));
            return;
        }
    }
}

} // namespace

void BookStorage::updateFileName(const StorageItem &item)
{
    const QString bookId = item.bookId.value_or(QString());
    PagoraLog::debug(QStringLiteral("updateFileName bookId ") + bookId);
    if (!isPlainName(bookId))
        return;
    const QString folder
        = QDir::cleanPath(getBooksPath() + QLatin1Char('/') + QLatin1String(kPdfFolder) + QLatin1Char('/') + bookId);
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return;

    // An empty stem would match every entry; it matches none.
    const QString stem = packageStem(folder);
    if (stem.isEmpty())
        return;
    renamePass(folder, stem, bookId, Pass::folders);
    renamePass(folder, stem, bookId, Pass::files);
}

} // namespace tindral::library
