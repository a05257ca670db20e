/*
 * Writes ZIP archives for testing an unpacker, from well-formed trees to truncated, corrupt,
 * misnamed and oversized ones. ArchiveWriter streams the entries through QuaZip and turns a
 * failure into an exception; wrong contents, NUL names and false sizes are then patched into the
 * finished file's bytes. For several archives a matching method returns the tree expected after
 * unpacking. Where the two are written out separately, as for the normal tree and the voices, they
 * must be changed together.
 */
#include "support/zip_fixtures.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tindral::test {
namespace {

// Must stay a multiple of 4, as GeneratedContent::next draws its random bytes in 32-bit words.
constexpr qint64 kWriteChunkBytes = 1024LL * 1024;
constexpr int kMaxEndRecordSearch = 22 + 0xffff; // the end record and the longest comment

// Little-endian ZIP records: signatures and the offsets of the fields touched here.
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kEndRecordSignature = 0x06054b50;
// These offsets count from the first signature byte of the record they belong to.
constexpr int kEndCentralOffset = 16;
constexpr int kCentralFlags = 8;
constexpr int kCentralUncompressedSize = 24;
constexpr int kCentralLocalOffset = 42;
constexpr int kLocalUncompressedSize = 22;
constexpr quint16 kDataDescriptorFlag = 0x0008;

// Throwing ends the whole building method, so no path to a half-made archive is returned. The
// two-argument arg fills both places in one pass, so a percent sign in a name or path is not taken
// for a place marker.
[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw std::runtime_error(QStringLiteral("zip fixture: %1 %2").arg(what, path).toStdString());
}

// Takes one entry at a time: begin, then any number of writes, then end, with finish after the
// last entry; add does the first three for a whole spec. m_file exists only between begin and end,
// so write and end must not be called outside them.
class ArchiveWriter
{
public:
    explicit ArchiveWriter(const QString &path)
        : m_path(path)
        , m_zip(path)
    {
        // Set before any entry is added, so that names such as 장1.xhtml are stored as UTF-8.
        m_zip.setUtf8Enabled(true);
        if (!m_zip.open(QuaZip::mdCreate))
            fail(QStringLiteral("could not create"), path);
    }

    void begin(const QString &name, quint32 unixMode, bool stored)
    {
        QuaZipNewInfo info(name);
        // A fixed time; the current one would change the archive's bytes from run to run.
        info.dateTime = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
        // The Unix file type and permissions sit in the upper 16 bits of the external attributes:
        // octal 0120777, a symbolic link, is 0xA1FF and becomes 0xA1FF0000.
        info.externalAttr = unixMode << 16;
        m_file = std::make_unique<QuaZipFile>(&m_zip);
        // Method 0 stores the content as it is, which corruptEntry needs to find its text in the
        // file.
        if (!m_file->open(QIODevice::WriteOnly, info, nullptr, 0, stored ? 0 : Z_DEFLATED))
            fail(QStringLiteral("could not add %1 to").arg(name), m_path);
    }

    void write(const char *data, qint64 size)
    {
        if (m_file->write(data, size) != size)
            fail(QStringLiteral("could not write into"), m_path);
    }

    void end()
    {
        m_file->close();
        // close returns nothing, so a failure while flushing the last compressed bytes shows only
        // here.
        if (m_file->getZipError() != ZIP_OK)
            fail(QStringLiteral("could not close an entry of"), m_path);
        m_file.reset();
    }

    void add(const ZipEntrySpec &entry)
    {
        begin(entry.name, entry.unixMode, entry.stored);
        write(entry.content.constData(), entry.content.size());
        if (entry.zeroBytes > 0) {
            const QByteArray zeros(kWriteChunkBytes, '\0');
            // Writes the zeros in chunks, so a huge entry costs 1 MiB of memory. For 2.5 MiB the
            // writes are 1 MiB, 1 MiB and 512 KiB; `left` then falls below zero and ends the loop.
            for (qint64 left = entry.zeroBytes; left > 0; left -= kWriteChunkBytes)
                write(zeros.constData(), std::min(left, kWriteChunkBytes));
        }
        end();
    }

    void finish()
    {
        // Closing writes the central directory and the end record, without which readers cannot
        // list the entries.
        m_zip.close();
        if (m_zip.getZipError() != ZIP_OK)
            fail(QStringLiteral("could not finish"), m_path);
    }

private:
    QString m_path;
    QuaZip m_zip;
    std::unique_ptr<QuaZipFile> m_file;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("could not read"), path);
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("could not write"), path);
}

// No bounds check: the four bytes from `offset` must lie inside `bytes`. File bytes 50 4b 05 06
// read as 0x06054b50 whatever the host's byte order.
quint32 u32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

void setU32At(QByteArray &bytes, qsizetype offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

// Goes ahead of the bad entry in corruptEntry, withHostileName, nulInName and specialEntry, so an
// unpacker working in order has already met a good file when it reaches the bad one.
const ZipEntrySpec &goodEntry()
{
    static const ZipEntrySpec entry{.name = QStringLiteral("good.txt"), .content = "a harmless first entry"};
    return entry;
}

// The bytes of a generated book's entry, produced a chunk at a time: XHTML text for every
// fourth entry, a random stream (by seed and index) for the others.
class GeneratedContent
{
public:
    // The same index, size and seed give the same bytes, which lets generatedBookFiles rebuild
    // what generatedBook wrote. Mixing in the index gives neighbouring entries different streams:
    // seed 1 with index 2 starts the generator from 100005, index 3 from 100006. The unsigned
    // product may wrap.
    GeneratedContent(int index, qint64 size, quint32 seed)
        : m_text(index % 4 == 0)
        , m_left(size)
        , m_random(seed * 100003u + quint32(index))
    {
        if (m_text)
            m_line = QStringLiteral("<p>Page %1: a line of the generated book, repeated to fill it.</p>\n")
                         .arg(index)
                         .toUtf8();
    }

    [[nodiscard]] bool isText() const { return m_text; }

    // Fills up to `capacity` bytes (a multiple of 4); 0 at the end.
    qint64 next(char *data, qint64 capacity)
    {
        const qint64 size = std::min(capacity, m_left);
        if (m_text) {
            // m_position carries the place in the line across calls, so the repeated text has no
            // seam where two chunks meet.
            for (qint64 i = 0; i < size; ++i)
                data[i] = m_line.at((m_position + i) % m_line.size());
        } else {
            // Rounds up to whole words: for a last chunk of 10 bytes, three words are drawn and 10
            // of their 12 bytes copied. A chunk cut inside a word loses the rest of that word,
            // which would shift the stream for the next chunk; hence the multiple of 4, which
            // leaves only the final chunk to end that way.
            m_words.resize(std::size_t((size + 3) / 4));
            m_random.fillRange(m_words.data(), qsizetype(m_words.size()));
            std::memcpy(data, m_words.data(), std::size_t(size));
        }
        m_position += size;
        m_left -= size;
        return size;
    }

private:
    bool m_text;
    qint64 m_left;
    qint64 m_position = 0;
    QByteArray m_line;
    QRandomGenerator m_random;
    std::vector<quint32> m_words;
};

// Follows the same index % 4 rule as GeneratedContent, and the two must change together. Index 4
// gives OEBPS/text/page00004.xhtml, index 5 gives OEBPS/images/img00005.bin.
QString generatedName(int index)
{
    return index % 4 == 0 ? QStringLiteral("OEBPS/text/page%1.xhtml").arg(index, 5, 10, QLatin1Char('0'))
                          : QStringLiteral("OEBPS/images/img%1.bin").arg(index, 5, 10, QLatin1Char('0'));
}

const QByteArray kMimetype = "application/epub+zip";
const QByteArray kContainer = "<?xml version=\"1.0\"?><container><rootfiles><rootfile "
                              "full-path=\"OEBPS/content.opf\"/></rootfiles></container>";

} // namespace

void writeZip(const QString &path, const QList<ZipEntrySpec> &entries)
{
    ArchiveWriter writer(path);
    for (const ZipEntrySpec &entry : entries)
        writer.add(entry);
    writer.finish();
}

// The lengths must match because ZIP records point to each other by offset, and a shift would
// break them. Every occurrence is replaced, so a name changes in both its local and its central
// header. Checksums are left as they were.
void replaceBytes(const QString &path, const QByteArray &from, const QByteArray &to)
{
    if (from.size() != to.size())
        fail(QStringLiteral("replacement of another length for"), path);
    QByteArray bytes = readAll(path);
    if (!bytes.contains(from))
        fail(QStringLiteral("nothing to replace in"), path);
    bytes.replace(from, to);
    writeAll(path, bytes);
}

void setDeclaredSize(const QString &path, quint32 size)
{
    QByteArray bytes = readAll(path);
    const qsizetype searchFrom = std::max<qsizetype>(0, bytes.size() - kMaxEndRecordSearch);
    // Starts at the last place where a 22-byte end record fits and steps back over a possible
    // comment: in a 200-byte archive without one, it matches at once at 178. A file under 22 bytes
    // starts below searchFrom, skips the loop and fails in the check that follows.
    qsizetype end = bytes.size() - 22;
    while (end >= searchFrom && u32At(bytes, end) != kEndRecordSignature)
        --end;
    if (end < searchFrom)
        fail(QStringLiteral("no end record in"), path);
    // The end record gives the start of the central directory, so the header patched here is that
    // of the first entry; later entries keep their sizes.
    const qsizetype central = u32At(bytes, end + kEndCentralOffset);
    if (u32At(bytes, central) != kCentralHeaderSignature)
        fail(QStringLiteral("no central header in"), path);
    setU32At(bytes, central + kCentralUncompressedSize, size);
    const qsizetype local = u32At(bytes, central + kCentralLocalOffset);
    if (u32At(bytes, local) != kLocalHeaderSignature)
        fail(QStringLiteral("no local header in"), path);
    // With a data descriptor the local header carries no sizes, and readers take the central one.
    const quint16 flags = qFromLittleEndian<quint16>(bytes.constData() + central + kCentralFlags);
    if (!(flags & kDataDescriptorFlag))
        setU32At(bytes, local + kLocalUncompressedSize, size);
    writeAll(path, bytes);
}

ZipFixtures::ZipFixtures(QString folder)
    : m_folder(std::move(folder))
{
}

// Only joins strings: the folder must already exist, and a second archive under the same name
// replaces the first.
QString ZipFixtures::pathFor(const QString &fixtureName) const
{
    return m_folder + QLatin1Char('/') + fixtureName + QStringLiteral(".zip");
}

QString ZipFixtures::normalTree() const
{
    // Mixes ordinary shapes: a stored entry, an empty file, a non-ASCII name, and folders with and
    // without entries of their own. OEBPS/ has none, so an unpacker must derive it from the paths
    // of its files.
    const QString path = pathFor(QStringLiteral("normal-tree"));
    writeZip(path,
             {
                 {.name = QStringLiteral("mimetype"), .content = kMimetype, .stored = true},
                 {.name = QStringLiteral("META-INF/"), .unixMode = kZipModeFolder},
                 {.name = QStringLiteral("META-INF/container.xml"), .content = kContainer, .unixMode = kZipModeFile},
                 {.name = QStringLiteral("OEBPS/content.opf"), .content = "<package/>"},
                 {.name = QStringLiteral("OEBPS/text/장1.xhtml"),
                  .content = QStringLiteral("<p>첫 장</p>").toUtf8(),
                  .unixMode = kZipModeFile},
                 {.name = QStringLiteral("OEBPS/empty.txt")},
                 {.name = QStringLiteral("empty-folder/")},
             });
    return path;
}

// A folder is a key ending in a slash with no bytes, which tells it from the empty file
// OEBPS/empty.txt. OEBPS/ and OEBPS/text/ are listed although the archive holds no entry for them.
ZipTree ZipFixtures::normalTreeFiles()
{
    return {
        {QStringLiteral("mimetype"), kMimetype},
        {QStringLiteral("META-INF/"), {}},
        {QStringLiteral("META-INF/container.xml"), kContainer},
        {QStringLiteral("OEBPS/"), {}},
        {QStringLiteral("OEBPS/content.opf"), "<package/>"},
        {QStringLiteral("OEBPS/text/"), {}},
        {QStringLiteral("OEBPS/text/장1.xhtml"), QStringLiteral("<p>첫 장</p>").toUtf8()},
        {QStringLiteral("OEBPS/empty.txt"), {}},
        {QStringLiteral("empty-folder/"), {}},
    };
}

QString ZipFixtures::emptyArchive() const
{
    const QString path = pathFor(QStringLiteral("empty"));
    writeZip(path, {});
    return path;
}

QString ZipFixtures::truncated() const
{
    // Writes normal-tree.zip again as a side effect. Keeping the first half drops the end record,
    // which readers look for at the tail.
    const QString source = normalTree();
    const QString path = pathFor(QStringLiteral("truncated"));
    const QByteArray bytes = readAll(source);
    writeAll(path, bytes.left(bytes.size() / 2));
    return path;
}

QString ZipFixtures::corruptEntry() const
{
    const QString path = pathFor(QStringLiteral("corrupt-entry"));
    // Stored, so that the text stands in the file unchanged for replaceBytes to find. After the
    // swap the checksum no longer matches the content, while the sizes and the structure still do.
    writeZip(path,
             {goodEntry(), {.name = QStringLiteral("second.txt"), .content = "BODY-OF-THE-SECOND", .stored = true}});
    replaceBytes(path, "BODY-OF-THE-SECOND", "BODY-OF-THE-SPOILT");
    return path;
}

// The name is passed on as given. Each hostile name needs its own fixtureName, or it overwrites
// the previous archive.
QString ZipFixtures::withHostileName(const QString &fixtureName, const QString &hostileName) const
{
    const QString path = pathFor(fixtureName);
    writeZip(path, {goodEntry(), {.name = hostileName, .content = "written where it must not be"}});
    return path;
}

QString ZipFixtures::nulInName() const
{
    const QString path = pathFor(QStringLiteral("nul-in-name"));
    writeZip(path, {goodEntry(), {.name = QStringLiteral("cut#here.txt"), .content = "after the NUL"}});
    // Swapped in afterwards, since a NUL would end the name early wherever it is handled as a C
    // string. The explicit length 8 matters: without it the QByteArray would stop after "cut", and
    // replaceBytes would throw over the unequal lengths.
    replaceBytes(path, "cut#here", QByteArray("cut\0here", 8));
    return path;
}

QString ZipFixtures::specialEntry(const QString &fixtureName, quint32 unixMode) const
{
    const QString path = pathFor(fixtureName);
    // For a symbolic link the entry's content is its target, so with a link mode this one points
    // two folders up; with another mode the same text is plain content.
    writeZip(path, {goodEntry(), {.name = QStringLiteral("link"), .content = "../../outside", .unixMode = unixMode}});
    return path;
}

QString ZipFixtures::sizeBomb(qint64 zeroBytes) const
{
    const QString path = pathFor(QStringLiteral("size-bomb"));
    // Deflate shrinks zeros by up to about a thousand to one, so the file stays small. The
    // declared size is true here, so an unpacker can refuse it from the header alone.
    writeZip(path, {{.name = QStringLiteral("zeros.bin"), .zeroBytes = zeroBytes}});
    return path;
}

QString ZipFixtures::lyingSizeBomb(qint64 zeroBytes, quint32 claimedSize) const
{
    const QString path = pathFor(QStringLiteral("lying-size-bomb"));
    writeZip(path, {{.name = QStringLiteral("zeros.bin"), .zeroBytes = zeroBytes}});
    // Patches the first entry, which is the only one. The header then shows claimedSize, and the
    // real length appears only while inflating.
    setDeclaredSize(path, claimedSize);
    return path;
}

QString ZipFixtures::spreadBytes(int entries, qint64 bytesEach) const
{
    QList<ZipEntrySpec> specs;
    // Spreads the total over the entries: 10 of 1 MiB make 10 MiB, though none is larger than 1
    // MiB. A limit on the sum can thus be tested apart from a limit on one entry.
    for (int i = 0; i < entries; ++i)
        specs.append({.name = QStringLiteral("part%1.bin").arg(i), .zeroBytes = bytesEach});
    const QString path = pathFor(QStringLiteral("spread-bytes-%1x%2").arg(entries).arg(bytesEach));
    writeZip(path, specs);
    return path;
}

ZipTree ZipFixtures::spreadBytesFiles(int entries, qint64 bytesEach)
{
    ZipTree tree;
    for (int i = 0; i < entries; ++i)
        tree.insert(QStringLiteral("part%1.bin").arg(i), QByteArray(bytesEach, '\0'));
    return tree;
}

QString ZipFixtures::manyEntries(int count) const
{
    QList<ZipEntrySpec> specs;
    // Built from the expected tree itself, so the archive and the expectation cannot drift apart.
    const ZipTree files = manyEntriesFiles(count);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        specs.append({.name = it.key(), .content = it.value()});
    const QString path = pathFor(QStringLiteral("many-entries-%1").arg(count));
    writeZip(path, specs);
    return path;
}

ZipTree ZipFixtures::manyEntriesFiles(int count)
{
    ZipTree tree;
    // Entry 7 is entry0007.txt and holds "7". The padding keeps name order equal to number order
    // up to 9999.
    for (int i = 0; i < count; ++i)
        tree.insert(QStringLiteral("entry%1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArray::number(i));
    return tree;
}

QString ZipFixtures::voices(bool hostileOutside) const
{
    // Entries under voices/ stand among others that voicesFiles leaves out, to test taking one
    // folder from an archive. The hostile name also lies outside voices/, and that form gets its
    // own file name.
    QList<ZipEntrySpec> specs{
        {.name = QStringLiteral("readme.txt"), .content = "not a voice"},
        {.name = QStringLiteral("voices/"), .unixMode = kZipModeFolder},
        {.name = QStringLiteral("voices/ko/"), .unixMode = kZipModeFolder},
        {.name = QStringLiteral("voices/ko/voice.bin"), .content = "korean voice data", .unixMode = kZipModeFile},
        {.name = QStringLiteral("tools/convert.txt"), .content = "not a voice either"},
        {.name = QStringLiteral("voices/en.bin"), .content = "english voice data"},
    };
    if (hostileOutside)
        specs.append({.name = QStringLiteral("../outside.txt"), .content = "climbing out"});
    const QString path = pathFor(hostileOutside ? QStringLiteral("voices-hostile") : QStringLiteral("voices"));
    writeZip(path, specs);
    return path;
}

ZipTree ZipFixtures::voicesFiles()
{
    return {
        {QStringLiteral("voices/"), {}},
        {QStringLiteral("voices/ko/"), {}},
        {QStringLiteral("voices/ko/voice.bin"), "korean voice data"},
        {QStringLiteral("voices/en.bin"), "english voice data"},
    };
}

QString ZipFixtures::generatedBook(int files, qint64 bytesPerFile, quint32 seed) const
{
    const QString path = pathFor(QStringLiteral("generated-book-%1x%2-%3").arg(files).arg(bytesPerFile).arg(seed));
    // Streams through the writer instead of collecting specs, so memory use stays near one chunk
    // however large bytesPerFile is.
    ArchiveWriter writer(path);
    writer.add({.name = QStringLiteral("mimetype"), .content = kMimetype, .stored = true});
    writer.add({.name = QStringLiteral("META-INF/container.xml"), .content = kContainer});
    std::vector<char> chunk(static_cast<std::size_t>(kWriteChunkBytes));
    for (int i = 0; i < files; ++i) {
        GeneratedContent content(i, bytesPerFile, seed);
        // Text is deflated; the random bytes are stored, as they would not shrink.
        writer.begin(generatedName(i), kZipModeFile, !content.isText());
        // next returns 0 once the entry is used up, which ends the loop; a bytesPerFile of 0 gives
        // empty entries.
        while (const qint64 size = content.next(chunk.data(), kWriteChunkBytes))
            writer.write(chunk.data(), size);
        writer.end();
    }
    writer.finish();
    return path;
}

// Holds the whole book in memory: 200 files of 1 MiB take about 200 MiB.
ZipTree ZipFixtures::generatedBookFiles(int files, qint64 bytesPerFile, quint32 seed)
{
    ZipTree tree{
        {QStringLiteral("mimetype"), kMimetype},
        {QStringLiteral("META-INF/"), {}},
        {QStringLiteral("META-INF/container.xml"), kContainer},
        {QStringLiteral("OEBPS/"), {}},
    };
    std::vector<char> chunk(static_cast<std::size_t>(kWriteChunkBytes));
    for (int i = 0; i < files; ++i) {
        GeneratedContent content(i, bytesPerFile, seed);
        QByteArray bytes;
        while (const qint64 size = content.next(chunk.data(), kWriteChunkBytes))
            bytes.append(chunk.data(), size);
        tree.insert(generatedName(i), bytes);
        // Drops the last path part and adds a slash: OEBPS/text/page00004.xhtml gives the folder
        // key OEBPS/text/. Inserting it again for later files changes nothing. Folders come from
        // the files made, so a one-file book lists no OEBPS/images/.
        tree.insert(generatedName(i).section(QLatin1Char('/'), 0, -2) + QLatin1Char('/'), {});
    }
    return tree;
}

} // namespace tindral::test
