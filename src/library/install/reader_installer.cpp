/*
 * Fills the reader folders from two sources, the packages listed on the install host and the
 * shipped archives, the second standing in for the first. downloadViewerZip drives an update:
 * downloadReaderMap picks the entries for the environment, downloadReader fetches a package into a
 * temporary file, unzipWithProgress unpacks it over the reader's folder, and saveReaderVersion
 * records the version last. When the list, a download or an unpacking fails, installReaders
 * supplies the reader if it is not installed. Coroutines carry a weak reference to m_alive,
 * through which they can notice after a wait that the installer is gone.
 */
#include "library/install/reader_installer.h"

#include "library/install/install_host.h"
#include "library/install/install_preferences.h"
#include "library/zip/archive_extractor.h"
#include "platform/app_paths.h"
#include "service/http/dio_provider.h"
#include "service/log/pagora_log.h"
#include "service/rest/install_repository.h"
#include "service/util/file_util.h"
#include "shell/state/splash_progress.h"
#include "storage/pref_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace tindral::library {
namespace {

using shell::AppUpdateStatus;

constexpr auto kIndexFile = "index.html";
constexpr auto kFolderSuffix = "_reader";
constexpr auto kArchiveSuffix = "_reader.zip";
// A package while it downloads: our own name beside the reader folders, never the listed one.
constexpr auto kPackagePrefix = ".";
constexpr auto kPackageSuffix = "_reader.package";

// A reader unpacks to a few megabytes; anything far beyond is not a reader.
constexpr qint64 kMaxReaderBytes = 512LL << 20;
constexpr int kMaxReaderEntries = 20000;

constexpr int kFullPercent = 100;

QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

QString jsonText(const json::OrderedObject &object) { return QString::fromUtf8(object.toText()); }

} // namespace

const QList<ReaderKind> &readerKinds()
{
    // Entries are initialised by position, so their values must follow the field order of
    // ReaderKind. The list is built once and lives until the program ends, which keeps the
    // pointers from findReaderKind valid. Its order is also the order in which defaultNames() has
    // the readers installed.
    static const QList<ReaderKind> kinds{
        {QStringLiteral("epub"),
         storage::prefkeys::epubZip,
         {QLatin1String(kIndexFile), QStringLiteral("lib/ePub.js")},
         AppUpdateStatus::epubReaderDownload,
         AppUpdateStatus::epubReaderUnZip},
        {QStringLiteral("pspdf"),
         storage::prefkeys::pdfZip,
         {QLatin1String(kIndexFile)},
         AppUpdateStatus::pdfReaderDownload,
         AppUpdateStatus::pdfReaderUnZip},
        {QStringLiteral("spinoff"),
         storage::prefkeys::spinoffZip,
         {QLatin1String(kIndexFile)},
         AppUpdateStatus::spinoffReaderDownload,
         AppUpdateStatus::spinoffReaderUnZip},
        {QStringLiteral("story"),
         storage::prefkeys::storyZip,
         {QLatin1String(kIndexFile)},
         AppUpdateStatus::storyReaderDownload,
         AppUpdateStatus::storyReaderUnZip},
        {QStringLiteral("webtoon"),
         storage::prefkeys::webtoonZip,
         {QLatin1String(kIndexFile)},
         AppUpdateStatus::webtoonReaderDownload,
         AppUpdateStatus::webtoonReaderUnZip},
    };
    return kinds;
}

// Matches the exact name, case included: "epub" gives its entry, "EPUB" gives null.
const ReaderKind *findReaderKind(const QString &name)
{
    const QList<ReaderKind> &kinds = readerKinds();
    const auto it = std::ranges::find(kinds, name, &ReaderKind::name);
    return it == kinds.end() ? nullptr : &*it;
}

ReaderInstaller::ReaderInstaller(Container &container, QString shippedFolder)
    : m_container(container)
    , m_shippedFolder(std::move(shippedFolder))
{
}

QStringList ReaderInstaller::defaultNames()
{
    QStringList names;
    for (const ReaderKind &kind : readerKinds())
        names.append(kind.name);
    return names;
}

QString ReaderInstaller::readerFolder(const QString &name)
{
    return QDir(platform::appSupportDir()).filePath(name + QLatin1String(kFolderSuffix));
}

QCoro::Task<void> ReaderInstaller::installReaders(QStringList names)
{
    // The weak reference lives in the coroutine's own frame, so it can still be tested once the
    // installer, and m_alive with it, has been destroyed.
    const std::weak_ptr<const bool> alive = m_alive;
    // One after another: each extraction is awaited before the next reader is looked at.
    for (const QString &name : std::as_const(names)) {
        if (alive.expired())
            co_return;
        if (isReaderInstalled(name))
            continue;
        // Reset for each reader: a failure is logged and the loop goes on, so one bad archive does
        // not keep the remaining readers from being installed.
        std::optional<QString> failure;
        try {
            co_await installReaderFromAsset(name);
        } catch (const std::exception &e) {
            failure = describe(e);
        }
        if (failure)
            PagoraLog::error(QStringLiteral("Reader installation error"), {.error = *failure});
    }
}

bool ReaderInstaller::isReaderInstalled(const QString &name) const
{
    // An unknown name counts as not installed. installReaders then passes it on to
    // installReaderFromAsset, whose exception ends up in the log.
    const ReaderKind *kind = findReaderKind(name);
    if (!kind)
        return false;
    const QDir folder(readerFolder(name));
    return std::ranges::all_of(kind->requiredFiles,
                               [&folder](const QString &file) { return QFileInfo(folder.filePath(file)).isFile(); });
}

QCoro::Task<void> ReaderInstaller::installReaderFromAsset(QString name)
{
    if (!findReaderKind(name))
        throw ArchiveError(QStringLiteral("no shipped reader named \"%1\"").arg(name));
    // With the default folder, "epub" gives ":/readers/epub_reader.zip".
    const QString archive = m_shippedFolder + u'/' + name + QLatin1String(kArchiveSuffix);
    if (!QFileInfo::exists(archive))
        throw ArchiveError(QStringLiteral("the shipped reader %1 is missing").arg(archive));
    ExtractOptions options;
    // 512LL << 20 is 536,870,912 bytes. Shipped archives are held to the same limits as downloaded
    // packages.
    options.limits = {.maxTotalBytes = kMaxReaderBytes, .maxEntries = kMaxReaderEntries};
    const QString folder = readerFolder(name);
    co_await extractArchive(archive, folder, std::move(options));
}

// Uses only its parameters and locals, which the coroutine frame owns, so it needs no m_alive test
// after the wait. A callback that touches the installer has to make that test itself.
QCoro::Task<bool> ReaderInstaller::unzipWithProgress(QString archive, QString targetFolder,
                                                     std::function<void(double)> onProgress)
{
    PagoraLog::info(QStringLiteral("unzipDownloadedFile"));
    ExtractOptions options;
    options.limits = {.maxTotalBytes = kMaxReaderBytes, .maxEntries = kMaxReaderEntries};
    if (onProgress) {
        // The callback is copied into the lambda because it is needed again after the extraction.
        // With 5 of 20 done it receives 0.25; a total of 0 is passed over, which avoids dividing
        // by zero.
        options.progress = [onProgress](qint64 done, qint64 total) {
            if (total > 0)
                onProgress(double(done) / double(total));
        };
    }
    std::optional<QString> failure;
    try {
        co_await extractArchive(archive, targetFolder, std::move(options));
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (failure) {
        PagoraLog::error(QStringLiteral("File operation error"),
                         {.error = QStringLiteral("%1 → %2: %3").arg(archive, targetFolder, *failure)});
        co_return false;
    }
    // Reported separately so that the caller reaches 1.0 even when the total was 0 and the lambda
    // never passed anything on.
    if (onProgress)
        onProgress(1.0);
    co_return true;
}

QCoro::Task<void> ReaderInstaller::downloadViewerZip()
{
    PagoraLog::info(QStringLiteral("downloadViewerZip"));
    const std::weak_ptr<const bool> alive = m_alive;
    const bool isDev = InstallPreferences(m_container).isDevNetwork();
    const std::optional<EnvModel> listed = co_await downloadReaderMap();
    // An empty result ends the run here: when the list could not be read, downloadReaderMap has
    // already turned to the shipped archives.
    if (!listed || alive.expired())
        co_return;
    // Created only after the m_alive test, because its constructor looks up the store in the
    // container.
    const InstallPreferences prefs(m_container);

    const QList<std::pair<QString, ReaderModel>> entries = listed->readers();
    for (const std::pair<QString, ReaderModel> &entry : entries) {
        const QString name = entry.first;
        const ReaderModel model = entry.second;
        const QString folder = readerFolder(name);
        PagoraLog::debug(QStringLiteral("epubReaderFolderPath ") + folder);
        PagoraLog::debug(QStringLiteral("readerModel ") + jsonText(model.toJson()));
        // The other readers are still brought up to date.
        if (!model.name || !model.version) {
            PagoraLog::error(QStringLiteral("downloadViewerZip skipped the %1 reader: its entry lacks %2")
                                 .arg(name, model.name ? QStringLiteral("version") : QStringLiteral("name")));
            continue;
        }
        const bool hasIndex = QFileInfo(QDir(folder).filePath(QLatin1String(kIndexFile))).isFile();
        PagoraLog::info(QStringLiteral("downloadViewerZip isDev : %1 env : %2 reader version : %3")
                            .arg(storage::PrefHelper::flagText(isDev), prefs.environment(), *model.version));
        // On a developer network the stored version is ignored, so each listed reader is fetched
        // again on every run.
        const bool upToDate = !isDev && isReaderUpToDate(name, *model.version);
        // Both conditions must hold. With "1.4" stored and "1.4" listed, a folder without
        // index.html is still downloaded again. Versions are compared as text for equality, not
        // order, so a listed "1.3" replaces an installed "1.4".
        if (hasIndex && upToDate)
            continue;

        const ReaderKind *kind = findReaderKind(name);
        setStatus(kind->downloadStatus);
        // For "epub" this is ".epub_reader.package" in the support folder.
        const QString package = QDir(platform::appSupportDir())
                                    .filePath(QLatin1String(kPackagePrefix) + name + QLatin1String(kPackageSuffix));
        const bool downloaded = co_await downloadReader(*model.name, package, name);
        if (alive.expired())
            co_return;
        // downloadReader has already logged the failure and seen to a missing reader, so there is
        // nothing left to do for this entry.
        if (!downloaded)
            continue;

        setStatus(kind->unzipStatus);
        // Runs while the extraction is under way, when the installer may already be gone, hence
        // its own test. The fraction is cut down to a whole percentage: 0.256 shows as 25.
        const std::function<void(double)> onProgress = [this, alive](double fraction) {
            if (!alive.expired())
                setPercent(int(fraction * kFullPercent));
        };
        const bool unpacked = co_await unzipWithProgress(package, folder, onProgress);
        // Removed whether or not the unpacking succeeded, and before the m_alive test, so that an
        // early return does not leave the package behind.
        FileUtil::removeFile(package);
        if (alive.expired())
            co_return;
        if (unpacked) {
            // Saved only after the new folder is in place. If it were saved earlier, a failed
            // unpacking would look up to date on the next run and would not be tried again.
            saveReaderVersion(name, *model.version);
        } else {
            // The reader that was there stays; only a missing one comes from the shipped archive.
            const QStringList missing{name};
            co_await installReaders(missing);
        }
    }
}

QCoro::Task<std::optional<EnvModel>> ReaderInstaller::downloadReaderMap()
{
    PagoraLog::info(QStringLiteral("downloadReaderMap"));
    const std::weak_ptr<const bool> alive = m_alive;
    // Read before the wait, so the entry is chosen for the environment that was set when the
    // request began.
    const QString environment = InstallPreferences(m_container).environment();
    std::optional<TindralReaderVersionModel> model;
    std::optional<QString> failure;
    try {
        const InstallRepositoryProvider repository = installRepositoryProvider(m_container);
        QCoro::Task<TindralReaderVersionModel> reading = repository.getReaderVersion();
        model = co_await std::move(reading);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (alive.expired())
        co_return std::nullopt;
    // The fallback runs here and not in the handler above, because C++ does not allow co_await
    // inside a catch block. The same pattern recurs in downloadReader.
    if (failure) {
        PagoraLog::error(QStringLiteral("downloadReaderMap error"), {.error = *failure});
        const QStringList all = defaultNames();
        co_await installReaders(all);
        co_return std::nullopt;
    }
    PagoraLog::info(QStringLiteral("tindralReaderVersion %1 %2").arg(jsonText(model->toJson()), environment));
    co_return model->forEnvironment(environment);
}

QCoro::Task<bool> ReaderInstaller::downloadReader(QString fileName, QString filePath, QString name)
{
    const std::weak_ptr<const bool> alive = m_alive;
    const InstallHost host = m_container.read<InstallHost>();
    PagoraLog::debug(QStringLiteral("downloadReader %1%2 lastPath %3 filePath %4")
                         .arg(host.base, QLatin1String(kReaderFolderPath), fileName, filePath));
    std::optional<QString> failure;
    try {
        // Inside the try block so that a refused file name takes the same path as a failed
        // transfer: logged, then the shipped archive if the reader is missing.
        const QUrl url = installFileUrl(host, QLatin1String(kReaderFolderPath), fileName);
        const std::function<void(qint64, qint64)> progress = [this, alive](qint64 received, qint64 total) {
            // Without a known total there is no percentage to show. The product is formed in 64
            // bits before the division and rounds down: 2,000,000 of 3,000,000 bytes gives 66.
            if (total > 0 && !alive.expired())
                setPercent(int(received * kFullPercent / total));
        };
        std::shared_ptr<HttpClient> http = dioProvider(m_container);
        co_await downloadInstallFile(std::move(http), url, filePath, progress);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!failure)
        co_return true;
    // The fallback reads members, so it is skipped once the installer has been destroyed.
    if (alive.expired())
        co_return false;
    PagoraLog::error(QStringLiteral("downloadReaderMap error"), {.error = *failure});
    const QStringList missing{name};
    co_await installReaders(missing);
    co_return false;
}

bool ReaderInstaller::isReaderUpToDate(const QString &name, const QString &version) const
{
    const ReaderKind *kind = findReaderKind(name);
    if (!kind)
        return false;
    // An absent preference is an empty optional and equals no string, so a reader without a stored
    // version is out of date whatever the list says.
    return InstallPreferences(m_container).get(kind->versionKey) == version;
}

void ReaderInstaller::saveReaderVersion(const QString &name, const QString &version)
{
    const ReaderKind *kind = findReaderKind(name);
    if (!kind)
        return;
    // A version that cannot be saved does not undo the installation. The reader stays in place,
    // and the next run downloads it again if the stored version still differs.
    try {
        InstallPreferences(m_container).set(kind->versionKey, version);
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("downloadReaderMap error"), {.error = describe(e)});
    }
}

void ReaderInstaller::setStatus(AppUpdateStatus status)
{
    m_container.read<shell::AppUpdateStatusState>().setValue(status);
    // Each download or unzip step counts from 0 again.
    setPercent(0);
}

// Needs a living container, which is why both progress callbacks test m_alive before calling it.
void ReaderInstaller::setPercent(int percent) { m_container.read<shell::FileDownloadPercentState>().setValue(percent); }

} // namespace tindral::library
