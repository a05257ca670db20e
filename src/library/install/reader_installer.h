#pragma once

// Puts the five web readers in place under the application-support folder and keeps them
// current: a missing or incomplete reader comes from the archive shipped among the resources,
// and a reader listed with another version on the install host replaces the folder. A folder is
// only ever replaced whole, once the new one is unpacked: a failed download or extraction leaves
// the reader that was there.

#include "service/container/container.h"
#include "service/models/server/version_file_models.h"
#include "shell/state/app_update_status.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tindral::library {

// One web reader and what belongs to it.
struct ReaderKind
{
    QString name; // "epub": also the entry of the version file
    QString versionKey; // the preference holding the version installed from the install host
    // Below its folder: what makes it count as installed. The EPUB reader alone names its script,
    // so an update laid out otherwise is not taken for a broken reader and replaced.
    QStringList requiredFiles;
    shell::AppUpdateStatus downloadStatus;
    shell::AppUpdateStatus unzipStatus;
};

// epub, pspdf, spinoff, story, webtoon.
[[nodiscard]] const QList<ReaderKind> &readerKinds();
[[nodiscard]] const ReaderKind *findReaderKind(const QString &name);

class ReaderInstaller final
{
public:
    // Where the shipped archives "<name>_reader.zip" lie.
    static constexpr auto kShippedReaders = ":/readers";
    static constexpr auto kReaderFolderPath = "/fpcv-reader";

    explicit ReaderInstaller(Container &container, QString shippedFolder = QString::fromLatin1(kShippedReaders));

    [[nodiscard]] static QStringList defaultNames();
    // <support>/<name>_reader
    [[nodiscard]] static QString readerFolder(const QString &name);

    // Installs each missing or incomplete reader of `names` from its shipped archive, one after
    // another. An installed reader is never replaced here. Never throws.
    QCoro::Task<void> installReaders(QStringList names = defaultNames());
    // The folder holds index.html, and the EPUB reader's lib/ePub.js.
    [[nodiscard]] bool isReaderInstalled(const QString &name) const;
    // Unpacks the shipped archive into the reader's folder, streaming from the resource. Throws
    // when the reader is unknown or its archive cannot be unpacked; the folder is then as it was.
    QCoro::Task<void> installReaderFromAsset(QString name);
    // Unpacks `archive` into `targetFolder` (replaced whole on success), reporting k/n after
    // each entry and 1.0 at the end of a successful extraction. False when it failed: the target
    // is left as it was and the failure is logged. The archive itself is left to the caller.
    QCoro::Task<bool> unzipWithProgress(QString archive, QString targetFolder,
                                        std::function<void(double fraction)> onProgress = {});

    // Brings every reader the install host lists for the current environment to its listed
    // version, showing the steps on the splash screen. Never throws.
    QCoro::Task<void> downloadViewerZip();
    // The readers listed for the current environment; none when the version file cannot be had
    // (the missing readers are then installed from the shipped archives) or the environment has
    // no entry.
    QCoro::Task<std::optional<EnvModel>> downloadReaderMap();
    // Downloads the package `fileName` of the install host into `filePath`, writing the
    // percentage. False on failure, after installing the reader `name` when it is missing.
    QCoro::Task<bool> downloadReader(QString fileName, QString filePath, QString name);
    [[nodiscard]] bool isReaderUpToDate(const QString &name, const QString &version) const;
    void saveReaderVersion(const QString &name, const QString &version);

private:
    void setStatus(shell::AppUpdateStatus status);
    void setPercent(int percent);

    Container &m_container;
    QString m_shippedFolder;
    // Coroutines suspended while the container goes check it before they touch anything again.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::ReaderInstaller>
{
    static std::unique_ptr<library::ReaderInstaller> create(Container &container)
    {
        return std::make_unique<library::ReaderInstaller>(container);
    }
};
} // namespace tindral
