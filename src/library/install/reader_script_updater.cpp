/*
 * Updates a single script inside a reader's folder without replacing the whole reader. Both public
 * download methods hand a ReaderScript description to update(), which asks downloadEpubJsJson for
 * the listed version, compares it with the stored one and has replaceScript swap the file. The
 * order matters: the reader is installed first, the script replaced next and the version stored
 * last. ReaderInstaller supplies the folder and serves as the fallback when the list or the
 * download fails.
 */
#include "library/install/reader_script_updater.h"

#include "library/install/install_host.h"
#include "library/install/install_preferences.h"
#include "library/install/reader_installer.h"
#include "service/http/dio_provider.h"
#include "service/log/pagora_log.h"
#include "service/rest/install_repository.h"
#include "storage/pref_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tindral::library {
namespace {

// The new script while it downloads and is checked, beside the one in use.
constexpr auto kIncomingSuffix = ".incoming";

QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The message is stored as UTF-8, which describe() decodes again, so paths with non-ASCII
// characters reach the log intact.
class ScriptError final : public std::runtime_error
{
public:
    explicit ScriptError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace

ReaderScriptUpdater::ReaderScriptUpdater(Container &container)
    : m_container(container)
{
}

const ReaderScript &ReaderScriptUpdater::epubScript()
{
    // Initialised by position: the values must stay in the field order of ReaderScript, here and
    // in comicScript().
    static const ReaderScript script{false,
                                     QStringLiteral("epub"),
                                     QStringLiteral("lib/ePub.js"),
                                     storage::prefkeys::epub,
                                     storage::prefkeys::epubPath,
                                     QStringLiteral("downloadReaderMap error")};
    return script;
}

const ReaderScript &ReaderScriptUpdater::comicScript()
{
    static const ReaderScript script{true,
                                     QStringLiteral("webtoon"),
                                     QStringLiteral("lib/comic.js"),
                                     storage::prefkeys::comic,
                                     storage::prefkeys::comicJsPath,
                                     QStringLiteral("downloadComicJsFiles error")};
    return script;
}

// For the comic script this gives "webtoon_reader/lib/comic.js" below the support folder.
QString ReaderScriptUpdater::scriptPath(const ReaderScript &script)
{
    return QDir(ReaderInstaller::readerFolder(script.reader)).filePath(script.relativePath);
}

QCoro::Task<std::optional<VersionModel>> ReaderScriptUpdater::downloadEpubJsJson(bool isComic)
{
    const std::weak_ptr<const bool> alive = m_alive;
    const QString environment = InstallPreferences(m_container).environment();
    std::optional<TindralJsVersionModel> model;
    std::optional<QString> failure;
    try {
        const InstallRepositoryProvider repository = installRepositoryProvider(m_container);
        QCoro::Task<TindralJsVersionModel> reading = repository.getJsVersion();
        model = co_await std::move(reading);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (alive.expired())
        co_return std::nullopt;
    // The EPUB reader is the fallback here even when the comic script was asked for. update() then
    // installs the reader that belongs to its own script.
    if (failure) {
        PagoraLog::error(QStringLiteral("downloadReaderMap error"), {.error = *failure});
        const QStringList epub{epubScript().reader};
        co_await m_container.read<ReaderInstaller>().installReaders(epub);
        co_return std::nullopt;
    }
    PagoraLog::debug(QStringLiteral("downloadEpubJsJson env : %1 Model : %2")
                         .arg(environment, QString::fromUtf8(model->toJson().toText())));
    const std::optional<EpubJsModel> listed = model->forEnvironment(environment);
    if (!listed)
        co_return std::nullopt;
    co_return listed->scriptsFor(isComic);
}

// Not a coroutine itself, it only passes on the task. update() takes the description by value, so
// its frame holds a copy across the waits.
QCoro::Task<void> ReaderScriptUpdater::downloadJsFiles() { return update(epubScript()); }

QCoro::Task<void> ReaderScriptUpdater::downloadComicJsFiles() { return update(comicScript()); }

QCoro::Task<void> ReaderScriptUpdater::update(ReaderScript script)
{
    const std::weak_ptr<const bool> alive = m_alive;
    ReaderInstaller &readers = m_container.read<ReaderInstaller>();
    const QStringList fallback{script.reader};
    const std::optional<VersionModel> model = co_await downloadEpubJsJson(script.isComic);
    if (alive.expired())
        co_return;
    // An entry without a name or version cannot be downloaded or compared, so it is treated like
    // no entry: only a missing reader is installed.
    if (!model || !model->version || !model->name) {
        co_await readers.installReaders(fallback);
        co_return;
    }
    PagoraLog::debug(
        QStringLiteral("%1 model %2")
            .arg(script.isComic ? QStringLiteral("downloadComicJsFiles") : QStringLiteral("downloadJsFiles"),
                 QString::fromUtf8(model->toJson().toText())));

    InstallPreferences prefs(m_container);
    const QString target = scriptPath(script);
    // Stored before the version comparison, so the path is written even when the script turns out
    // to be current. A failure here is logged and does not stop the update.
    try {
        prefs.set(script.pathKey, target);
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Error setting epub path"), {.error = describe(e)});
    }
    const std::optional<QString> stored = prefs.get(script.versionKey);
    // Skips the download only if the file exists and a non-empty stored version equals the listed
    // one. With "2.1" stored and "2.1" listed but the file deleted, the script is fetched again.
    if (QFileInfo(target).isFile() && stored && !stored->isEmpty() && *stored == *model->version)
        co_return;

    std::optional<QString> failure;
    try {
        // The script lives in its reader's folder: a missing reader comes first, so that its
        // installation cannot replace the new script afterwards.
        co_await readers.installReaders(fallback);
        if (alive.expired())
            co_return;
        co_await replaceScript(script, *model);
        if (alive.expired())
            co_return;
        // Reached only after the rename succeeded. After a failed replacement the old version
        // stays stored, so the next run tries again.
        prefs.set(script.versionKey, *model->version);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    // Handled after the try block because a catch block cannot contain co_await. installReaders
    // leaves an installed reader alone, so a failed update does not reset a working one.
    if (failure && !alive.expired()) {
        PagoraLog::error(script.errorText, {.error = *failure});
        co_await readers.installReaders(fallback);
    }
}

QCoro::Task<void> ReaderScriptUpdater::replaceScript(ReaderScript script, VersionModel model)
{
    const QString target = scriptPath(script);
    // Kept in the target's own folder because a rename works only within one file system.
    const QString incoming = target + QLatin1String(kIncomingSuffix);
    const QString folder = QFileInfo(target).absolutePath();
    // Succeeds as well when the folder already exists. It may not, since installReaders logs its
    // failures instead of throwing.
    if (!QDir().mkpath(folder))
        throw ScriptError(QStringLiteral("could not create the folder %1").arg(folder));

    const InstallHost host = m_container.read<InstallHost>();
    const QUrl url = installFileUrl(host, QLatin1String(kScriptFolderPath), *model.name);
    std::shared_ptr<HttpClient> http = dioProvider(m_container);
    // From here on only parameters and locals are used, so the m_alive test is left to update().
    co_await downloadInstallFile(std::move(http), url, incoming, {});

    const qint64 received = QFileInfo(incoming).size();
    // Without a listed size the check is skipped. If 48,000 bytes are listed and 47,120 arrived,
    // the incoming file is deleted and the script in use stays untouched.
    if (model.size && *model.size != received) {
        QFile::remove(incoming);
        throw ScriptError(
            QStringLiteral("%1 is %2 bytes, listed as %3").arg(*model.name).arg(received).arg(*model.size));
    }
    // rename(2): the old script is replaced in one step, never missing in between.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(incoming).toStdString(), QFile::encodeName(target).toStdString(), error);
    // The error_code form of rename does not throw on a failed move, which leaves room to delete
    // the incoming file before reporting it.
    if (error) {
        QFile::remove(incoming);
        throw ScriptError(QStringLiteral("could not move %1 onto %2: %3")
                              .arg(incoming, target, QString::fromStdString(error.message())));
    }
}

} // namespace tindral::library
