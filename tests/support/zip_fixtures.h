#pragma once

// Archives for the extraction tests and the download benchmark, written with QuaZip into a
// folder of the caller's: ordinary books, damaged ones, and the hostile shapes an archive from
// outside can take (climbing names, links, bombs).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace tindral::test {

// st_mode file types and permissions, as they go into an entry's external attributes.
inline constexpr quint32 kZipModeFile = 0100644;
inline constexpr quint32 kZipModeFolder = 0040755;
inline constexpr quint32 kZipModeSymlink = 0120777;
inline constexpr quint32 kZipModeFifo = 0010644;
inline constexpr quint32 kZipModeCharDevice = 0020644;

// One entry of a fixture archive. A name ending in "/" is a folder.
struct ZipEntrySpec
{
    QString name;
    QByteArray content;
    // For the upper half of the external attributes; 0 writes none, as archivers of systems
    // without Unix modes do.
    quint32 unixMode = 0;
    // Zero bytes after content, written a chunk at a time (bombs, large entries).
    qint64 zeroBytes = 0;
    bool stored = false; // no compression
};

// An archive's expected content: relative path → bytes; folders end in "/" and hold nothing.
using ZipTree = QMap<QString, QByteArray>;

// Writes a new archive at path holding the entries in order, names in UTF-8. Every helper here
// throws std::runtime_error when a file cannot be written.
void writeZip(const QString &path, const QList<ZipEntrySpec> &entries);
// Replaces every occurrence of `from` in the archive file by `to` (same length): a way to put
// bytes into names that QuaZip itself would not write, or to spoil an entry's stored data.
void replaceBytes(const QString &path, const QByteArray &from, const QByteArray &to);
// Makes the headers of the archive's first entry claim another uncompressed size.
void setDeclaredSize(const QString &path, quint32 size);

// Each call writes its archive into the folder (named after the fixture) and returns its path.
class ZipFixtures
{
public:
    explicit ZipFixtures(QString folder);

    // A small book: folder entries and folders only implied by file names, an empty file, an
    // empty folder, a stored entry, a Korean name, entries with and without Unix modes.
    [[nodiscard]] QString normalTree() const;
    [[nodiscard]] static ZipTree normalTreeFiles();
    [[nodiscard]] QString emptyArchive() const;
    // The normal tree cut in half: its central directory is gone.
    [[nodiscard]] QString truncated() const;
    // A good entry, then one whose stored bytes were altered after writing (CRC mismatch).
    [[nodiscard]] QString corruptEntry() const;
    // A good entry followed by one named `hostileName`, with its content.
    [[nodiscard]] QString withHostileName(const QString &fixtureName, const QString &hostileName) const;
    // A good entry followed by one whose name holds a NUL byte.
    [[nodiscard]] QString nulInName() const;
    // A good entry followed by an entry of that Unix type ("link" → "../../outside" for links).
    [[nodiscard]] QString specialEntry(const QString &fixtureName, quint32 unixMode) const;
    // One entry of zero bytes: small compressed, large unpacked.
    [[nodiscard]] QString sizeBomb(qint64 zeroBytes) const;
    // The same, with headers claiming only `claimedSize` bytes.
    [[nodiscard]] QString lyingSizeBomb(qint64 zeroBytes, quint32 claimedSize) const;
    // `entries` entries of `bytesEach` zero bytes each.
    [[nodiscard]] QString spreadBytes(int entries, qint64 bytesEach) const;
    [[nodiscard]] static ZipTree spreadBytesFiles(int entries, qint64 bytesEach);
    // `count` small files.
    [[nodiscard]] QString manyEntries(int count) const;
    [[nodiscard]] static ZipTree manyEntriesFiles(int count);
    // The voice archive's shape: "voices/" entries beside others. `hostileOutside` adds a
    // climbing name outside "voices/".
    [[nodiscard]] QString voices(bool hostileOutside = false) const;
    [[nodiscard]] static ZipTree voicesFiles(); // only what lies under "voices/"
    // A generated book of `files` entries (every fourth an XHTML page, deflated; the others
    // incompressible image bytes, stored), each `bytesPerFile` long, the same for the same seed.
    // Written a chunk at a time, so a book of hundreds of megabytes never sits in memory.
    [[nodiscard]] QString generatedBook(int files, qint64 bytesPerFile, quint32 seed = 1) const;
    [[nodiscard]] static ZipTree generatedBookFiles(int files, qint64 bytesPerFile, quint32 seed = 1);

private:
    [[nodiscard]] QString pathFor(const QString &fixtureName) const;

    QString m_folder;
};

} // namespace tindral::test
