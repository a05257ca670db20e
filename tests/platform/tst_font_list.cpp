// The viewer's font list: the font files below the font folders, by name, leaving out any whose
// real place is outside its folder (the content server refuses those, so they could only fail).

#include "platform/font_folders.h"
#include "platform/font_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace tindral::platform;
using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("font") == 4;
}

} // namespace

class TestFontList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setFontFoldersOverride(std::nullopt); }

    void listsOnlyFontsInsideTheirFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::newRow("a file") << u"Plain"_s << true;
        QTest::newRow("a file in a subfolder") << u"Nested"_s << true;
        QTest::newRow("a link to a file inside") << u"Alias"_s << true;
        QTest::newRow("a link to a file outside") << u"Escaped"_s << false;
        QTest::newRow("a file in a folder linked from outside") << u"Borrowed"_s << false;
        QTest::newRow("a link to nothing") << u"Dangling"_s << false;
        QTest::newRow("not a font") << u"notes"_s << false;
    }

    void listsOnlyFontsInsideTheirFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        QTemporaryDir dir;
        const QString fonts = dir.filePath(u"fonts"_s);
        const QString outside = dir.filePath(u"outside"_s);
        QVERIFY(writeFile(fonts + u"/Plain.ttf"_s));
        QVERIFY(writeFile(fonts + u"/sub/Nested.otf"_s));
        QVERIFY(writeFile(fonts + u"/notes.txt"_s));
        QVERIFY(QFile::link(fonts + u"/sub/Nested.otf"_s, fonts + u"/Alias.otf"_s));
        QVERIFY(writeFile(outside + u"/Escaped.ttf"_s));
        QVERIFY(writeFile(outside + u"/Borrowed.ttf"_s));
        QVERIFY(QFile::link(outside + u"/Escaped.ttf"_s, fonts + u"/Escaped.ttf"_s));
        QVERIFY(QFile::link(outside, fonts + u"/linked"_s));
        QVERIFY(QFile::link(dir.filePath(u"missing.ttf"_s), fonts + u"/Dangling.ttf"_s));
        setFontFoldersOverride(QStringList{fonts + u'/'});

        const QList<FontEntry> found = installedFonts();

        const auto entry
            = std::find_if(found.cbegin(), found.cend(), [&name](const FontEntry &f) { return f.name == name; });
        QCOMPARE(entry != found.cend(), listed);
        if (listed)
            QVERIFY2(entry->path.startsWith(fonts + u'/'), qPrintable(entry->path));
    }

    // A font folder that is itself a link (a member's folder kept elsewhere): its fonts are inside.
    void folderReachedThroughALinkIsListed()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(u"kept/Mine.ttf"_s)));
        QVERIFY(QFile::link(dir.filePath(u"kept"_s), dir.filePath(u"fonts"_s)));
        setFontFoldersOverride(QStringList{dir.filePath(u"fonts"_s) + u'/'});

        const QList<FontEntry> found = installedFonts();

        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().name, u"Mine"_s);
        QCOMPARE(found.first().path, dir.filePath(u"fonts/Mine.ttf"_s));
    }
};

QTEST_GUILESS_MAIN(TestFontList)
#include "tst_font_list.moc"
