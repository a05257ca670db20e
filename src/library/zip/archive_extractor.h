#pragma once

// Unpacks a downloaded archive (a book, a reader package, the voices) into its folder. Archives
// come from outside: every entry name is checked before anything is written, the bytes actually
// written are counted against a cap, and the folder is replaced only once the whole archive
// has been unpacked, so a failure never leaves a half folder behind.

#include "service/util/cancel_token.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tindral::library {

// The largest archive a book may unpack to; a book's files are counted as written, whatever the
// archive's headers claim.
inline constexpr qint64 kDefaultMaxExtractedBytes = 8LL << 30;
inline constexpr int kDefaultMaxArchiveEntries = 200000;

struct ExtractLimits
{
    qint64 maxTotalBytes = kDefaultMaxExtractedBytes;
    int maxEntries = kDefaultMaxArchiveEntries;
};

struct ExtractOptions
{
    ExtractLimits limits;
    // Which entries to write, by their full name in the archive ("voices/ko/a.bin", folders
    // with a trailing "/"); empty: every entry. Called on a file worker, so it must not touch
    // state of other threads. Entries left out still count towards the entry cap and progress.
    std::function<bool(const QString &entryName)> filter;
    // Entries handled so far (written or left out by the filter) of the archive's entry count.
    // Called on the thread that started the extraction; steps may be skipped when entries go by
    // faster than that thread turns, but a successful extraction always ends at (total, total).
    std::function<void(qint64 entriesDone, qint64 entriesTotal)> progress;
    // Checked between entries and between the chunks of one entry.
    std::shared_ptr<CancelToken> cancel;
};

// A damaged archive, a refused entry (unsafe name, link or special file), a limit passed, or a
// file that could not be written. Nothing of the archive is in the target folder then.
class ArchiveError final : public std::runtime_error
{
public:
    explicit ArchiveError(const QString &message);
};

// Unpacks zipPath into targetDir on the file workers (fileWorkerPool), entry by entry and in
// chunks, never holding an entry or the archive whole. The entries go into a temporary sibling
// folder that replaces targetDir (with whatever it held) only after the last entry; on failure
// or cancel the temporary folder is removed and targetDir is left as it was. Missing parent
// folders of targetDir are created. Entry names keep their folders below targetDir.
// Throws ArchiveError, or BookDownloadCancelException when the cancel token fires before the
// new folder is in place (a cancel after that does not undo it).
QCoro::Task<void> extractArchive(QString zipPath, QString targetDir, ExtractOptions options = {});

} // namespace tindral::library
