// The rules of a shelf cover: which badges stand in its column and in what order, the file-type
// label, the height cap that follows the laid-out width, and where the picture comes from (only
// http(s) from the network; offline, the file the download stored, under the download's name).

#include "library/files/book_storage.h"
#include "support/test_env.h"
#include "ui/shelf/book_badges.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::ui;

namespace {

using Edit = std::function<void(BookModel &)>;

// A rentable book without badges: the column is empty unless a row adds something.
BookModel bookWith(const Edit &edit = {})
{
    // The id matters to the cover rows, whose stored files are called 101.jpg or 101.png. canRent
    // is set because an absent or false value adds the 미서비스 badge to the column. The edit runs
    // last, so a row can undo either.
    BookModel book(QStringLiteral("101"));
    book.canRent = true;
    if (edit)
        edit(book);
    return book;
}

// Creates the badge on first use and returns the same one afterwards, so several calls within one
// edit add up instead of wiping each other. The reference points into the book and is good until
// its badge is assigned anew.
BookBadgeModel &badgeOf(BookModel &book)
{
    if (!book.badge)
        book.badge = BookBadgeModel{};
    return *book.badge;
}

// The id differs from the 101 of bookWith. Nothing else is set before the edit, so a row states
// for itself whatever the series book should contribute.
std::shared_ptr<BookModel> seriesBook(const Edit &edit = {})
{
    auto series = std::make_shared<BookModel>(QStringLiteral("900"));
    if (edit)
        edit(*series);
    return series;
}

// "adult", "fav", "only", "audio", "chat" for picture badges; "무료", "미서비스@8" for blank ones.
QStringList describe(const QList<BadgeEntry> &badges)
{
    QStringList out;
    for (const BadgeEntry &entry : badges) {
        // An entry without a label is a picture badge, told by its file name without folder and
        // extension. A name not in the chain goes into the list as it is, so a failing comparison
        // shows which asset turned up.
        if (entry.label.isEmpty()) {
            const QString name = QFileInfo(entry.asset).completeBaseName();
            out << (name == u"ic_badge_adult"_qs       ? u"adult"_qs
                        : name == u"icon_fav"_qs       ? u"fav"_qs
                        : name == u"only"_qs           ? u"only"_qs
                        : name == u"ic_badge_audio"_qs ? u"audio"_qs
                        : name == u"ic_badge_chat"_qs  ? u"chat"_qs
                                                       : name);
            continue;
        }
        // A label drawn over anything but the blank badge shows as a wrong list.
        const QString mark = entry.asset == QLatin1String(kBlankBadge) ? QString() : u"?"_qs;
        // The size is added where it differs from the common one: 미서비스 at size 8 reads "미서비스@8",
        // while 무료 at kBadgeLabelSize reads just "무료". On a wrong asset the latter would read
        // "?무료".
        out << mark
                + (entry.labelSize == kBadgeLabelSize ? entry.label
                                                      : entry.label + u'@' + QString::number(entry.labelSize));
    }
    return out;
}

} // namespace

// Test-data columns carry their values by meta type. The macro specialises a Qt template, so these
// lines must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(std::optional<FileTypeCode>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestBookBadges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void column_data()
    {
        // Each edit is applied to a fresh rentable book, and the list beside it is the whole
        // column from first to last. A row therefore also fails on a badge too many or out of
        // order.
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("badges");

        QTest::newRow("none") << Edit() << QStringList{};
        QTest::newRow("adult") << Edit([](BookModel &b) { b.isAdult = true; }) << QStringList{u"adult"_qs};
        QTest::newRow("adult false") << Edit([](BookModel &b) { b.isAdult = false; }) << QStringList{};
        QTest::newRow("favourite, own") << Edit([](BookModel &b) { b.isFavorite = true; }) << QStringList{u"fav"_qs};
        // At series type 1 the favourite is read from the series book. The three rows cover the
        // flag set there, the flag set on the book itself, and no series book at all, where the
        // own flag is still not used as a fallback.
        QTest::newRow("series type 1: the series book's favourite") << Edit([](BookModel &b) {
            b.seriesType = 1;
            b.series = seriesBook([](BookModel &s) { s.isFavorite = true; });
        }) << QStringList{u"fav"_qs};
        QTest::newRow("series type 1: own favourite does not count") << Edit([](BookModel &b) {
            b.seriesType = 1;
            b.isFavorite = true;
            b.series = seriesBook();
        }) << QStringList{};
        QTest::newRow("series type 1 without series book") << Edit([](BookModel &b) {
            b.seriesType = 1;
            b.isFavorite = true;
        }) << QStringList{};
        // Type 2 turns the rule round. The two books get differing flags, so reading the wrong one
        // changes the result.
        QTest::newRow("series type 2: own favourite") << Edit([](BookModel &b) {
            b.seriesType = 2;
            b.isFavorite = true;
            b.series = seriesBook([](BookModel &s) { s.isFavorite = false; });
        }) << QStringList{u"fav"_qs};
        QTest::newRow("series type 2: the series book's favourite does not count") << Edit([](BookModel &b) {
            b.seriesType = 2;
            b.series = seriesBook([](BookModel &s) { s.isFavorite = true; });
        }) << QStringList{};
        QTest::newRow("exclusive") << Edit([](BookModel &b) { badgeOf(b).isExclusive = true; })
                                   << QStringList{u"only"_qs};
        QTest::newRow("free, own") << Edit([](BookModel &b) { badgeOf(b).isFree = true; }) << QStringList{u"무료"_qs};
        // The book has no badge of its own here, so the label can come from the series book alone.
        QTest::newRow("free, the series book's badge")
            << Edit([](BookModel &b) { b.series = seriesBook([](BookModel &s) { badgeOf(s).isFree = true; }); })
            << QStringList{u"무료"_qs};
        // These two volume codes give a pair of entries, the audio picture followed by a label for
        // the kind of reading. A code outside them, such as AB below, adds neither.
        QTest::newRow("AF") << Edit([](BookModel &b) { badgeOf(b).userReadingBookVolume = u"AF"_qs; })
                            << QStringList{u"audio"_qs, u"완독"_qs};
        QTest::newRow("PS") << Edit([](BookModel &b) { badgeOf(b).userReadingBookVolume = u"PS"_qs; })
                            << QStringList{u"audio"_qs, u"요약"_qs};
        QTest::newRow("other volume code")
            << Edit([](BookModel &b) { badgeOf(b).userReadingBookVolume = u"AB"_qs; }) << QStringList{};
        // Absent counts like false: the reset undoes the true that bookWith sets, and both rows
        // expect the same badge.
        QTest::newRow("can_rent absent") << Edit([](BookModel &b) { b.canRent.reset(); })
                                         << QStringList{u"미서비스@8"_qs};
        QTest::newRow("can_rent false") << Edit([](BookModel &b) { b.canRent = false; })
                                        << QStringList{u"미서비스@8"_qs};
        // Sets the count on the book's own badge and, if asked, attaches a series book. Both are
        // needed for the volume badge: the last row of the group has a count of 12 but no series
        // book, and expects nothing.
        const auto volumes = [](std::optional<qint64> count, bool series) {
            return Edit([count, series](BookModel &b) {
                badgeOf(b).seriesCount = count;
                if (series)
                    b.series = seriesBook();
            });
        };
        // The number is written out up to 99 and becomes "99+" from 100 on. Zero and an absent
        // count add no badge.
        QTest::newRow("series count 12") << volumes(12, true) << QStringList{u"12 권"_qs};
        QTest::newRow("series count 99") << volumes(99, true) << QStringList{u"99 권"_qs};
        QTest::newRow("series count 100") << volumes(100, true) << QStringList{u"99+"_qs};
        QTest::newRow("series count 150") << volumes(150, true) << QStringList{u"99+"_qs};
        QTest::newRow("series count 0") << volumes(0, true) << QStringList{};
        QTest::newRow("series count absent") << volumes(std::nullopt, true) << QStringList{};
        QTest::newRow("series count 12, no series book") << volumes(12, false) << QStringList{};
        QTest::newRow("chat book") << Edit([](BookModel &b) { b.fileTypeCode = FileTypeCode::chatBook; })
                                   << QStringList{u"chat"_qs};
        // For an epub the content code chooses the label: 876 gives the text 챗북 on the blank
        // badge, unlike the chat book type above, which gets a picture. Code 830 adds nothing.
        QTest::newRow("epub, content code 876") << Edit([](BookModel &b) {
            b.fileTypeCode = FileTypeCode::epub;
            b.contentCode = 876;
        }) << QStringList{u"챗북"_qs};
        QTest::newRow("epub, content code 830") << Edit([](BookModel &b) {
            b.fileTypeCode = FileTypeCode::epub;
            b.contentCode = 830;
        }) << QStringList{};
        // Here the type wins: with the same code 876 an epub would read 챗북.
        QTest::newRow("webtoon, whatever its code") << Edit([](BookModel &b) {
            b.fileTypeCode = FileTypeCode::webtoon;
            b.contentCode = 876;
        }) << QStringList{u"웹툰"_qs};
        // Fixes the order of the column, with the file type at the very end. No series type is
        // set, so the book's own favourite counts although a series book is attached. PS
        // contributes two entries, which makes nine in all.
        QTest::newRow("all at once, in order") << Edit([](BookModel &b) {
            b.isAdult = true;
            b.isFavorite = true;
            b.canRent.reset();
            b.fileTypeCode = FileTypeCode::pdf;
            b.series = seriesBook();
            BookBadgeModel &badge = badgeOf(b);
            badge.isExclusive = true;
            badge.isFree = true;
            badge.userReadingBookVolume = u"PS"_qs;
            badge.seriesCount = 3;
        }) << QStringList{u"adult"_qs, u"fav"_qs,        u"only"_qs, u"무료"_qs, u"audio"_qs,
                          u"요약"_qs,  u"미서비스@8"_qs, u"3 권"_qs, u"PDF"_qs};
    }
    void column()
    {
        QFETCH(Edit, edit);
        QFETCH(QStringList, badges);
        QCOMPARE(describe(bookBadges(bookWith(edit))), badges);
    }

    // Picture badges sit a little off their place: the adult one with room above and on its
    // right, the favourite and exclusive ones moved by (5, 2).
    void pictureBadgeOffsets()
    {
        // The free badge is included as a contrast: it is a label on the blank asset and stays
        // exactly in place.
        const QList<BadgeEntry> badges = bookBadges(bookWith([](BookModel &b) {
            b.isAdult = true;
            b.isFavorite = true;
            badgeOf(b).isExclusive = true;
            badgeOf(b).isFree = true;
        }));
        // Checked before the indexing below, since a failed comparison leaves the function and so
        // keeps it from reading past the end of a shorter list.
        QCOMPARE(badges.size(), 4);
        QCOMPARE(badges[0].offset, QPointF(-2, 3));
        QCOMPARE(badges[1].offset, QPointF(5, 2));
        QCOMPARE(badges[2].offset, QPointF(5, 2));
        QCOMPARE(badges[3].offset, QPointF(0, 0));
        QCOMPARE(badges[3].asset, QString::fromLatin1(kBlankBadge));
    }

    // The book's own favourite lifts the column by 4, also at series type 1.
    void favouriteLiftsTheColumn_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("plain") << Edit() << QPointF(2, 0);
        QTest::newRow("favourite") << Edit([](BookModel &b) { b.isFavorite = true; }) << QPointF(2, -4);
        // The lift and the badge follow different rules. With type 1 and no series book,
        // column_data expects no favourite badge, yet the column still moves up, from (2, 0) to
        // (2, -4).
        QTest::newRow("favourite, series type 1") << Edit([](BookModel &b) {
            b.isFavorite = true;
            b.seriesType = 1;
        }) << QPointF(2, -4);
    }
    void favouriteLiftsTheColumn()
    {
        QFETCH(Edit, edit);
        QFETCH(QPointF, offset);
        QCOMPARE(badgeColumnOffset(bookWith(edit)), offset);
    }

    void fileTypes_data()
    {
        QTest::addColumn<std::optional<FileTypeCode>>("type");
        QTest::addColumn<std::optional<qint64>>("code");
        QTest::addColumn<QString>("label");
        using T = FileTypeCode;
        const std::optional<qint64> noCode;
        // Code 876 stands for 챗북 with the types in byCode further down. It is given here, and to
        // chatBook, to show that the code does not name a label for them.
        QTest::newRow("no type") << std::optional<T>() << std::optional<qint64>(876) << "";
        QTest::newRow("chatBook") << std::optional(T::chatBook) << std::optional<qint64>(876) << "";
        QTest::newRow("pdf") << std::optional(T::pdf) << noCode << "PDF";
        QTest::newRow("docent") << std::optional(T::docent) << noCode << "도슨트";
        QTest::newRow("docentBook") << std::optional(T::docentBook) << noCode << "도슨트";
        QTest::newRow("comics") << std::optional(T::comics) << noCode << "만화";
        // The code is a decoy: 249 would give 준비중 for a type that goes by its code.
        QTest::newRow("webtoon") << std::optional(T::webtoon) << std::optional<qint64>(249) << "웹툰";
        QTest::newRow("objetArtBook") << std::optional(T::objetArtBook) << noCode << "오브제";
        QTest::newRow("objetMovieBook") << std::optional(T::objetMovieBook) << noCode << "오브제";
        // The types whose label is chosen by content code. Each is paired with each code below, 8
        // types by 7 codes, which gives 56 rows; a new type of this sort belongs in this list.
        const T byCode[] = {T::none,          T::epub,         T::pdfReadingBook, T::epubReadingBook,
                            T::epubAudioBook, T::mp3AudioBook, T::storyComic,     T::storyWebtoon};
        const std::pair<std::optional<qint64>, const char *> codes[]
            = {{249, "준비중"}, {829, "PDF"}, {876, "챗북"}, {878, "도슨트"}, {882, "만화"}, {830, ""}, {noCode, ""}};
        for (const T type : byCode) {
            for (const auto &[code, label] : codes) {
                // Joins type and code so that a failure tells which of the pairs went wrong.
                const QString name = enumName(type) + u' ' + (code ? QString::number(*code) : u"none"_qs);
                QTest::newRow(qPrintable(name)) << std::optional(type) << code << QString::fromUtf8(label);
            }
        }
    }
    void fileTypes()
    {
        QFETCH(std::optional<FileTypeCode>, type);
        QFETCH(std::optional<qint64>, code);
        QFETCH(QString, label);
        QCOMPARE(fileTypeLabel(type, code), label);
    }

    void coverCapFollowsTheWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("cap");
        // Widths below 125 cap the height at 160, from 125 to below 145 at 200, and above 145 at
        // 230. The 124.9 and 125 rows pin down the first bound: the lower value still belongs to
        // the small cap, the bound itself to the next.
        QTest::newRow("120") << 120.0 << 230.0 << 160.0;
        QTest::newRow("124.9") << 124.9 << 230.0 << 160.0;
        QTest::newRow("125") << 125.0 << 230.0 << 200.0;
        QTest::newRow("130") << 130.0 << 230.0 << 200.0;
        // The current cap of 160 does not hold the result back: away from 145 the width alone
        // decides.
        QTest::newRow("144.9") << 144.9 << 160.0 << 200.0;
        // Exactly 145 belongs to neither neighbouring range, so the current cap is returned
        // unchanged. Two rows with different current values are needed to tell this from a fixed
        // answer; 0.1 to either side gives 200 or 230.
        QTest::newRow("145 keeps 160") << 145.0 << 160.0 << 160.0;
        QTest::newRow("145 keeps 230") << 145.0 << 230.0 << 230.0;
        QTest::newRow("145.1") << 145.1 << 160.0 << 230.0;
        QTest::newRow("150") << 150.0 << 160.0 << 230.0;
    }
    void coverCapFollowsTheWidth()
    {
        QFETCH(double, width);
        QFETCH(double, current);
        QFETCH(double, cap);
        QCOMPARE(coverCap(width, current), cap);
    }

    // Online: the thumbnail when it is an http(s) address, else the placeholder; the adult cover
    // while the adult certification is stored as false. Offline: the stored file, named as the
    // download named it, or nothing.
    void coverSourceRules_data()
    {
        QTest::addColumn<Edit>("edit");
        // The enums travel as int, so they need no meta type of their own; the test casts the
        // network state back and compares the kind as a number.
        QTest::addColumn<int>("network"); // NetworkState
        QTest::addColumn<bool>("adultValid");
        QTest::addColumn<QStringList>("stored"); // files in the cover folder
        QTest::addColumn<int>("kind"); // CoverKind
        QTest::addColumn<QString>("url"); // "{covers}" stands for the cover folder

        const int on = int(NetworkState::connected);
        const int off = int(NetworkState::disconnected);
        const int unavailable = int(NetworkState::serviceUnavailable);
        const int network = int(CoverKind::network);
        const int adult = int(CoverKind::adultCover);
        const int stored = int(CoverKind::storedFile);
        // The address is captured by value because the edit runs later, in the test function, when
        // the locals of this one are gone.
        const auto thumb = [](QString url) { return Edit([url](BookModel &b) { b.contentThumbUrl = url; }); };
        const QString placeholder = u"https://img.example/no_thumbnail.png"_qs;

        QTest::newRow("online, https") << thumb(u"https://img.example/c/101.jpg"_qs) << on << true << QStringList{}
                                       << network << "https://img.example/c/101.jpg";
        QTest::newRow("online, http") << thumb(u"http://img.example/c/101.jpg"_qs) << on << true << QStringList{}
                                      << network << "http://img.example/c/101.jpg";
        QTest::newRow("online, no thumbnail") << Edit() << on << true << QStringList{} << network << placeholder;
        // An address of another scheme, or with none, is replaced by the placeholder. The kind
        // remains network, so the address is what tells these rows from an ordinary thumbnail.
        QTest::newRow("online, file: is not loaded")
            << thumb(u"file:///etc/passwd"_qs) << on << true << QStringList{} << network << placeholder;
        QTest::newRow("online, qrc: is not loaded")
            << thumb(u"qrc:/assets/images/only.svg"_qs) << on << true << QStringList{} << network << placeholder;
        QTest::newRow("online, a bare path is not loaded")
            << thumb(u"/home/member/secret.png"_qs) << on << true << QStringList{} << network << placeholder;
        const Edit adultBook = [](BookModel &b) {
            b.isAdult = true;
            b.contentThumbUrl = u"https://img.example/a.png"_qs;
        };
        // Both conditions are needed for the adult cover: the next two rows lift one each, first
        // the missing certification and then the adult flag, and get the thumbnail back.
        QTest::newRow("online, adult, not certified") << adultBook << on << false << QStringList{} << adult << "";
        QTest::newRow("online, adult, certified")
            << adultBook << on << true << QStringList{} << network << "https://img.example/a.png";
        QTest::newRow("online, not adult, not certified") << thumb(u"https://img.example/a.png"_qs) << on << false
                                                          << QStringList{} << network << "https://img.example/a.png";
        // Certification plays no part offline: the same book and the same false value that gave
        // the adult cover online give the stored file here.
        QTest::newRow("offline, adult, not certified: the stored file")
            << adultBook << off << false << QStringList{u"101.png"_qs} << stored << "{covers}/101.png";
        QTest::newRow("offline, .jpg") << thumb(u"https://img.example/c/101.jpg"_qs) << off << true
                                       << QStringList{u"101.jpg"_qs} << stored << "{covers}/101.jpg";
        // Both files exist, so the extension in the thumbnail's address must decide, not the first
        // file found.
        QTest::newRow("offline, .png") << thumb(u"https://img.example/c/101.png"_qs) << off << true
                                       << QStringList{u"101.png"_qs, u"101.jpg"_qs} << stored << "{covers}/101.png";
        // The query is no part of the extension: "a.jpg?w=300" still leads to 101.jpg.
        QTest::newRow("offline, jpg with a query") << thumb(u"https://img.example/a.jpg?w=300"_qs) << off << true
                                                   << QStringList{u"101.jpg"_qs} << stored << "{covers}/101.jpg";
        // A .webp address is looked up under .jpg, the name this row expects the download to have
        // used.
        QTest::newRow("offline, .webp stored as jpg") << thumb(u"https://img.example/a.webp"_qs) << off << true
                                                      << QStringList{u"101.jpg"_qs} << stored << "{covers}/101.jpg";
        // The dot in "img.v2" belongs to a folder, and the last part, "123", has no extension, so
        // .jpg is used. The row also shows that an unavailable service is treated like being
        // offline.
        QTest::newRow("offline, dotted folder") << thumb(u"https://img.example/img.v2/123"_qs) << unavailable << true
                                                << QStringList{u"101.jpg"_qs} << stored << "{covers}/101.jpg";
        // A file for the same book lies there under .png, but it is not taken in place of the .jpg
        // the address calls for.
        QTest::newRow("offline, missing")
            << thumb(u"https://img.example/c/101.jpg"_qs) << off << true << QStringList{u"101.png"_qs} << stored << "";
        // The file is really created, one level above the cover folder. The result is therefore
        // due to the id and not to a missing file.
        QTest::newRow("offline, id climbs out") << Edit([](BookModel &b) {
            b.bookId = u"../x"_qs;
            b.contentThumbUrl = u"https://img.example/c/x.jpg"_qs;
        }) << off << true << QStringList{u"../x.jpg"_qs}
                                                << stored << "";
        // As above, the file that an empty id would lead to, ".jpg", does exist.
        QTest::newRow("offline, no id") << Edit([](BookModel &b) { b.bookId.reset(); }) << off << true
                                        << QStringList{u".jpg"_qs} << stored << "";
    }
    void coverSourceRules()
    {
        QFETCH(Edit, edit);
        QFETCH(int, network);
        QFETCH(bool, adultValid);
        QFETCH(QStringList, stored);
        QFETCH(int, kind);
        QFETCH(QString, url);
        // Made before the cover folder's path is asked for, and kept to the end of the function
        // because the stored files live in it. Each row gets a new one, so no cover is left over
        // from the row before.
        const test::TempAppDir dir;
        const QString covers = library::BookStorage::getCoverImagePath();
        QVERIFY(QDir().mkpath(covers));
        // One byte is enough: the rows expect the address of a stored file although its content is
        // no picture. The name "../x.jpg" lands beside the cover folder, whose parent mkpath has
        // created.
        for (const QString &name : stored) {
            QFile file(covers + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // This placeholder must stay equal to the one in the data function, since several rows
        // expect it back.
        const CoverSource source = coverSource(bookWith(edit), NetworkState(network), adultValid,
                                               u"https://img.example/no_thumbnail.png"_qs);
        QCOMPARE(int(source.kind), kind);
        // The folder is put in at run time, as it differs with each temporary directory. For
        // example, "{covers}/101.jpg" becomes a file address, cleaned so that redundant separators
        // do not matter; other values are taken as addresses as they stand.
        const QUrl expected = url.startsWith(u"{covers}"_qs)
            ? QUrl::fromLocalFile(QDir::cleanPath(url.replace(u"{covers}"_qs, covers)))
            : QUrl(url);
        QCOMPARE(source.url, expected);
    }

    // A link planted in the cover folder could show any file of the member's: it shows nothing.
    void storedCoverIsNoLink()
    {
        const test::TempAppDir dir;
        const QString covers = library::BookStorage::getCoverImagePath();
        QVERIFY(QDir().mkpath(covers));
        // The target is a real, readable file outside the cover folder, so a refusal cannot be put
        // down to a dangling link.
        const QString outside = dir.filePath(u"outside.jpg"_qs);
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // The link has the very name that the "offline, .jpg" row finds as a plain file. Id,
        // extension and network state all match that row, so the link is the one thing that can
        // change the answer.
        QVERIFY(QFile::link(outside, covers + u"/101.jpg"_qs));
        const CoverSource source
            = coverSource(bookWith([](BookModel &b) { b.contentThumbUrl = u"https://img.example/101.jpg"_qs; }),
                          NetworkState::disconnected, true, {});
        QCOMPARE(source.url, QUrl());
    }
};

// Runs without a GUI application: the tests compare names, offsets and addresses and draw nothing.
QTEST_GUILESS_MAIN(TestBookBadges)
#include "tst_book_badges.moc"
