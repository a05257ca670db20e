/*
 * Writes sample items into folders the caller names, as plain files laid out like unpacked
 * packages. For the EPUB, the image episode and the mp3 book, META-INF/container.xml names an OPF
 * file, whose manifest lists the content files and whose spine gives their order. The docent item
 * is a lone index.html, and the PDFs come either from Qt's painter or as bytes returned to the
 * caller. The sentences and colours are shared constants, so a test can compare what a reader
 * shows with what was written here.
 */
#pragma once

// Small items for the readers, written where the content server looks for them: an unpacked
// EPUB (a Korean and an English chapter), PDFs (pages drawn by Qt, and one hand-written whose
// Korean text uses a font it does not embed), an image episode, a docent page and an mp3 book.

#include "support/local_server_fixture.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTest>

namespace tindral::test {

inline const QString kKoreanSentence = QStringLiteral("첫째 장은 한국어로 쓴 글입니다.");
inline const QString kEnglishSentence = QStringLiteral("The second chapter is written in English.");

// opfPath is relative to the item's folder and goes into the attribute unescaped, so it must hold
// no quotes, ampersands or angle brackets.
inline QByteArray containerXml(const QByteArray &opfPath)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
           "<rootfiles><rootfile full-path=\""
        + opfPath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n";
}

// The title and sentence become markup as they are, so they must already be valid XHTML text. The
// sentence must also hold no %1-style marker, because the paragraph number is filled in by a
// second arg call that would replace it.
inline QByteArray chapter(const QString &title, const QString &sentence, const QString &language)
{
    QString body;
    // Six numbered paragraphs, so "… 1" to "… 6" tell apart lines that otherwise repeat the same
    // sentence.
    for (int i = 0; i < 6; ++i)
        body += QStringLiteral("<p>%1 %2</p>\n").arg(sentence).arg(i + 1);
    // The three-argument arg call fills all markers in one pass, so a percent sign in the body is
    // not taken for a marker. The script leaves a data-ran attribute on the root element, which a
    // test can look for to learn whether it ran.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"%1\" lang=\"%1\">"
                          "<head><title>%2</title></head><body><h1>%2</h1>\n%3"
                          "<script>document.documentElement.setAttribute('data-ran', 'yes');</script></body></html>\n")
        .arg(language, title, body)
        .toUtf8();
}

// Two chapters, the first in Korean; both carry a script that must never run.
inline void writeEpub(const QString &folder)
{
    writeFile(folder + QStringLiteral("/META-INF/container.xml"), containerXml("OEBPS/content.opf"));
    // Manifest paths are relative to the OPF file, so text/ch1.xhtml means OEBPS/text/ch1.xhtml.
    // The files written below must keep to these paths.
    writeFile(folder + QStringLiteral("/OEBPS/content.opf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">"
              "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"id\">B</dc:identifier>"
              "<dc:title>시험 책</dc:title><dc:language>ko</dc:language></metadata>"
              "<manifest><item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
              "<item id=\"c1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
              "<item id=\"c2\" href=\"text/ch2.xhtml\" media-type=\"application/xhtml+xml\" properties=\"scripted\"/>"
              "</manifest><spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>\n");
    writeFile(folder + QStringLiteral("/OEBPS/nav.xhtml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
              "<head><title>nav</title></head><body><nav epub:type=\"toc\"><ol>"
              "<li><a href=\"text/ch1.xhtml\">1</a></li><li><a href=\"text/ch2.xhtml\">2</a></li>"
              "</ol></nav></body></html>\n");
    writeFile(folder + QStringLiteral("/OEBPS/text/ch1.xhtml"),
              chapter(QStringLiteral("첫째 장"), kKoreanSentence, QStringLiteral("ko")));
    writeFile(folder + QStringLiteral("/OEBPS/text/ch2.xhtml"),
              chapter(QStringLiteral("Chapter two"), kEnglishSentence, QStringLiteral("en")));
}

// Three A5 pages, each with one line naming it.
inline void writeThreePagePdf(const QString &path)
{
    // QPdfWriter opens the path for writing but does not create missing folders.
    QDir().mkpath(QFileInfo(path).path());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dots per inch one painter unit is one point, so the 20-pixel font is 20 points high
    // and the coordinates below fit an A5 page of about 420 by 595.
    writer.setResolution(72);
    // Declared after the writer so that it is destroyed first: painting has to end while the
    // writer still exists.
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    painter.setFont(font);
    for (int page = 1; page <= 3; ++page) {
        painter.drawText(QPoint(40, 80), QStringLiteral("Page %1 of the test document").arg(page));
        painter.drawText(QPoint(40, 120), QStringLiteral("Second line on page %1").arg(page));
        // A new page is started only between pages, after 1 and 2; a call after page 3 would add
        // an empty fourth page.
        if (page < 3)
            writer.newPage();
    }
}

// The text of a PDF whose numbered objects are `objects` (object 1 the catalog).
inline QByteArray assemblePdf(const QList<QByteArray> &objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's number.
        // The header is 9 bytes long, so object 1 starts at offset 9.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list. Seven objects give "0 8".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Entries must be exactly 20 bytes, since readers find them by multiplication: ten digits, a
    // space, five digits, a space, "n", a space and a newline. Offset 9 becomes "0000000009 00000
    // n ".
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One page whose text "한국어 문서" is set in a Korean CID font the file does not embed, through
// the UniKS-UCS2-H CMap: only a reader with the CMaps can map its codes to glyphs and text.
inline QByteArray koreanPdfWithoutEmbeddedFont()
{
    // The hex string holds six two-byte UCS-2 codes, high byte first: D55C 한, AD6D 국, C5B4 어, 0020
    // space, BB38 문, C11C 서.
    const QByteArray content = "BT /F1 28 Tf 40 100 Td <D55CAD6DC5B40020BB38C11C> Tj ET\n";
    // An object's number is its place in this list plus one, and the references between objects
    // rely on it: page 3, font 4, descendant font 5, descriptor 6, content 7. Inserting an entry
    // means renumbering them. /Length counts the newline that ends the content, so endstream
    // starts on its own line.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 200] /Resources << /Font << /F1 4 0 R >> >> ")
            + "/Contents 7 0 R >>",
        QByteArray("<< /Type /Font /Subtype /Type0 /BaseFont /HYSMyeongJo-Medium /Encoding /UniKS-UCS2-H ")
            + "/DescendantFonts [5 0 R] >>",
        QByteArray("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HYSMyeongJo-Medium ")
            + "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 1 >> /FontDescriptor 6 0 R /DW 1000 "
              ">>",
        QByteArray("<< /Type /FontDescriptor /FontName /HYSMyeongJo-Medium /Flags 6 /FontBBox [0 -148 1001 880] ")
            + "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    return assemblePdf(objects);
}

// Page i is filled with the colour at index i - 1, so a pixel tells which page is shown.
inline const QList<QColor> kEpisodeColours{QColor(220, 40, 40), QColor(40, 160, 60), QColor(40, 80, 220)};

// Three images of distinct colours, listed by the package's spine in the order 1, 2, 3 while
// the manifest lists them the other way round.
inline void writeImageEpisode(const QString &folder)
{
    writeFile(folder + QStringLiteral("/META-INF/container.xml"), containerXml("content.opf"));
    QByteArray manifest;
    // Counts down so that the manifest lists p3, p2, p1. The spine below names three pages by
    // hand, so a fourth colour would need its own itemref there.
    for (int i = int(kEpisodeColours.size()); i >= 1; --i) {
        QImage image(360, 480, QImage::Format_RGB32);
        image.fill(kEpisodeColours.at(i - 1));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The format must be named, because a buffer has no file extension to take it from.
        image.save(&buffer, "PNG");
        // The number is padded to three digits here and again in the manifest's href; both must
        // give the same name, such as 001.png.
        writeFile(folder + QStringLiteral("/images/%1.png").arg(i, 3, 10, QLatin1Char('0')), png);
        manifest += "<item id=\"p" + QByteArray::number(i) + "\" href=\"images/"
            + QByteArray::number(i).rightJustified(3, '0') + ".png\" media-type=\"image/png\"/>";
    }
    writeFile(folder + QStringLiteral("/content.opf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
              "version=\"3.0\"><metadata/><manifest>"
                  + manifest
                  + "</manifest><spine><itemref idref=\"p1\"/><itemref idref=\"p2\"/><itemref idref=\"p3\"/></spine>"
                    "</package>\n");
}

inline const QColor kDocentColour(30, 90, 200);

// A docent page that fills the frame with one colour.
inline void writeDocentPage(const QString &folder)
{
    // The colour's name() is "#1e5ac8", which CSS takes directly. The heading is white, so a pixel
    // compared with kDocentColour must lie away from its letters.
    writeFile(folder + QStringLiteral("/index.html"),
              QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>docent</title></head>"
                             "<body style=\"margin:0;background:%1;height:100vh\"><h1 style=\"color:#fff\">도슨트</h1>"
                             "</body></html>")
                  .arg(kDocentColour.name())
                  .toUtf8());
}

// Two tracks of the same short tone.
inline QByteArray toneMp3()
{
    // If the file is not found or cannot be opened, qFatal ends the whole test program, so no book
    // is written with empty tracks.
    QFile file(QFINDTESTDATA("readers/tone.mp3"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the tone fixture is missing");
    return file.readAll();
}

// Both tracks hold the same bytes, so they differ only in path, id and title; the spine puts t1
// before t2.
inline void writeMp3Book(const QString &folder)
{
    writeFile(folder + QStringLiteral("/META-INF/container.xml"), containerXml("package.opf"));
    const QByteArray tone = toneMp3();
    writeFile(folder + QStringLiteral("/audio/01.mp3"), tone);
    writeFile(folder + QStringLiteral("/audio/02.mp3"), tone);
    writeFile(folder + QStringLiteral("/package.opf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
              "version=\"3.0\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>소리 책</dc:title>"
              "</metadata><manifest>"
              "<item id=\"t1\" href=\"audio/01.mp3\" media-type=\"audio/mpeg\" title=\"1장\"/>"
              "<item id=\"t2\" href=\"audio/02.mp3\" media-type=\"audio/mpeg\" title=\"2장\"/>"
              "</manifest><spine><itemref idref=\"t1\"/><itemref idref=\"t2\"/></spine></package>\n");
}

} // namespace tindral::test
