#pragma once

// Image episodes of many tall images for the webtoon reader, generated: each image is filled with
// a colour of its own, so a screenshot tells which image is where.

#include "reader_books.h"

#include <cstdlib>

namespace tindral::test {

struct TallEpisode
{
    int count = 60;
    QSize size{800, 2400};
    // Heights go size.height() - 600, size.height(), size.height() + 600 in turn.
    bool variedHeights = false;
    // Whether the package names each image's width and height.
    bool sizesInPackage = true;
};

// The colour of image `number` (1-based, up to 64), far enough from every other one to be told
// apart on screen.
inline QColor tallImageColour(int number) { return QColor(20 + (number % 8) * 30, 20 + (number / 8) * 28, 120); }

// The image whose colour `seen` is, or 0 when it is none of them.
inline int tallImageAt(const QColor &seen, int count)
{
    for (int number = 1; number <= count; ++number) {
        const QColor c = tallImageColour(number);
        if (std::abs(c.red() - seen.red()) < 8 && std::abs(c.green() - seen.green()) < 8
            && std::abs(c.blue() - seen.blue()) < 8)
            return number;
    }
    return 0;
}

inline QSize tallImageSize(const TallEpisode &episode, int number)
{
    if (!episode.variedHeights)
        return episode.size;
    return {episode.size.width(), episode.size.height() + ((number % 3) - 1) * 600};
}

inline void writeTallEpisode(const QString &folder, const TallEpisode &episode = {})
{
    writeFile(folder + QStringLiteral("/META-INF/container.xml"), containerXml("content.opf"));
    QByteArray manifest;
    QByteArray spine;
    for (int number = 1; number <= episode.count; ++number) {
        const QSize size = tallImageSize(episode, number);
        QImage image(size, QImage::Format_RGB32);
        image.fill(tallImageColour(number));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QByteArray name = QByteArray::number(number).rightJustified(3, '0');
        writeFile(folder + QStringLiteral("/images/") + QString::fromLatin1(name) + QStringLiteral(".png"), png);
        const QByteArray id = "p" + QByteArray::number(number);
        manifest += "<item id=\"" + id + "\" href=\"images/" + name + ".png\" media-type=\"image/png\"";
        if (episode.sizesInPackage)
            manifest += " width=\"" + QByteArray::number(size.width()) + "\" height=\""
                + QByteArray::number(size.height()) + "\"";
        manifest += "/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    writeFile(folder + QStringLiteral("/content.opf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
              "version=\"3.0\"><metadata/><manifest>"
                  + manifest + "</manifest><spine>" + spine + "</spine></package>\n");
}

} // namespace tindral::test
