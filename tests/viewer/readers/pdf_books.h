#pragma once

// PDFs for the PDF reader's layouts, written by the tests: a long book of A4 pages with a line
// of Korean text each, one Korean A4 page, and a hand-written page with web links (QPdfWriter
// writes no link annotations) beside links that must stay inert.

#include "reader_books.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <functional>

namespace tindral::test {

inline constexpr int kLongBookPages = 300;

// The line on page `page` of the long book.
inline QString longBookLine(int page) { return QStringLiteral("%1쪽 한국어 문장입니다").arg(page); }

inline void writeA4Pages(const QString &path, int pages, const std::function<void(QPainter &, int)> &draw)
{
    QDir().mkpath(QFileInfo(path).path());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(20);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        draw(painter, page);
        if (page < pages)
            writer.newPage();
    }
}

// `pages` A4 pages, each with its line near the top.
inline void writeLongBook(const QString &path, int pages = kLongBookPages)
{
    writeA4Pages(path, pages,
                 [](QPainter &painter, int page) { painter.drawText(QPoint(60, 90), longBookLine(page)); });
}

inline const QStringList kKoreanPageLines{
    QStringLiteral("한국어 쪽"),
    QStringLiteral("이 문서는 한국어로 쓴 시험용 쪽입니다."),
    QStringLiteral("둘째 줄에도 한국어 글이 이어집니다."),
};

// One A4 page of Korean lines.
inline void writeKoreanA4Page(const QString &path)
{
    writeA4Pages(path, 1, [](QPainter &painter, int) {
        for (qsizetype i = 0; i < kKoreanPageLines.size(); ++i)
            painter.drawText(QPoint(60, int(90 + 40 * i)), kKoreanPageLines.at(i));
    });
}

// The web link's address, with the characters the client escapes before it opens one.
inline const QByteArray kLinkAddress = "https://example.com/guide?a=1&b=2#part";

// One page of three lines, each under a link annotation: a web address, a script and a local
// file. Only the first may become a link.
inline QByteArray linkedPdf()
{
    const QByteArray content = "BT /F1 18 Tf 40 340 Td (Web link) Tj 0 -60 Td (Script link) Tj 0 -60 Td (File link) Tj "
                               "ET\n";
    const auto link = [](int bottom, const QByteArray &uri) {
        return "<< /Type /Annot /Subtype /Link /Rect [36 " + QByteArray::number(bottom) + " 200 "
            + QByteArray::number(bottom + 26) + "] /Border [0 0 0] /A << /S /URI /URI (" + uri + ") >> >>";
    };
    return assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 420] /Resources << /Font << /F1 4 0 R >> >> ")
            + "/Contents 5 0 R /Annots [6 0 R 7 0 R 8 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        link(334, kLinkAddress),
        link(274, "javascript:alert(1)"),
        link(214, "file:///etc/passwd"),
    });
}

} // namespace tindral::test
