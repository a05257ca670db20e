#pragma once

// The reader version dialog's content: the build, the environment, and for three web readers
// the version the install host offers with the state of the local folder.

#include "service/container/container.h"
#include "service/models/server/version_file_models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tindral::shell::about {

// The readers the dialog lists, in its order.
inline constexpr const char *kListedReaders[] = {"pspdf", "spinoff", "epub"};

struct ReaderFolderInfo
{
    QString path;
    bool folderExists = false;
    bool indexHtmlExists = false; // only looked at when the folder exists
};

// `<reader>_reader` in the application-support folder.
[[nodiscard]] ReaderFolderInfo readerFolderInfo(const QString &appSupportDir, const QString &reader);
[[nodiscard]] QString folderStatusText(const std::optional<ReaderFolderInfo> &info);

// The dialog's lines: maps with "type" ("header", "info" or "path") and "text"; "path" lines
// also carry "readerType" and "path". A single header line when the environment has no set.
[[nodiscard]] QVariantList versionEntries(const QString &buildString, const QString &environment,
                                          const TindralReaderVersionModel &manifest,
                                          const QHash<QString, ReaderFolderInfo> &local);

// `_VersionListModalState`: filled once the manifest is there; empty while it is loading and
// when it could not be fetched.
class VersionListModalState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
public:
    VersionListModalState(Container &container, QString buildString, QString appSupportDir, QObject *parent = nullptr);

    [[nodiscard]] QVariantList entries() const { return m_entries; }
    QCoro::Task<void> loadVersionInfo();
    // The lines for `manifest`, the environment and the reader folders as they are now.
    void applyManifest(const TindralReaderVersionModel &manifest);
    // The row at `index`: opens its folder when it is a path row whose folder exists.
    Q_INVOKABLE void openPath(int index);

Q_SIGNALS:
    void entriesChanged();

private:
    Container &m_container;
    QString m_buildString;
    QString m_appSupportDir;
    QVariantList m_entries;
};

} // namespace tindral::shell::about
