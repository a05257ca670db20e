/*
 * Builds books in memory as lists of manifest items and writes them out as folders holding a
 * container file, the content files and a package document. Each book writer fills an EpubPackage,
 * making chapters with xhtml() and paragraphs() and images with png(), then hands it to
 * writePackage(), where all the disk writes here happen. Ids, hrefs and titles are joined by plain
 * string building, so a link or id reference and the item it names must be kept in step by hand.
 * The titles, colours and link held as constants go into the books as written, so a caller can
 * compare them with what a reader shows.
 */
#pragma once

// Unpacked EPUBs of the shapes real books come in, written where the content server looks for
// them: EPUB 2 with only an NCX table of contents, EPUB 3 whose navigation document sits in its
// own folder, a fixed-layout book of pages to fit, a reflowable book with its own stylesheet,
// images and a web link, a book of dozens of chapters and a Japanese book set vertically that
// reads right to left.

#include "reader_books.h"

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QString>

namespace tindral::test {

// One manifest item; spine items are read in the order given.
struct EpubItem
{
    // Must be unique within the package: the spine's itemref, and the toc attribute in the EPUB 2
    // book, find the item by it.
    QByteArray id;
    // Used twice, as the manifest's href and as the file's path under OEBPS, so a name that needs
    // percent-encoding in a URL would not match its file.
    QByteArray href; // relative to the package file
    // The default suits chapters and navigation documents; stylesheets, images and the NCX have to
    // set their own.
    QByteArray mediaType = "application/xhtml+xml";
    QByteArray content;
    // Space-separated manifest properties; "nav" is what marks an item as the EPUB 3 navigation
    // document. Left empty, the attribute is not written.
    QByteArray properties = {};
    // False for items that are fetched or looked up but are not pages to read: stylesheets, images
    // and tables of contents. They still get a manifest entry and a file.
    bool inSpine = true;
};

// What goes into the package document. The strings are pasted into the XML as they are, so text
// with & or < must come already escaped.
struct EpubPackage
{
    // Sets the version attribute and nothing else; the table of contents that suits the version
    // has to be among the items.
    QByteArray version = "3.0";
    QByteArray language = "ko";
    QByteArray title = "시험 책";
    // Pasted after dc:language, inside an element that declares the dc and opf prefixes, so both
    // can be used here.
    QByteArray metadata = {}; // further metadata elements
    // Given without a leading space, which writePackage() adds; when empty, a bare <spine> is
    // written.
    QByteArray spineAttributes = {}; // e.g. page-progression-direction="rtl"
    QList<EpubItem> items;
};

// Writes the whole book under `folder`, its root. Item hrefs resolve against OEBPS, where the
// package document lies, so an item with href "text/ch1.xhtml" lands in OEBPS/text/ch1.xhtml.
inline void writePackage(const QString &folder, const EpubPackage &package)
{
    // A reader starts from this file, so the path named here has to be the one the package
    // document is written to below.
    writeFile(folder + QStringLiteral("/META-INF/container.xml"), containerXml("OEBPS/content.opf"));
    QByteArray manifest;
    QByteArray spine;
    for (const EpubItem &item : package.items) {
        // An NCX item gives <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>,
        // with no properties attribute because its properties are empty.
        manifest += "<item id=\"" + item.id + "\" href=\"" + item.href + "\" media-type=\"" + item.mediaType + "\""
            + (item.properties.isEmpty() ? QByteArray() : " properties=\"" + item.properties + "\"") + "/>";
        if (item.inSpine)
            spine += "<itemref idref=\"" + item.id + "\"/>";
        writeFile(folder + QStringLiteral("/OEBPS/") + QString::fromUtf8(item.href), item.content);
    }
    // Written after the loop, once the manifest and spine are whole. The unique-identifier
    // attribute must name the id of the dc:identifier element. That identifier is T in every book,
    // so it cannot tell two of them apart.
    writeFile(folder + QStringLiteral("/OEBPS/content.opf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\""
                  + package.version
                  + "\" unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                    "xmlns:opf=\"http://www.idpf.org/2007/opf\"><dc:identifier id=\"id\">T</dc:identifier><dc:title>"
                  + package.title + "</dc:title><dc:language>" + package.language + "</dc:language>" + package.metadata
                  + "</metadata><manifest>" + manifest + "</manifest><spine"
                  + (package.spineAttributes.isEmpty() ? QByteArray() : " " + package.spineAttributes) + ">" + spine
                  + "</spine></package>\n");
}

// Wraps `body` in an XHTML page; `head` adds links, styles or a viewport after the title. All
// arguments are inserted as markup, so they must be well-formed XML, with & written as &amp;, or a
// strict XML parser stops at the error.
inline QByteArray xhtml(const QString &language, const QString &title, const QString &body,
                        const QString &head = QString())
{
    // One arg() call with all four strings replaces the markers in a single pass, so a % sequence
    // inside the body or head stays as it is. Chained calls would search the inserted text again.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                          "xml:lang=\"%1\" lang=\"%1\"><head><title>%2</title>%4</head><body>%3</body></html>\n")
        .arg(language, title, body, head)
        .toUtf8();
}

// `count` paragraphs of the sentence, numbered.
inline QString paragraphs(const QString &sentence, int count)
{
    // The number makes each paragraph's text differ: a count of 2 gives "<p>S 1</p>" and "<p>S
    // 2</p>" for a sentence S, and 0 gives an empty string. The sentence must hold no %1-like
    // marker, since the second arg() searches the text the first one put in.
    QString body;
    for (int i = 0; i < count; ++i)
        body += QStringLiteral("<p>%1 %2</p>\n").arg(sentence).arg(i + 1);
    return body;
}

// A PNG of one flat colour, encoded in memory so that it can serve as an item's content.
inline QByteArray png(const QColor &colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes into `bytes` and must be open before save(), which needs the format named
    // because there is no file name to take it from.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The list's length sets the number of chapters; each title serves as page title, heading and NCX
// label.
inline const QStringList kNcxTitles{QStringLiteral("Opening"), QStringLiteral("Middle"), QStringLiteral("Closing")};

// EPUB 2: the table of contents is only the NCX the spine names.
inline void writeEpub2WithNcx(const QString &folder)
{
    // The toc attribute holds the id of the NCX item added last; if the two differ, the spine no
    // longer leads to the table of contents.
    EpubPackage package{.version = "2.0", .language = "en", .title = "Two", .spineAttributes = "toc=\"ncx\""};
    QByteArray points;
    for (qsizetype i = 0; i < kNcxTitles.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        package.items.append(
            {.id = "c" + n,
             .href = "ch" + n + ".html",
             .content = xhtml(QStringLiteral("en"), kNcxTitles.at(i),
                              QStringLiteral("<h1>%1</h1>").arg(kNcxTitles.at(i)) + paragraphs(kEnglishSentence, 12))});
        // The src resolves against toc.ncx, which lies beside the chapters, so it equals the
        // chapter's own href, such as ch1.html.
        points += "<navPoint id=\"p" + n + "\" playOrder=\"" + n + "\"><navLabel><text>" + kNcxTitles.at(i).toUtf8()
            + "</text></navLabel><content src=\"ch" + n + ".html\"/></navPoint>";
    }
    package.items.append({.id = "ncx",
                          .href = "toc.ncx",
                          .mediaType = "application/x-dtbncx+xml",
                          .content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                                     "<head/><docTitle><text>Two</text></docTitle><navMap>"
                              + points + "</navMap></ncx>\n",
                          .inSpine = false});
    writePackage(folder, package);
}

// Used for headings and navigation entries alike, one chapter for each title.
inline const QStringList kNavTitles{QStringLiteral("첫째 장"), QStringLiteral("둘째 장"), QStringLiteral("셋째 장")};

// EPUB 3 whose navigation document is in a folder of its own, so that its links climb out of it.
inline void writeEpub3WithNav(const QString &folder)
{
    EpubPackage package;
    QByteArray entries;
    for (qsizetype i = 0; i < kNavTitles.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        package.items.append(
            {.id = "c" + n,
             .href = "text/ch" + n + ".xhtml",
             .content = xhtml(QStringLiteral("ko"), kNavTitles.at(i),
                              QStringLiteral("<h1>%1</h1>").arg(kNavTitles.at(i)) + paragraphs(kKoreanSentence, 12))});
        // Resolves against nav/toc.xhtml: ../text/ch1.xhtml leaves nav and reaches
        // OEBPS/text/ch1.xhtml. Resolved against the package document instead, it would point
        // outside OEBPS.
        entries += "<li><a href=\"../text/ch" + n + ".xhtml\">" + kNavTitles.at(i).toUtf8() + "</a></li>";
    }
    package.items.append(
        {.id = "nav",
         .href = "nav/toc.xhtml",
         .content = xhtml(QStringLiteral("ko"), QStringLiteral("목차"),
                          QStringLiteral("<nav epub:type=\"toc\"><ol>%1</ol></nav>").arg(QString::fromUtf8(entries))),
         .properties = "nav",
         .inSpine = false});
    writePackage(folder, package);
}

// One page for each colour, in reading order: page n is filled with entry n - 1.
inline const QList<QColor> kFixedPageColours{QColor(200, 60, 60), QColor(60, 160, 80), QColor(60, 90, 200),
                                             QColor(200, 160, 40), QColor(130, 60, 170)};

// Pre-paginated pages of 600 × 800 CSS pixels, each one colour with its number; `rightToLeft`
// turns them as a comic does.
inline void writeFixedLayout(const QString &folder, bool rightToLeft = false)
{
    // The layout property makes the pages fixed, and spread "auto" leaves it to the reader whether
    // two are shown side by side. The direction changes only the spine attribute; the items keep
    // the same order either way.
    EpubPackage package{.language = "en",
                        .title = "Pages",
                        .metadata = "<meta property=\"rendition:layout\">pre-paginated</meta>"
                                    "<meta property=\"rendition:spread\">auto</meta>",
                        .spineAttributes = rightToLeft ? "page-progression-direction=\"rtl\"" : ""};
    for (qsizetype i = 0; i < kFixedPageColours.size(); ++i) {
        // Page 1 is p1 in page1.xhtml with background #c83c3c. The viewport gives the same 600 ×
        // 800 as the coloured block, and the zeroed margins keep the block flush with the page's
        // edges.
        const QByteArray n = QByteArray::number(i + 1);
        package.items.append(
            {.id = "p" + n,
             .href = "page" + n + ".xhtml",
             .content = xhtml(QStringLiteral("en"), QStringLiteral("Page %1").arg(i + 1),
                              QStringLiteral("<div style=\"width:600px;height:800px;background:%1;color:#fff;"
                                             "font-size:64px\"><p style=\"margin:0\">Page %2</p></div>")
                                  .arg(kFixedPageColours.at(i).name())
                                  .arg(i + 1),
                              QStringLiteral("<meta name=\"viewport\" content=\"width=600, height=800\"/>"
                                             "<style>html, body { margin: 0; padding: 0; }</style>"))});
    }
    writePackage(folder, package);
}

// Kept unescaped, with a query and a fragment. The chapter that holds it writes & as &amp;, which
// a parser turns back into this exact address.
inline const QString kExternalLink = QStringLiteral("https://example.com/books?id=7&page=2#top");

// A stylesheet, images in the text and a web link, over chapters longer than a page.
inline void writeStyledWithImages(const QString &folder)
{
    // The first chapter repeats its ten paragraphs after each picture, because %2 stands twice in
    // its template. The cover is stretched to the text's width by the "wide" class, while the 300
    // × 2000 picture has no such rule.
    EpubPackage package{.language = "en", .title = "Styled"};
    package.items.append({.id = "css",
                          .href = "styles/book.css",
                          .mediaType = "text/css",
                          .content = "body { color: #402010; }\nh1 { color: rgb(160, 20, 20); font-size: 2em; }\n"
                                     "p.note { font-style: italic; }\nimg.wide { width: 100%; }\n",
                          .inSpine = false});
    package.items.append({.id = "i1",
                          .href = "images/cover.png",
                          .mediaType = "image/png",
                          .content = png(QColor(30, 120, 200), 400, 300),
                          .inSpine = false});
    package.items.append({.id = "i2",
                          .href = "images/tall.png",
                          .mediaType = "image/png",
                          .content = png(QColor(220, 120, 30), 300, 2000),
                          .inSpine = false});
    // Shared by both chapters, which lie in text/, hence the step up to reach styles/. The
    // navigation document does not link it.
    const QString head = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/book.css\"/>");
    package.items.append(
        {.id = "c1",
         .href = "text/ch1.xhtml",
         .content = xhtml(
             QStringLiteral("en"), QStringLiteral("Pictures"),
             QStringLiteral("<h1>Pictures</h1><p class=\"note\">See <a href=\"%1\">the web page</a>.</p>"
                            "<p><img class=\"wide\" src=\"../images/cover.png\" alt=\"cover\"/></p>%2"
                            "<p><img src=\"../images/tall.png\" alt=\"tall\"/></p>%2")
                 .arg(QString(kExternalLink).replace(u'&', QStringLiteral("&amp;")), paragraphs(kEnglishSentence, 10)),
             head)});
    package.items.append({.id = "c2",
                          .href = "text/ch2.xhtml",
                          .content = xhtml(QStringLiteral("ko"), QStringLiteral("둘째"),
                                           QStringLiteral("<h1>둘째</h1>") + paragraphs(kKoreanSentence, 20), head)});
    package.items.append(
        {.id = "nav",
         .href = "nav.xhtml",
         .content = xhtml(QStringLiteral("en"), QStringLiteral("nav"),
                          QStringLiteral("<nav epub:type=\"toc\"><ol><li><a href=\"text/ch1.xhtml\">"
                                         "Pictures</a></li><li><a href=\"text/ch2.xhtml\">둘째</a></li>"
                                         "</ol></nav>")),
         .properties = "nav",
         .inSpine = false});
    writePackage(folder, package);
}

inline constexpr int kManyChapters = 40;

// Dozens of short chapters, each named in the navigation.
inline void writeManyChapters(const QString &folder)
{
    EpubPackage package{.language = "en", .title = "Many"};
    QString entries;
    for (int i = 1; i <= kManyChapters; ++i) {
        // Numbers are not padded, so the files run c1.xhtml, c2.xhtml up to c40.xhtml; reading
        // order comes from the spine, not from sorted names. Odd chapters are in English and even
        // ones in Korean, though each page declares "en".
        const QByteArray n = QByteArray::number(i);
        const QString title = QStringLiteral("Chapter %1").arg(i);
        package.items.append({.id = "c" + n,
                              .href = "c" + n + ".xhtml",
                              .content = xhtml(QStringLiteral("en"), title,
                                               QStringLiteral("<h1>%1</h1>").arg(title)
                                                   + paragraphs(i % 2 ? kEnglishSentence : kKoreanSentence, 3))});
        // The navigation document lies in the same folder as the chapters, so the links need no
        // path.
        entries += QStringLiteral("<li><a href=\"c%1.xhtml\">%2</a></li>").arg(i).arg(title);
    }
    package.items.append({.id = "nav",
                          .href = "nav.xhtml",
                          .content = xhtml(QStringLiteral("en"), QStringLiteral("nav"),
                                           QStringLiteral("<nav epub:type=\"toc\"><ol>%1</ol></nav>").arg(entries)),
                          .properties = "nav",
                          .inSpine = false});
    writePackage(folder, package);
}

inline const QString kJapaneseSentence
    = QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");

// Japanese set top to bottom, lines right to left, pages turning right to left.
inline void writeVerticalJapanese(const QString &folder)
{
    // This attribute sets which way pages turn; the direction of the text comes from the
    // stylesheet, and neither implies the other.
    EpubPackage package{.language = "ja", .title = "縦書き", .spineAttributes = "page-progression-direction=\"rtl\""};
    package.items.append({.id = "css",
                          .href = "vertical.css",
                          .mediaType = "text/css",
                          .content = "html { writing-mode: vertical-rl; -webkit-writing-mode: vertical-rl; }\n",
                          .inSpine = false});
    // Each chapter needs this link, since the vertical writing mode is set nowhere else.
    const QString head = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"vertical.css\"/>");
    // The navigation below lists c1 and c2 by hand, so a change to the number of chapters has to
    // be made there too.
    for (int i = 1; i <= 2; ++i) {
        const QString title = QStringLiteral("第%1章").arg(i);
        package.items.append(
            {.id = "c" + QByteArray::number(i),
             .href = "c" + QByteArray::number(i) + ".xhtml",
             .content = xhtml(QStringLiteral("ja"), title,
                              QStringLiteral("<h1>%1</h1>").arg(title) + paragraphs(kJapaneseSentence, 30), head)});
    }
    package.items.append(
        {.id = "nav",
         .href = "nav.xhtml",
         .content = xhtml(QStringLiteral("ja"), QStringLiteral("目次"),
                          QStringLiteral("<nav epub:type=\"toc\"><ol><li><a href=\"c1.xhtml\">第1章"
                                         "</a></li><li><a href=\"c2.xhtml\">第2章</a></li></ol></nav>")),
         .properties = "nav",
         .inSpine = false});
    writePackage(folder, package);
}

} // namespace tindral::test
