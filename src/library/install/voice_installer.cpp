/*
 * Unpacks the voice archive into a staging folder and renames the finished "voices" folder into
 * place. installVoices skips the work when the target exists, resets the shown state and
 * percentage, and runs unzipVoices at most twice. unzipVoices throws on failure; installVoices
 * turns those errors into log lines and a bool. Both work on copies after a suspension, because
 * the installer may be gone by then.
 */
#include "library/install/voice_installer.h"

#include "library/zip/archive_extractor.h"
#include "platform/app_paths.h"
#include "service/log/pagora_log.h"
#include "service/util/file_util.h"
#include "shell/state/splash_progress.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace tindral::library {
namespace {

// Where the archive unpacks before its "voices" folder moves into place: a hidden sibling of ours.
constexpr auto kStagingFolder = ".voices-install";
// 2LL << 30 is 2,147,483,648 bytes (2 GiB); the LL keeps the shift out of int, where it would
// overflow.
constexpr qint64 kMaxVoiceBytes = 2LL << 30;
constexpr int kMaxVoiceEntries = 50000;
constexpr int kFullPercent = 100;

QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

bool isVoiceEntry(const QString &name)
{
    // The slash is part of the prefix: "voices/a.bin" passes, while "voices-old/a.bin" and a bare
    // "voices" do not.
    static const QString prefix = QLatin1String(VoiceInstaller::kVoicesFolder) + u'/';
    return name.startsWith(prefix);
}

} // namespace

VoiceInstaller::VoiceInstaller(Container &container, QString archive)
    : m_container(container)
    , m_archive(std::move(archive))
{
}

QString VoiceInstaller::getSupportParentPath()
{
    // cleanPath drops a trailing slash first. Without it "/data/app/" would give "/data/app"
    // instead of "/data".
    return QFileInfo(QDir::cleanPath(platform::appSupportDir())).absolutePath();
}

QCoro::Task<bool> VoiceInstaller::installVoices()
{
    const QString base = getSupportParentPath();
    PagoraLog::debug(QStringLiteral("dir.path windows ") + base);
    const QString voices = QDir(base).filePath(QLatin1String(kVoicesFolder));
    if (QFileInfo::exists(voices))
        co_return true;
    const std::weak_ptr<const bool> alive = m_alive;
    m_container.read<shell::AppUpdateStatusState>().setValue(shell::AppUpdateStatus::voiceUnZip);
    m_container.read<shell::FileDownloadPercentState>().setValue(0);

    for (int attempt = 1;; ++attempt) {
        std::optional<QString> failure;
        try {
            co_await unzipVoices(base);
        } catch (const std::exception &e) {
            failure = describe(e);
        }
        if (!failure)
            co_return true;
        // Another round would read m_archive and m_container, so a failure that arrives after the
        // installer has gone must stop here.
        if (alive.expired())
            co_return false;
        PagoraLog::error(QStringLiteral("downloadReaderMap error"), {.error = *failure});
        if (attempt == 2) {
            PagoraLog::error(QStringLiteral("The voices could not be installed; reading aloud stays unavailable"));
            co_return false;
        }
    }
}

QCoro::Task<void> VoiceInstaller::unzipVoices(QString base)
{
    // Copied so that the error messages after the extraction do not need the member.
    const QString archive = m_archive;
    if (!QFileInfo::exists(archive))
        throw ArchiveError(QStringLiteral("no voice archive at %1").arg(archive));
    const QDir baseDir(base);
    const QString voices = baseDir.filePath(QLatin1String(kVoicesFolder));
    const QString staging = baseDir.filePath(QLatin1String(kStagingFolder));

    // A guarded pointer: the holder may go while the entries are still being written.
    const QPointer<shell::FileDownloadPercentState> percent = &m_container.read<shell::FileDownloadPercentState>();
    ExtractOptions options;
    options.limits = {.maxTotalBytes = kMaxVoiceBytes, .maxEntries = kMaxVoiceEntries};
    options.filter = isVoiceEntry;
    options.progress = [percent](qint64 done, qint64 total) {
        // A total of 0 would divide by zero. With done 512 and total 2048 the value is 51200 /
        // 2048 = 25.
        if (total > 0 && percent)
            percent->setValue(int(done * kFullPercent / total));
    };
    // Unpacked whole into the staging folder (replaced on success), then its "voices" moves in.
    co_await extractArchive(archive, staging, std::move(options));
    const QString unpacked = QDir(staging).filePath(QLatin1String(kVoicesFolder));
    const bool hasVoices = QFileInfo(unpacked).isDir();
    // QDir::rename does not replace an existing folder, so an old one goes first, but only once
    // its replacement is unpacked.
    if (hasVoices && QFileInfo::exists(voices))
        FileUtil::removeFile(voices);
    const bool moved = hasVoices && QDir().rename(unpacked, voices);
    // Done before either throw below, so both failures pass through the cleanup.
    FileUtil::removeFile(staging);
    if (!hasVoices)
        throw ArchiveError(QStringLiteral("%1 holds no \"voices\" folder").arg(archive));
    if (!moved)
        throw ArchiveError(QStringLiteral("could not move the voices to %1").arg(voices));
}

} // namespace tindral::library
