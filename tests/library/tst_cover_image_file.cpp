// The one name of a stored cover: the download writes it, the shelf reads it offline and the
// deletion removes it, so an address whose last dot is not the start of an extension (a query,
// a dotted folder, a format getImageExtension does not know) still finds its file.

#include "library/files/book_storage.h"
#include "support/test_env.h"

#include <QDir>
#include <QTest>

using namespace tindral;
using namespace tindral::library;

// QtTest stores column values as QVariant, so the type is made known to the meta-type system. The
// optional keeps a missing id or address apart from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCoverImageFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesTheFileInTheCoverFolder_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<QString>("name"); // "": no file at all

        using Text = std::optional<QString>;
        const Text id = QStringLiteral("101");
        // The id gives the stem and the address gives the extension: 101 with a path ending in
        // 101.jpg becomes 101.jpg. The name inside the address plays no part, as the rows ending
        // in a.jpg or e.png show.
        QTest::newRow("jpg") << id << Text(u"https://img.example/c/101.jpg"_qs) << "101.jpg";
        QTest::newRow("png") << id << Text(u"https://img.example/c/101.png"_qs) << "101.png";
        QTest::newRow("jpeg") << id << Text(u"https://img.example/c/101.jpeg"_qs) << "101.jpeg";
        QTest::newRow("query after the extension") << id << Text(u"https://img.example/a.jpg?w=300"_qs) << "101.jpg";
        // The last dot of this address lies inside 2.1, so a search from the end of the whole text
        // would take 1 as the extension. The expected name needs the query cut off first.
        QTest::newRow("png with a query") << id << Text(u"https://img.example/a.png?v=2.1"_qs) << "101.png";
        QTest::newRow("format it does not know") << id << Text(u"https://img.example/a.webp"_qs) << "101.jpg";
        // The last dot is in the folder, and what follows it is v2/123. Taken as an extension it
        // would put a slash into the name, so .jpg is expected instead.
        QTest::newRow("dotted folder, no extension") << id << Text(u"https://img.example/img.v2/123"_qs) << "101.jpg";
        QTest::newRow("no address") << id << Text() << "101.jpg";
        QTest::newRow("empty address") << id << Text(QString()) << "101.jpg";
        QTest::newRow("episode uuid") << Text(u"ep-7f3a"_qs) << Text(u"https://img.example/e.png"_qs) << "ep-7f3a.png";

        const Text url = QStringLiteral("https://img.example/a.jpg");
        // These ids would leave the cover folder, name a subfolder or leave no stem. The expected
        // answer is no file, even though the address is a good one.
        QTest::newRow("id climbs out") << Text(u"../x"_qs) << url << "";
        QTest::newRow("id with a slash") << Text(u"a/b"_qs) << url << "";
        QTest::newRow("id with a backslash") << Text(u"a\\b"_qs) << url << "";
        QTest::newRow("id ..") << Text(u".."_qs) << url << "";
        QTest::newRow("empty id") << Text(QString()) << url << "";
        QTest::newRow("no id") << Text() << url << "";
    }
    void namesTheFileInTheCoverFolder()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<QString>, url);
        QFETCH(QString, name);
        const test::TempAppDir dir;
        const std::optional<QString> file = BookStorage::coverImageFile(id, url);
        if (name.isEmpty()) {
            QVERIFY(!file);
            return;
        }
        QVERIFY(file);
        QCOMPARE(*file, QDir(BookStorage::getCoverImagePath()).filePath(name));
        // Tests containment separately from the name: an expected name with a slash in it would
        // pass the comparison above and fail here.
        QCOMPARE(QFileInfo(*file).dir().absolutePath(), QDir(BookStorage::getCoverImagePath()).absolutePath());
    }
};

QTEST_GUILESS_MAIN(TestCoverImageFile)
#include "tst_cover_image_file.moc"
