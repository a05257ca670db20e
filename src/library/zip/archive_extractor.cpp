#include "library/zip/archive_extractor.h"

#include "library/files/library_workers.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/log/pagora_log.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <unzip.h>

#include <atomic>
#include <exception>
#include <memory>

namespace tindral::library {
namespace {

// One read and one write per chunk: large enough that a 200 MB book costs a few thousand system
// calls, small enough to stay out of the process's memory figure.
constexpr qint64 kChunkBytes = 256LL * 1024;

// The file type in the upper half of an entry's external attributes (st_mode's S_IFMT bits).
// Archives from any system are read this way: a type that is neither file nor folder is refused.
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixRegular = 0100000;
constexpr quint32 kUnixDirectory = 0040000;
constexpr quint32 kUnixSymlink = 0120000;

// Siblings of the target folder while an extraction runs: hidden, and unique per run.
constexpr auto kStagingSuffix = ".unzip-XXXXXX";
constexpr auto kAsideSuffix = "-previous";

// Carries a worker's progress to the thread that started the extraction. The worker only stores
// the latest count and queues a delivery when none is waiting, so an archive of many small
// entries does not flood that thread's event queue.
class ProgressRelay final : public QObject
{
public:
    explicit ProgressRelay(std::function<void(qint64, qint64)> callback)
        : m_callback(std::move(callback))
    {
    }

    [[nodiscard]] bool wanted() const { return bool(m_callback); }

    // Worker side.
    void setTotal(qint64 total) { m_total.store(total); }
    void entryDone(qint64 done)
    {
        m_done.store(done);
        if (!m_queued.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { deliver(); }, Qt::QueuedConnection);
    }

    // Caller side; also called once the worker is done, so that the last count is never lost.
    void deliver()
    {
        m_queued.store(false);
        const qint64 done = m_done.load();
        if (done == m_reported)
            return;
        m_reported = done;
        m_callback(done, m_total.load());
    }

private:
    std::function<void(qint64, qint64)> m_callback;
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_queued{false};
    qint64 m_reported = 0;
};

// What the worker needs. It lives in the awaiting coroutine's frame, which outlives the worker.
struct ExtractionJob
{
    QString zipPath;
    QString targetDir;
    ExtractLimits limits;
    const std::function<bool(const QString &)> *filter = nullptr;
    const CancelToken *cancel = nullptr;
    ProgressRelay *progress = nullptr;
};

// The worker's answer: exceptions stay on the worker, the awaiting side raises its own.
struct Outcome
{
    enum Kind { extracted, cancelled, failed } kind = extracted;
    QString message; // the failure; after an extraction, an old folder that could not be removed
};

struct Cancelled
{ };

enum class EntryKind { file, folder };

void checkCancel(const ExtractionJob &job)
{
    if (job.cancel && job.cancel->isCancelled())
        throw Cancelled{};
}

QString printable(QString name) { return name.replace(QChar(0), QStringLiteral("\\0")); }

ArchiveError refused(const QString &name, const QString &reason)
{
    return ArchiveError(QStringLiteral("refused entry \"%1\": %2").arg(printable(name), reason));
}

ArchiveError damaged(const QString &zipPath, int zipError)
{
    return ArchiveError(QStringLiteral("damaged archive %1 (zip error %2)").arg(zipPath).arg(zipError));
}

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Why an entry name may not be written below the target folder; empty when it may.
QString unsafeNameReason(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("empty name");
    if (name.contains(QChar(0)))
        return QStringLiteral("NUL in the name");
    if (name.contains(u'\\'))
        return QStringLiteral("backslash in the name");
    if (name.startsWith(u'/'))
        return QStringLiteral("absolute name");
    if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == u':')
        return QStringLiteral("drive letter");
    const QList<QStringView> segments = QStringView(name).split(u'/');
    for (const QStringView segment : segments) {
        if (segment == u"..")
            return QStringLiteral("parent folder segment");
    }
    return {};
}

EntryKind entryKind(const QuaZipFileInfo64 &info)
{
    const quint32 type = (info.externalAttr >> 16) & kUnixTypeMask;
    if (type == kUnixSymlink)
        throw refused(info.name, QStringLiteral("symbolic link"));
    if (type != 0 && type != kUnixRegular && type != kUnixDirectory)
        throw refused(info.name, QStringLiteral("special file (type %1)").arg(type, 0, 8));
    return type == kUnixDirectory || info.name.endsWith(u'/') ? EntryKind::folder : EntryKind::file;
}

// Streams the archive's current entry into path. `written` counts the bytes of the whole
// extraction, as they are written: the cap holds whatever the entry headers claim.
void writeEntry(QuaZip &zip, const QString &path, const ExtractionJob &job, char *buffer, qint64 &written)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        throw ArchiveError(QStringLiteral("could not create the folder %1").arg(folder));
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly))
        throw damaged(job.zipPath, in.getZipError());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw ArchiveError(QStringLiteral("could not create %1: %2").arg(path, out.errorString()));
    for (;;) {
        checkCancel(job);
        const qint64 read = in.read(buffer, kChunkBytes);
        if (read < 0)
            throw damaged(job.zipPath, in.getZipError());
        if (read == 0)
            break;
        if (read > job.limits.maxTotalBytes - written)
            throw ArchiveError(
                QStringLiteral("the archive unpacks to more than %1 bytes").arg(job.limits.maxTotalBytes));
        if (out.write(buffer, read) != read)
            throw ArchiveError(QStringLiteral("could not write %1: %2").arg(path, out.errorString()));
        written += read;
    }
    in.close(); // checks the entry's CRC
    if (in.getZipError() != UNZ_OK)
        throw damaged(job.zipPath, in.getZipError());
}

bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

QString unusedPath(const QString &base)
{
    QString candidate = base;
    for (int i = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++i)
        candidate = base + QString::number(i);
    return candidate;
}

// Puts the unpacked folder in the target's place. The old target goes aside first and is removed
// last, so that a failed rename can put it back. Returns a note when the old one stays behind.
QString swapIn(QTemporaryDir &staging, const QString &targetPath)
{
    QDir fs;
    const QFileInfo target(targetPath);
    if (!target.exists() && !target.isSymLink()) {
        if (!fs.rename(staging.path(), targetPath))
            throw ArchiveError(QStringLiteral("could not move the unpacked folder to %1").arg(targetPath));
        staging.setAutoRemove(false);
        return {};
    }
    const QString aside = unusedPath(staging.path() + QLatin1String(kAsideSuffix));
    if (!fs.rename(targetPath, aside))
        throw ArchiveError(QStringLiteral("could not move %1 aside").arg(targetPath));
    if (!fs.rename(staging.path(), targetPath)) {
        fs.rename(aside, targetPath);
        throw ArchiveError(QStringLiteral("could not move the unpacked folder to %1").arg(targetPath));
    }
    staging.setAutoRemove(false);
    if (!removeEntry(aside))
        return QStringLiteral("extractArchive could not remove the previous folder %1").arg(aside);
    return {};
}

// The whole extraction, on a file worker. Throws ArchiveError or Cancelled; the staging folder
// goes with the unwinding.
QString runExtraction(const ExtractionJob &job)
{
    const QString targetPath = QDir::cleanPath(QFileInfo(job.targetDir).absoluteFilePath());
    const QFileInfo target(targetPath);
    if (job.targetDir.isEmpty() || target.fileName().isEmpty())
        throw ArchiveError(QStringLiteral("not a folder to unpack into: \"%1\"").arg(job.targetDir));
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        throw ArchiveError(QStringLiteral("could not create the folder %1").arg(parent));
    checkCancel(job);

    QuaZip zip(job.zipPath);
    // Names without the archive's UTF-8 flag are read as UTF-8 too, whatever the locale.
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip))
        throw damaged(job.zipPath, zip.getZipError());
    const int total = zip.getEntriesCount();
    if (total < 0)
        throw damaged(job.zipPath, zip.getZipError());
    if (total > job.limits.maxEntries)
        throw ArchiveError(QStringLiteral("the archive holds more than %1 entries").arg(job.limits.maxEntries));
    if (job.progress)
        job.progress->setTotal(total);

    QTemporaryDir staging(parent + QStringLiteral("/.") + target.fileName() + QLatin1String(kStagingSuffix));
    if (!staging.isValid())
        throw ArchiveError(
            QStringLiteral("could not create a folder beside %1: %2").arg(targetPath, staging.errorString()));
    const QString root = QDir::cleanPath(staging.path());
    const QString rootPrefix = root + u'/';

    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    qint64 written = 0;
    qint64 seen = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        checkCancel(job);
        // The directory's count can be wrong; the entries walked are what is written.
        if (++seen > job.limits.maxEntries)
            throw ArchiveError(QStringLiteral("the archive holds more than %1 entries").arg(job.limits.maxEntries));
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw damaged(job.zipPath, zip.getZipError());
        // Checked before the filter: an archive carrying a hostile name is refused whole.
        if (const QString reason = unsafeNameReason(info.name); !reason.isEmpty())
            throw refused(info.name, reason);
        const EntryKind kind = entryKind(info);
        if (!job.filter || !*job.filter || (*job.filter)(info.name)) {
            const QString path = QDir::cleanPath(rootPrefix + info.name);
            const bool inside = path.startsWith(rootPrefix) || (kind == EntryKind::folder && path == root);
            if (!inside)
                throw refused(info.name, QStringLiteral("outside the target folder"));
            if (kind == EntryKind::folder) {
                if (!QDir().mkpath(path))
                    throw ArchiveError(QStringLiteral("could not create the folder %1").arg(path));
            } else {
                writeEntry(zip, path, job, buffer.get(), written);
            }
        }
        if (job.progress)
            job.progress->entryDone(std::min<qint64>(seen, total));
    }
    if (const int error = zip.getZipError(); error != UNZ_OK && error != UNZ_END_OF_LIST_OF_FILE)
        throw damaged(job.zipPath, error);
    zip.close();
    checkCancel(job);
    return swapIn(staging, targetPath);
}

Outcome extractOnWorker(const ExtractionJob &job) noexcept
{
    try {
        return {Outcome::extracted, runExtraction(job)};
    } catch (const Cancelled &) {
        return {Outcome::cancelled, {}};
    } catch (const std::exception &e) {
        return {Outcome::failed, QString::fromUtf8(e.what())};
    } catch (...) {
        return {Outcome::failed, QStringLiteral("unknown failure while unpacking %1").arg(job.zipPath)};
    }
}

BookDownloadCancelException cancelException(const CancelToken &token)
{
    return token.reason().isEmpty() ? BookDownloadCancelException() : BookDownloadCancelException(token.reason());
}

} // namespace

ArchiveError::ArchiveError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QCoro::Task<void> extractArchive(QString zipPath, QString targetDir, ExtractOptions options)
{
    if (options.cancel && options.cancel->isCancelled())
        throw cancelException(*options.cancel);

    ProgressRelay relay(options.progress);
    const ExtractionJob job{.zipPath = zipPath,
                            .targetDir = targetDir,
                            .limits = options.limits,
                            .filter = &options.filter,
                            .cancel = options.cancel.get(),
                            .progress = relay.wanted() ? &relay : nullptr};
    QFuture<Outcome> running = QtConcurrent::run(&fileWorkerPool(), [&job] { return extractOnWorker(job); });
    const Outcome outcome = co_await running;

    switch (outcome.kind) {
    case Outcome::cancelled: throw cancelException(*options.cancel);
    case Outcome::failed: throw ArchiveError(outcome.message);
    case Outcome::extracted: break;
    }
    if (!outcome.message.isEmpty())
        PagoraLog::info(outcome.message);
    if (relay.wanted())
        relay.deliver();
}

} // namespace tindral::library
