/*
 * Builds small sample books in code, writes them to a folder and scripts the requests that lead to
 * their download. The FakeBooks constructor has to run first, as answerBookDownloads reads each
 * package back from that folder into a reply. packageName gives both the file's name and its path
 * on the install host, so the two stay in step. The PDF and PNG writers work out their own offsets
 * and checksums, while the zip packages go through writeZip.
 */
#include "support/fake_books.h"

#include "support/zip_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <stdexcept>

namespace tindral::test {

using namespace Qt::StringLiterals;

namespace {

constexpr int kEpubCode = 288;
constexpr int kPdfCode = 290;
constexpr int kStoryComicCode = 911;
constexpr int kComicPages = 3;
constexpr int kPageWidth = 360;
constexpr int kPageHeight = 540;
constexpr int kStripeRows = 60;

// An episode's package is named after the episode and not its book: 20001 gives "20001.zip", 20002
// "20002.pdf" and 20003 "E20003-1.zip".
QString packageName(const FakeBook &book)
{
    if (book.fileTypeCode == kPdfCode)
        return book.id + u".pdf"_s;
    return (book.episodeUuid.isEmpty() ? book.id : book.episodeUuid) + u".zip"_s;
}

QByteArray epubPage(const QString &title, int chapter)
{
    // The title goes into the markup as it stands, so it must not hold characters XML reserves,
    // such as & or <. The same goes for the package document in epubEntries.
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>%1</title></head>"
           "<body><h1>%2장</h1><p>%1의 %2장입니다. 밑줄을 긋고 메모를 남겨 보세요.</p></body></html>\n"_s.arg(title)
               .arg(chapter)
               .toUtf8();
}

QList<ZipEntrySpec> epubEntries(const FakeBook &book)
{
    const QByteArray container = "<?xml version=\"1.0\"?>\n"
                                 "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                                 "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                                 "media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n";
    // The chapter hrefs are relative to this document's own folder, OEBPS/, so they must match the
    // entry names below with that folder taken off. The spine sets the reading order through the
    // manifest's ids.
    const QByteArray opf
        = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">"
          "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"id\">%1"
          "</dc:identifier><dc:title>%2</dc:title><dc:language>ko</dc:language></metadata>"
          "<manifest><item id=\"c1\" href=\"chapter1.xhtml\" media-type=\"application/xhtml+xml\"/>"
          "<item id=\"c2\" href=\"chapter2.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
          "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>\n"_s.arg(book.id, book.title)
              .toUtf8();
    // EPUB wants mimetype as the first entry and uncompressed, so that a reader can recognise the
    // format from the leading bytes of the file. Keep it at the head of the list.
    return {
        {.name = u"mimetype"_s, .content = "application/epub+zip", .stored = true},
        {.name = u"META-INF/container.xml"_s, .content = container},
        {.name = u"OEBPS/content.opf"_s, .content = opf},
        {.name = u"OEBPS/chapter1.xhtml"_s, .content = epubPage(book.title, 1)},
        {.name = u"OEBPS/chapter2.xhtml"_s, .content = epubPage(book.title, 2)},
    };
}

// One page with one line of text, offsets computed so that readers that check the table accept it.
QByteArray pdfDocument(const QString &title)
{
    // Characters outside Latin-1 do not survive the conversion, and an unbalanced parenthesis or a
    // backslash would upset the PDF string, so the title must be plain text.
    const QByteArray text = "BT /F1 24 Tf 72 720 Td (" + title.toLatin1() + ") Tj ET";
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                            "/Resources << /Font << /F1 5 0 R >> >> >>";
    // An object's number is its place in this list plus one, and references such as "4 0 R" rely
    // on it: 4 is the content stream at index 3. Append new objects at the end, or renumber the
    // references.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page,
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's own "n 0 obj" line.
        // The first offset is 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    // The table has one entry more than there are objects, for the free entry 0 that heads it:
    // five objects give "0 6". An entry must be exactly 20 bytes, hence the space before each line
    // end; offset 9 becomes "0000000009 00000 n " and a newline.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: the register starts as all ones, the
// low bit goes first and the result is inverted.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0x89 would widen to 0xffffff89 and disturb the
        // upper bits; the cast prevents that.
        crc ^= static_cast<quint8>(byte);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in just when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers the type and the data. Both are
// big-endian, so an empty IEND chunk has length 0 but still a checksum over its type.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(static_cast<quint32>(data.size()), chunk.data());
    const QByteArray typed = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(typed), crc.data());
    return chunk + typed + crc;
}

// A page in horizontal bands of two colours, numbered by its hue, written without a GUI library.
QByteArray comicPage(int page)
{
    // The last three bytes stay zero: the standard compression and filter methods, and no
    // interlacing.
    QByteArray header(13, '\0');
    qToBigEndian(static_cast<quint32>(kPageWidth), header.data());
    qToBigEndian(static_cast<quint32>(kPageHeight), header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    QByteArray rows;
    // One filter byte and three bytes a pixel for each row: 540 × (1 + 360 × 3) = 583,740 bytes.
    rows.reserve(qsizetype{kPageHeight} * (1 + kPageWidth * 3));
    for (int y = 0; y < kPageHeight; ++y) {
        rows.append('\0'); // no filter
        // Rows 0 to 59 are light, 60 to 119 dark and so on, which makes nine bands with a light
        // one at either end.
        const bool light = (y / kStripeRows) % 2 == 0;
        // Red rises and blue falls with the page: page 1 has 124 and 152, page 3 has 244 and 72. A
        // fourth page would need a red of 304, which does not fit in a byte, so the step must
        // shrink if kComicPages grows.
        const char red = static_cast<char>(light ? 0xf0 : 0x40 + page * 60);
        const char green = static_cast<char>(light ? 0xe8 : 0x80);
        const char blue = static_cast<char>(light ? 0xd8 : 0xc0 - page * 40);
        for (int x = 0; x < kPageWidth; ++x) {
            rows.append(red);
            rows.append(green);
            rows.append(blue);
        }
    }
    // qCompress writes a zlib stream behind a four-byte length of its own.
    const QByteArray zlib = qCompress(rows).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
        + pngChunk("IEND", {});
}

QList<ZipEntrySpec> comicEntries()
{
    QList<ZipEntrySpec> entries;
    // Padding to three digits, as in "001.png", makes the order by name the same as the order of
    // the pages.
    for (int page = 1; page <= kComicPages; ++page)
        entries.append({.name = u"%1.png"_s.arg(page, 3, 10, QLatin1Char('0')), .content = comicPage(page)});
    return entries;
}

} // namespace

QJsonObject FakeBook::toJson() const
{
    // A content code too: the viewer opens only books that carry one.
    const QJsonObject book{{u"book_id"_s, id},
                           {u"content_code"_s, id.toLongLong()},
                           {u"content_name"_s, title},
                           {u"file_type_code"_s, fileTypeCode}};
    // A book sold whole is sent flat; an episode wraps the same object under "book", and the
    // content code is found there alone.
    if (episodeUuid.isEmpty())
        return book;
    return {{u"episode_uuid"_s, episodeUuid},    {u"book_id"_s, id},
            {u"title"_s, title + u" 1화"_s},     {u"sort_number"_s, 1},
            {u"file_type_code"_s, fileTypeCode}, {u"book"_s, book}};
}

FakeBooks::FakeBooks(QString folder)
    : m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
    for (const FakeBook &book : all()) {
        const QString path = packagePath(book);
        if (book.fileTypeCode == kPdfCode) {
            QFile file(path);
            // A fixed ASCII title stands in for the book's Korean one, which pdfDocument could not
            // carry through Latin-1.
            if (!file.open(QIODevice::WriteOnly) || file.write(pdfDocument(u"Tindral PDF sample"_s)) < 0)
                throw std::runtime_error("cannot write " + path.toStdString());
        } else if (book.fileTypeCode == kEpubCode) {
            writeZip(path, epubEntries(book));
        } else {
            // Any code other than PDF and EPUB ends up here and gets picture pages.
            writeZip(path, comicEntries());
        }
    }
}

const QList<FakeBook> &FakeBooks::all()
{
    // Built once and kept for the life of the program, so the returned reference stays valid.
    // Between them the entries reach each branch of the constructor.
    static const QList<FakeBook> books{
        {.id = u"20001"_s, .title = u"바람의 서재"_s, .fileTypeCode = kEpubCode, .episodeUuid = {}},
        {.id = u"20002"_s, .title = u"여름 도록"_s, .fileTypeCode = kPdfCode, .episodeUuid = {}},
        {.id = u"20003"_s, .title = u"골목 만화"_s, .fileTypeCode = kStoryComicCode, .episodeUuid = u"E20003-1"_s},
    };
    return books;
}

QString FakeBooks::packagePath(const FakeBook &book) const { return QDir(m_folder).filePath(packageName(book)); }

void answerBookDownloads(FakeService &service, const FakeBooks &books)
{
    QJsonArray ids;
    for (const FakeBook &book : FakeBooks::all())
        ids.append(book.id);
    // The reply lists all the sample ids whatever the request asked to add.
    service.on(FakeHost::apis, "POST", u"/v3/library/books/"_s, FakeReply::json(QJsonObject{{u"books"_s, ids}}));
    // What opening a book from a page asks first: its summary, the member's right to read it
    // (granted for every book here) and whether it is open on another device (it is not).
    QJsonArray rights;
    for (const FakeBook &book : FakeBooks::all()) {
        rights.append(QJsonObject{{u"book_id"_s, book.id}, {u"download_result"_s, QJsonObject{{u"code"_s, u"00"_s}}}});
        // Placed after the append on purpose: an episode's book still gets its reading right, but
        // not the summary and transaction routes of a book sold whole.
        if (!book.episodeUuid.isEmpty())
            continue;
        service.on(FakeHost::apis, "GET", u"/v3/content/summary/book/%1/"_s.arg(book.id),
                   FakeReply::json(book.toJson()));
        service.on(FakeHost::apis, "GET", u"/v3/viewer/transaction/book/%1/"_s.arg(book.id),
                   FakeReply::json(QJsonObject{{u"data"_s, QJsonObject{{u"status"_s, true}}}}));
    }
    // Answered for these books only, so that other fakes of the same service answer theirs.
    service.addFallback(FakeHost::apis, [rights](const RecordedRequest &request) -> std::optional<FakeReply> {
        if (request.method != "POST" || request.path != u"/v3/library/bookread/"_s)
            return std::nullopt;
        const QJsonArray asked = QJsonDocument::fromJson(request.body).object().value(u"books"_s).toArray();
        QJsonArray content;
        // Going over the rights and not the request gives one entry per book in the samples'
        // order, even when an id is asked twice. The ids are compared as JSON values, so the
        // number 20001 does not match the string "20001".
        for (const QJsonValue &right : rights) {
            if (asked.contains(right.toObject().value(u"book_id"_s)))
                content.append(right);
        }
        if (content.isEmpty())
            return std::nullopt;
        return FakeReply::json(QJsonObject{{u"content_info"_s, content}});
    });
    const QString install = service.baseUrl(FakeHost::install);
    for (const FakeBook &book : FakeBooks::all()) {
        const QString route = book.episodeUuid.isEmpty() ? u"/v3/viewer/download/%1/"_s.arg(book.id)
                                                         : u"/v3/viewer/episode/down-pc/%1/"_s.arg(book.episodeUuid);
        // The address ends in a question mark and the signature is a bare query, so joined they
        // read "/packages/20002.pdf?sig=local" after the host.
        const QString package = u"/packages/"_s + packageName(book);
        service.on(FakeHost::apis, "GET", route,
                   FakeReply::json(
                       QJsonObject{{u"download_url"_s, install + package + u'?'}, {u"signature"_s, u"sig=local"_s}}));
        // Read here and kept in the reply, so the folder is not needed once this function has
        // returned.
        QFile file(books.packagePath(book));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        FakeReply reply = FakeReply::stream(file.readAll());
        reply.contentType = book.fileTypeCode == kPdfCode ? "application/pdf" : "application/zip";
        service.on(FakeHost::install, "GET", package, reply);
    }
}

} // namespace tindral::test
