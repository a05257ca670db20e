// Shelf covers drawn from real files and the fake image host: offline, the file the download
// stored under its own name (and nothing outside the cover folder, nor a broken file); online,
// the thumbnail, the placeholder when it fails or is not an http(s) address, and the adult cover
// while the certification is stored as false. Pictures decode at the cell's size.

#include "book_cell_fixture.h"

#include <QBuffer>

using namespace Qt::StringLiterals;
using namespace tindral;
using namespace tindral::test;
using namespace tindral::ui;

namespace {

// Green, red and blue stand for the three places a picture can come from, so one drawn pixel tells
// which source the cell used. They lie far enough apart that the small shifts of JPEG encoding
// can't turn one into another.
constexpr QRgb kStoredColour = 0xFF2E7D32;
constexpr QRgb kOutsideColour = 0xFFC62828;
constexpr QRgb kNetworkColour = 0xFF1565C0;
constexpr int kCellWidth = 150;

// An epub that can be rented, with a fixed title and author, so that cases differ only in the id,
// the thumbnail and what a test sets afterwards. std::nullopt stands for a book without a
// thumbnail address.
BookModel coverBook(const QString &id, const std::optional<QString> &thumbnail)
{
    BookModel book(id);
    book.contentName = QStringLiteral("유리새 정거장");
    book.author = QStringLiteral("한여름");
    book.fileTypeCode = FileTypeCode::epub;
    book.canRent = true;
    book.contentThumbUrl = thumbnail;
    return book;
}

// Grabs the whole window and cuts out a strip 10 high along the picture's top edge, so the test
// sees what was really drawn and not just what the item reports. A cell without a picture item
// gives a null image.
QImage pictureOf(const BookCellFixture &f)
{
    QQuickItem *picture = f.inCell(QStringLiteral("coverPicture"));
    return picture
        ? picture->window()->grabWindow().copy(picture->mapRectToScene(QRectF(0, 0, picture->width(), 10)).toRect())
        : QImage();
}

// The colour at the middle of the picture's top band.
QRgb shownColour(const BookCellFixture &f)
{
    const QImage band = pictureOf(f);
    // With no band the result is 0, black with zero alpha, which matches none of the three test
    // colours.
    return band.isNull() ? 0 : band.pixel(band.width() / 2, band.height() / 2);
}

// Reads the QML property by name, so no private Qt Quick type is needed. A missing item gives -1,
// which is outside the Image.status values and so can't pass for an empty picture.
int pictureStatus(const BookCellFixture &f)
{
    QQuickItem *picture = f.inCell(QStringLiteral("coverPicture"));
    return picture ? picture->property("status").toInt() : -1;
}

// Every cover of the shown cells has its picture (the placeholders come from the fake host).
bool allPicturesReady(const BookCellFixture &f, int cells)
{
    // A cell whose picture item doesn't exist yet counts as not ready, which lets callers poll
    // this while cells are still being created. The 1 compared below is the same Ready value as
    // kImageReady.
    for (int i = 0; i < cells; ++i) {
        QQuickItem *picture = f.inCell(QStringLiteral("coverPicture"), i);
        if (!picture || picture->property("status").toInt() != 1)
            return false;
    }
    return true;
}

// A missing item and an Image without a source both give an empty URL. A test that expects no
// source therefore checks pictureStatus as well, where the two differ: -1 against 0.
QUrl pictureSource(const BookCellFixture &f)
{
    QQuickItem *picture = f.inCell(QStringLiteral("coverPicture"));
    return picture ? picture->property("source").toUrl() : QUrl();
}

// The values of QML's Image.status. The one left out, 2, is Loading, a passing state that the
// tests wait through.
constexpr int kImageNull = 0;
constexpr int kImageReady = 1;
constexpr int kImageError = 3;

// Encodes in memory, as the body the image host will send. The format has to be named in save()
// because a buffer has no file suffix to take it from.
QByteArray jpegOf(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

class TestBookCover : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, so the renderer is chosen
    // before any window exists.
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    // Offline, a stored cover is found under the name its download gave it.
    void offlineFindsTheStoredFile_data()
    {
        // "thumbnail" is the address the book carries, "file" the name its cover must be found
        // under, and "format" the real encoding of the bytes written there.
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow(".jpg") << "https://img.example/c/101.jpg"
                              << "101.jpg" << QByteArray("JPG");
        QTest::newRow(".png") << "https://img.example/c/101.png"
                              << "101.png" << QByteArray("PNG");
        // The stored name is built from the book's id, 101, and not from the "a" in the address.
        // The suffix must be read without the query, or it would come out as "jpg?w=300".
        QTest::newRow("jpg with a query") << "https://img.example/c/a.jpg?w=300"
                                          << "101.jpg" << QByteArray("JPG");
        // The bytes are PNG under a .jpg name, so this row also needs the decoder to go by content
        // and not by suffix.
        QTest::newRow(".webp, stored as jpg") << "https://img.example/c/a.webp"
                                              << "101.jpg" << QByteArray("PNG");
        // The only dot in the path belongs to the folder. Cutting at the last dot would give
        // "v2/123" as the suffix; the expected name falls back to .jpg.
        QTest::newRow("dotted folder") << "https://img.example/img.v2/123"
                                       << "101.jpg" << QByteArray("JPG");
    }
    void offlineFindsTheStoredFile()
    {
        QFETCH(QString, thumbnail);
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        BookCellFixture f;
        QVERIFY(!BookCellFixture::writePicture(BookCellFixture::coverPath(file), {300, 435}, kStoredColour,
                                               format.constData())
                     .isEmpty());
        // Going offline before the item is set means the cell never has a reason to ask the host,
        // which the count of zero requests at the end confirms.
        f.goOffline();
        QVERIFY(f.showCell(kCellWidth));
        f.setItem(ShelfBookItem::from(coverBook(u"101"_s, thumbnail), 0, true));
        // Loading may finish later than setItem, so the status is polled. The source and the
        // colour are compared only once the picture is ready.
        QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageReady, 10000);
        QCOMPARE(pictureSource(f), QUrl::fromLocalFile(BookCellFixture::coverPath(file)));
        QVERIFY(closeTo(shownColour(f), kStoredColour, 8));
        QCOMPARE(f.service.requests().size(), 0);
    }

    // A missing or broken file, or an id that would leave the cover folder, leaves the cover
    // empty: no placeholder, and nothing read from outside the folder.
    void offlineWithoutAUsableFile_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("plant"); // relative to the application-support folder
        QTest::addColumn<bool>("corrupt");
        // The address ends in .jpg, so the cell looks for 101.jpg. Only 101.png is planted: a file
        // with the right id but another suffix must not be picked up.
        QTest::newRow("missing") << "101"
                                 << "cover_images/101.png" << false;
        QTest::newRow("corrupt") << "101"
                                 << "cover_images/101.jpg" << true;
        // Joined to the cover folder, "../x" would resolve to x.jpg one level up, exactly where
        // the red picture is planted. An unchecked id would therefore show red.
        QTest::newRow("id climbs out") << "../x"
                                       << "x.jpg" << false;
        // This path stays inside the cover folder, yet an id containing a slash is still refused.
        QTest::newRow("id with a slash") << "a/x"
                                         << "cover_images/a/x.jpg" << false;
    }
    void offlineWithoutAUsableFile()
    {
        QFETCH(QString, id);
        QFETCH(QString, plant);
        QFETCH(bool, corrupt);
        BookCellFixture f;
        const QString path = f.dir.filePath(plant);
        if (corrupt) {
            QFile file(path);
            // QFile doesn't create folders, so cover_images has to exist already. The file is
            // closed at the end of this block, so the text is on disk before the cell reads it.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture at all");
        } else {
            QVERIFY(!BookCellFixture::writePicture(path, {300, 435}, kOutsideColour, "JPG").isEmpty());
        }
        f.goOffline();
        QVERIFY(f.showCell(kCellWidth));
        f.setItem(ShelfBookItem::from(coverBook(id, u"https://img.example/c/101.jpg"_s), 0, true));
        // Gives a wrongly started load the chance to show itself before the checks for an empty
        // source.
        QCoreApplication::processEvents();
        if (corrupt) {
            QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageError, 10000);
            // The source must stay on the broken file: switching to a placeholder would change it.
            QCOMPARE(pictureSource(f), QUrl::fromLocalFile(path)); // no placeholder offline
        } else {
            QCOMPARE(pictureSource(f), QUrl());
            QCOMPARE(pictureStatus(f), kImageNull);
        }
        // The tolerance is wider here than in the positive checks, 40 instead of 8, so that even a
        // rough likeness to the outside colour fails.
        QVERIFY(!closeTo(shownColour(f), kOutsideColour, 40));
        QCOMPARE(f.service.requests().size(), 0);
    }

    // A huge stored picture is decoded at the cell's width, not at its own.
    void largeFileDecodesAtCellSize()
    {
        // The cover is 150 - 8 = 142 wide, so at a pixel ratio of 1 the decoded width may be at
        // most 142 instead of 3000. Uncapped, its height would be 142 × 4500 / 3000 = 213, which
        // is over the cap of 200 checked at the end.
        BookCellFixture f;
        QVERIFY(
            !BookCellFixture::writePicture(BookCellFixture::coverPath(u"101.jpg"_s), {3000, 4500}, kStoredColour, "JPG")
                 .isEmpty());
        f.goOffline();
        QVERIFY(f.showCell(kCellWidth));
        f.setItem(ShelfBookItem::from(coverBook(u"101"_s, u"https://img.example/101.jpg"_s), 0, true));
        QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageReady, 10000);
        QQuickItem *picture = f.inCell(u"coverPicture"_s);
        const qreal ratio = f.r.view->effectiveDevicePixelRatio();
        QVERIFY2(picture->implicitWidth() <= std::ceil((kCellWidth - 8) * ratio),
                 qPrintable(QString::number(picture->implicitWidth())));
        // A picture that decoded to nothing would pass the upper bound, so zero is ruled out
        // separately.
        QVERIFY(picture->implicitWidth() > 0);
        // Taller than the cap: the box of a 142-wide cover stops at 200.
        QCOMPARE(f.inCell(u"coverBox"_s)->height(), 200.0);
    }

    // Online: the thumbnail from the image host; a failing one shows the placeholder picture of
    // the design system; an address that is not http(s) is not loaded and counts as none.
    void onlinePictures()
    {
        BookCellFixture f;
        FakeCovers covers;
        // Only this path has a picture. "/covers/missing.jpg" is left out on purpose and is the
        // failing case below.
        covers.pictures[u"/covers/101.jpg"_s] = jpegOf({300, 435}, kNetworkColour);
        answerCovers(f.service, covers);
        QVERIFY(f.showCell(kCellWidth));

        f.setItem(ShelfBookItem::from(coverBook(u"101"_s, coverUrl(f.service, u"/covers/101.jpg"_s)), 0, true));
        QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageReady, 10000);
        QVERIFY(closeTo(shownColour(f), kNetworkColour, 8));

        f.setItem(ShelfBookItem::from(coverBook(u"102"_s, coverUrl(f.service, u"/covers/missing.jpg"_s)), 0, true));
        // The source is awaited before the status, because the cell first tries the address and
        // changes to the placeholder after the failure. A Ready status seen earlier could still
        // belong to the previous book's picture.
        QTRY_COMPARE_WITH_TIMEOUT(
            pictureSource(f), f.r.container.read<design::Theme>().assetUrl(u"assets/images/no_thumbnail.png"_s), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageReady, 10000);

        // A local address: the placeholder address of the image host instead.
        const QString local
            = BookCellFixture::writePicture(f.dir.filePath(u"secret.png"_s), {30, 30}, kOutsideColour, "PNG");
        // The file exists and can be decoded, so if it isn't shown, that is due to its address and
        // not to a failed load.
        f.setItem(ShelfBookItem::from(coverBook(u"103"_s, QUrl::fromLocalFile(local).toString()), 0, true));
        // Compared without polling: the local address must be replaced at once, not after an
        // attempt to load it.
        QCOMPARE(pictureSource(f), QUrl(noThumbnailUrl(f.service)));
        QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageReady, 10000);
        // Shows that the placeholder was really requested from the host.
        QVERIFY(!f.service.requests(FakeHost::install, QString::fromLatin1(kNoThumbnailPath)).isEmpty());
        QVERIFY(!closeTo(shownColour(f), kOutsideColour, 40));

        // No thumbnail at all: the placeholder address too.
        f.setItem(ShelfBookItem::from(coverBook(u"104"_s, std::nullopt), 0, true));
        QCOMPARE(pictureSource(f), QUrl(noThumbnailUrl(f.service)));
    }

    // An adult book shows the adult cover while connected and not certified; offline it shows
    // its stored file whatever the certification.
    void adultCover()
    {
        BookCellFixture f;
        // Stored before the cell is shown, so the first item already meets an uncertified reader.
        f.prefs->setAdultValid(false);
        QVERIFY(
            !BookCellFixture::writePicture(BookCellFixture::coverPath(u"101.jpg"_s), {300, 435}, kStoredColour, "JPG")
                 .isEmpty());
        QVERIFY(f.showCell(kCellWidth));
        BookModel book = coverBook(u"101"_s, u"https://img.example/101.jpg"_s);
        book.isAdult = true;
        f.setItem(ShelfBookItem::from(book, 0, true));
        const QUrl adult = f.r.container.read<design::Theme>().assetUrl(u"assets/images/img_adult_cover.png"_s);
        QCOMPARE(pictureSource(f), adult);
        QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageReady, 10000);
        // The adult cover comes from the design system's assets, so the book's own thumbnail must
        // not be fetched behind it.
        QCOMPARE(f.service.requests().size(), 0);

        // The item isn't set again: the cell has to notice the lost connection by itself and
        // change from the adult cover to the stored file, hence the polling.
        f.goOffline();
        QTRY_COMPARE_WITH_TIMEOUT(pictureSource(f), QUrl::fromLocalFile(BookCellFixture::coverPath(u"101.jpg"_s)),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageReady, 10000);
        QVERIFY(closeTo(shownColour(f), kStoredColour, 8));
    }

    // The cap follows the laid-out width after layout: 160, 200 or 230, and 145 keeps its cap.
    void capFollowsTheLaidOutWidth_data()
    {
        QTest::addColumn<int>("cellWidth"); // the cover is 8 narrower
        QTest::addColumn<double>("cap");
        QTest::newRow("120") << 128 << 160.0;
        QTest::newRow("130") << 138 << 200.0;
        QTest::newRow("150") << 158 << 230.0;
        QTest::newRow("145 keeps the first cap") << 153 << 230.0;
    }
    void capFollowsTheLaidOutWidth()
    {
        QFETCH(int, cellWidth);
        QFETCH(double, cap);
        BookCellFixture f;
        // The picture is twice as high as wide, so its natural height exceeds the cap in every
        // row: 240 against 160 for a cover 120 wide, 290 against 230 for 145. The box height then
        // equals the cap.
        QVERIFY(
            !BookCellFixture::writePicture(BookCellFixture::coverPath(u"101.jpg"_s), {300, 600}, kStoredColour, "JPG")
                 .isEmpty());
        f.goOffline();
        QVERIFY(f.showCell(cellWidth));
        f.setItem(ShelfBookItem::from(coverBook(u"101"_s, u"https://img.example/101.jpg"_s), 0, true));
        QTRY_COMPARE_WITH_TIMEOUT(pictureStatus(f), kImageReady, 10000);
        // The cap is worked out from the laid-out width, so it may settle after the picture is
        // ready. The state's value is awaited first, then the box that follows it.
        QTRY_COMPARE_WITH_TIMEOUT(f.state()->coverMaxHeight(), cap, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.inCell(u"coverBox"_s)->height(), cap, 10000);
    }

    // Screenshots for people to look at: the badge table, and the cells in their states.
    void screenshots()
    {
        for (const bool dark : {false, true}) {
            BookCellFixture f;
            f.setDark(dark);
            f.setPremium(true);
            const QString suffix = dark ? u"-dark"_s : u"-light"_s;
            QByteArray cells;
            // Must match the indexes passed to set() below, 0 to 9, since each cell is found by
            // its number.
            const int count = 10;
            for (int i = 0; i < count; ++i)
                cells += "ResponsiveBook { objectName: \"cell" + QByteArray::number(i) + "\"; width: 130 }\n";
            QVERIFY(f.show(cells, {1460, 460}));
            // Each book starts with an empty badge, so the edits can write through badge-> without
            // a check. The ids run from 500 to 509, and no book has a thumbnail.
            const auto set = [&](int index, const std::function<void(BookModel &)> &edit) {
                BookModel book = coverBook(QString::number(500 + index), std::nullopt);
                book.badge = BookBadgeModel{};
                edit(book);
                f.setItem(ShelfBookItem::from(book, 0, true), index);
            };
            set(0, [](BookModel &) {});
            set(1, [](BookModel &b) { b.isAdult = true; });
            set(2, [](BookModel &b) {
                b.isFavorite = true;
                b.badge->isExclusive = true;
            });
            set(3, [](BookModel &b) { b.badge->isFree = true; });
            set(4, [](BookModel &b) { b.badge->userReadingBookVolume = u"AF"_s; });
            set(5, [](BookModel &b) { b.canRent.reset(); });
            set(6, [](BookModel &b) {
                b.badge->seriesCount = 150;
                b.series = std::make_shared<BookModel>(u"900"_s);
            });
            set(7, [](BookModel &b) { b.fileTypeCode = FileTypeCode::chatBook; });
            set(8, [](BookModel &b) { b.fileTypeCode = FileTypeCode::webtoon; });
            set(9, [](BookModel &b) {
                // The last cell combines most of the states above, to show how the badges share
                // the space.
                b.isAdult = true;
                b.isFavorite = true;
                b.canRent.reset();
                b.fileTypeCode = FileTypeCode::pdf;
                b.series = std::make_shared<BookModel>(u"900"_s);
                b.badge->isExclusive = true;
                b.badge->isFree = true;
                b.badge->userReadingBookVolume = u"PS"_s;
                b.badge->seriesCount = 12;
            });
            // Badges and pictures appear separately, so both are awaited before the grab. The last
            // cell is the one checked for a badge.
            QTRY_VERIFY_WITH_TIMEOUT(f.inCell(u"badge0"_s, 9), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(allPicturesReady(f, count), 10000);
            f.grab(u"book-badges"_s + suffix);

            // Cells at the three widths, plain, hovered online and offline, locked, unsupported,
            // with episodes, and audio.
            for (const int width : {120, 130, 150}) {
                BookCellFixture g;
                g.setDark(dark);
                g.setPremium(false); // cell 2 shows the lock; the others are free
                QByteArray row;
                for (int i = 0; i < 7; ++i)
                    row += "ResponsiveBook { objectName: \"cell" + QByteArray::number(i)
                        + "\"; width: " + QByteArray::number(width) + " }\n";
                // Each cell gets its width plus 10, with 20 left over: 930 for cells 120 wide,
                // 1140 for 150.
                QVERIFY(g.show(row, {7 * (width + 10) + 20, 460}));
                const auto put = [&](int index, const std::function<void(BookModel &)> &edit, int episodes = 0) {
                    BookModel book = coverBook(QString::number(600 + index), std::nullopt);
                    book.badge = BookBadgeModel{};
                    // Free by default, because this fixture has no premium. Cell 2 turns it off
                    // again to bring up the lock.
                    book.badge->isFree = true;
                    book.readPercent = 40;
                    book.expireDDay = 12;
                    edit(book);
                    g.setItem(ShelfBookItem::from(book, episodes, true), index);
                };
                put(0, [](BookModel &) {});
                put(1, [](BookModel &) {});
                put(2, [](BookModel &b) { b.badge->isFree = false; });
                put(3, [](BookModel &b) {
                    b.canRent = false;
                    b.expireDDay.reset();
                });
                put(
                    4, [](BookModel &b) { b.isEpisode = true; }, 5);
                put(5, [](BookModel &b) {
                    b.badge->audioLeaderIconValue = 2;
                    b.badge->audioCategoryIconValue = 1;
                    b.readerName = u"김낭독"_s;
                });
                put(6, [](BookModel &b) { b.contentCode = 876; });
                QTRY_VERIFY_WITH_TIMEOUT(allPicturesReady(g, 7), 10000);
                // Hover is set on the state, not with a pointer, so two cells can be hovered in
                // one picture. It is set once, ahead of both the online and the offline grab.
                g.state(1)->setHover(true);
                g.state(2)->setHover(true);
                g.grab(u"book-cells-%1-online"_s.arg(width) + suffix);
                // Offline, the covers their downloads stored.
                for (int i = 0; i < 7; ++i) {
                    // The books have no thumbnail address, so their stored files take the .jpg
                    // name. Each cell gets a lighter brown: the step adds 0x10 to each colour
                    // channel, and the last, i = 6, gives 0xFFEDCEC3. From i = 8 on, red would
                    // overflow into alpha.
                    QVERIFY(!BookCellFixture::writePicture(BookCellFixture::coverPath(u"%1.jpg"_s.arg(600 + i)),
                                                           {300, 435}, 0xFF8D6E63 + 0x00101010 * i, "JPG")
                                 .isEmpty());
                }
                g.goOffline();
                QTRY_VERIFY_WITH_TIMEOUT(allPicturesReady(g, 7), 10000);
                g.grab(u"book-cells-%1-offline"_s.arg(width) + suffix);
            }
        }
    }
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestBookCover)
#include "tst_book_cover.moc"
