/*
 * Builds the rows of the reader version dialog from a fetched manifest, the stored environment and
 * a look at the local reader folders. loadVersionInfo() fetches the manifest and hands it to
 * applyManifest(), which checks the folder of each listed reader, lets versionEntries() lay out
 * the rows and signals the change. The rows are plain maps, and the path rows carry the folder
 * that openPath() later opens. The container is held by reference, so it must outlive the state.
 */
#include "shell/about/version_info.h"

#include "platform/folder_opener.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/rest/install_repository.h"
#include "service/util/detached.h"
#include "shell/about/folder_opener_provider.h"
#include "storage/pref_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tindral::shell::about {
namespace {

constexpr auto kIndexHtml = "index.html";
constexpr auto kReaderFolderSuffix = "_reader";

QVariantMap line(const QString &type, const QString &text) { return {{u"type"_s, type}, {u"text"_s, text}}; }

// None for a name outside the three; versionEntries() then shows the version as unknown.
std::optional<ReaderModel> readerOf(const EnvModel &set, const QString &reader)
{
    if (reader == u"pspdf"_s)
        return set.pspdf;
    if (reader == u"spinoff"_s)
        return set.spinoff;
    if (reader == u"epub"_s)
        return set.epub;
    return std::nullopt;
}

QString readerHeading(const QString &reader)
{
    if (reader == u"pspdf"_s)
        return u"● PDF 리더"_s;
    if (reader == u"spinoff"_s)
        return u"● 콘텐츠 리더"_s;
    // Any other name gets the EPUB heading too, so a new entry in kListedReaders needs its own
    // branch here and in readerOf().
    return u"● EPUB 리더"_s;
}

} // namespace

ReaderFolderInfo readerFolderInfo(const QString &appSupportDir, const QString &reader)
{
    ReaderFolderInfo info;
    // For example, "/data" and "epub" give "/data/epub_reader".
    info.path = QDir(appSupportDir).filePath(reader + QLatin1String(kReaderFolderSuffix));
    info.folderExists = QFileInfo(info.path).isDir();
    info.indexHtmlExists = info.folderExists && QFileInfo::exists(QDir(info.path).filePath(QLatin1String(kIndexHtml)));
    return info;
}

QString folderStatusText(const std::optional<ReaderFolderInfo> &info)
{
    // No info means the folder was not looked at, which differs from a folder looked for and not
    // found.
    if (!info)
        return u"알 수 없음"_s;
    if (!info->folderExists)
        return u"❌ 폴더 없음"_s;
    return info->indexHtmlExists ? u"✅ 정상"_s : u"⚠️ 파일 없음"_s;
}

// Two header rows, then four rows for each reader: heading, version, path and status. With the
// three listed readers that makes 14 rows, the path rows at indexes 4, 8 and 12.
QVariantList versionEntries(const QString &buildString, const QString &environment,
                            const TindralReaderVersionModel &manifest, const QHash<QString, ReaderFolderInfo> &local)
{
    // Stays empty for an environment that matches none of the three names, and the single header
    // row is returned.
    std::optional<EnvModel> set;
    QString label;
    if (environment == envnames::production) {
        set = manifest.release;
        label = u"프로덕션"_s;
    } else if (environment == envnames::stage) {
        set = manifest.stage;
        label = u"스테이지"_s;
    } else if (environment == envnames::development) {
        set = manifest.dev;
        label = u"개발"_s;
    }
    if (!set)
        return {line(u"header"_s, u"환경 정보를 찾을 수 없습니다."_s)};

    QVariantList entries{line(u"header"_s, u"버전: "_s + buildString), line(u"header"_s, u"환경: "_s + label)};
    for (const char *name : kListedReaders) {
        const QString reader = QString::fromLatin1(name);
        const std::optional<ReaderModel> offered = readerOf(*set, reader);
        // Covers both a reader the set lacks and a reader listed without a version.
        const QString version = offered && offered->version ? *offered->version : u"정보 없음"_s;
        const std::optional<ReaderFolderInfo> info
            = local.contains(reader) ? std::optional<ReaderFolderInfo>(local.value(reader)) : std::nullopt;
        const QString path = info ? info->path : QString();
        // The text is for display; the bare path goes under its own key, so openPath() need not
        // parse the text. It is empty when the reader has no local info.
        QVariantMap pathLine = line(u"path"_s, u"   ├ 경로: "_s + path);
        pathLine.insert(u"readerType"_s, reader);
        pathLine.insert(u"path"_s, path);
        entries << line(u"header"_s, readerHeading(reader)) << line(u"info"_s, u"   ├ 버전: "_s + version) << pathLine
                << line(u"info"_s, u"   └ 상태: "_s + folderStatusText(info));
    }
    return entries;
}

VersionListModalState::VersionListModalState(Container &container, QString buildString, QString appSupportDir,
                                             QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_buildString(std::move(buildString))
    , m_appSupportDir(std::move(appSupportDir))
{
}

QCoro::Task<void> VersionListModalState::loadVersionInfo()
{
    // The dialog can close and delete this object during the fetch, so the guard is taken before
    // the co_await and tested before a member is touched again.
    const QPointer<VersionListModalState> self(this);
    Container &container = m_container;
    TindralReaderVersionModel manifest;
    try {
        const InstallRepositoryProvider repository = installRepositoryProvider(container);
        QCoro::Task<TindralReaderVersionModel> fetching = repository.getReaderVersion();
        manifest = co_await fetching;
    } catch (const std::exception &e) {
        // The box stays empty; the member is not told.
        PagoraLog::debug(u"loadVersionInfo: reader manifest failed: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self)
        co_return; // closed before the manifest came
    applyManifest(manifest);
}

void VersionListModalState::applyManifest(const TindralReaderVersionModel &manifest)
{
    const auto *prefs = m_container.find<storage::PrefHelper>();
    const QString environment = prefs ? prefs->getEnv() : QString();
    QHash<QString, ReaderFolderInfo> local;
    for (const char *name : kListedReaders)
        local.insert(QString::fromLatin1(name), readerFolderInfo(m_appSupportDir, QString::fromLatin1(name)));
    m_entries = versionEntries(m_buildString, environment, manifest, local);
    Q_EMIT entriesChanged();
}

void VersionListModalState::openPath(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    const QVariantMap entry = m_entries.at(index).toMap();
    const QString path = entry.value(u"path"_s).toString();
    // The folder is looked at again because it may have been removed since the rows were built.
    if (entry.value(u"type"_s).toString() != u"path"_s || path.isEmpty() || !QFileInfo(path).isDir())
        return;
    platform::FolderOpener &opener = m_container.read<platform::FolderOpener>();
    // The path is copied into the coroutine frame, so the opening does not depend on this object;
    // a failure is only logged.
    runDetached(
        [](platform::FolderOpener &folders, QString folder) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> opening = folders.openFolder(folder);
            const std::optional<QString> failure = co_await opening;
            if (failure)
                PagoraLog::debug(u"error: "_s + *failure);
        }(opener, path),
        u"openFolder"_s);
}

} // namespace tindral::shell::about
