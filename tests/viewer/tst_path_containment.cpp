#include "support/test_env.h"
#include "viewer/server/file_stream.h"
#include "viewer/server/request_guard.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tindral;
using namespace tindral::viewer;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Both ways a file is checked against its root: the one-step open below the root, and the
// resolve-then-compare used for folders and where the kernel lacks that open.
class TestPathContainment : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root;

private Q_SLOTS:
    void initTestCase()
    {
        m_root = m_dir.filePath(u"books/epub/B"_qs);
        writeFile(m_root + u"/OEBPS/a.xhtml"_qs, "A");
        writeFile(m_dir.filePath(u"books/epub/B2/x.txt"_qs), "SIBLING");
        writeFile(m_dir.filePath(u"outside/secret.txt"_qs), "SECRET");
        QVERIFY(QFile::link(m_dir.filePath(u"outside"_qs), m_root + u"/folder-out"_qs));
        QVERIFY(QFile::link(m_dir.filePath(u"outside/secret.txt"_qs), m_root + u"/file-out.txt"_qs));
        QVERIFY(QFile::link(u"OEBPS/a.xhtml"_qs, m_root + u"/inside.xhtml"_qs));
        QVERIFY(QFile::link(u"../../../outside/secret.txt"_qs, m_root + u"/relative-out.txt"_qs));
    }

    void containment_data()
    {
        QTest::addColumn<QString>("candidate"); // below the root
        QTest::addColumn<QByteArray>("content"); // empty: refused or missing

        QTest::newRow("file") << "/OEBPS/a.xhtml" << QByteArray("A");
        QTest::newRow("dot segments that stay inside") << "/OEBPS/./x/../a.xhtml" << QByteArray("A");
        QTest::newRow("relative link inside") << "/inside.xhtml" << QByteArray("A");
        QTest::newRow("dot dot out") << "/../B2/x.txt" << QByteArray();
        QTest::newRow("sibling with the same prefix") << "2/x.txt" << QByteArray();
        QTest::newRow("deep dot dot") << "/OEBPS/../../../../outside/secret.txt" << QByteArray();
        QTest::newRow("link to a folder outside") << "/folder-out/secret.txt" << QByteArray();
        QTest::newRow("link to a file outside") << "/file-out.txt" << QByteArray();
        QTest::newRow("relative link out") << "/relative-out.txt" << QByteArray();
        QTest::newRow("nul") << QStringLiteral("/OEBPS/a.xhtml") + QChar(0) + u".png"_qs << QByteArray();
        QTest::newRow("the root itself") << "" << QByteArray();
        QTest::newRow("missing") << "/OEBPS/none.xhtml" << QByteArray();
    }

    void containment()
    {
        QFETCH(QString, candidate);
        QFETCH(QByteArray, content);
        const QString path = m_root + candidate;

        std::optional<OpenedFile> opened = OpenedFile::openContained(m_root, path);
        const std::optional<QString> resolved = containedPath(m_root, path);
        std::optional<OpenedFile> fallback = resolved ? OpenedFile::open(*resolved) : std::nullopt;
        QCOMPARE(opened.has_value(), !content.isEmpty());
        QCOMPARE(fallback.has_value(), !content.isEmpty());
        if (opened)
            QCOMPARE(opened->size(), content.size());
        if (fallback)
            QCOMPARE(fallback->size(), content.size());
    }

    // Root folders are kept open from one request to the next. A root that was removed, made
    // again or moved aside for a new one (a book downloaded anew) is read as it is now.
    void replacedRootIsReadAnew()
    {
        const QString root = m_dir.filePath(u"books/epub/R"_qs);
        const QString page = root + u"/page.xhtml"_qs;
        const auto openedSize = [&] {
            const std::optional<OpenedFile> file = OpenedFile::openContained(root, page);
            return file ? file->size() : -1;
        };
        writeFile(page, "OLD");
        QCOMPARE(openedSize(), 3);

        QVERIFY(QDir(root).removeRecursively());
        QCOMPARE(openedSize(), -1);
        writeFile(page, "NEW PAGE");
        QCOMPARE(openedSize(), 8);

        QVERIFY(QDir().rename(root, root + u"-aside"_qs));
        writeFile(page, "NEWEST PAGE!");
        QCOMPARE(openedSize(), 12);
    }
};

QTEST_GUILESS_MAIN(TestPathContainment)
#include "tst_path_containment.moc"
