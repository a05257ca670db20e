#include "support/local_server_fixture.h"

using namespace tindral;
using namespace tindral::viewer;

namespace {

const QByteArray kNoFile = QByteArray("File이 존재 하지 않습니다.");
const QByteArray kPdfOfB1 = QByteArray("%PDF-1.7 the book B1");

} // namespace

Q_DECLARE_METATYPE(tindral::FileTypeCode)

// A pdf or comics book is one file, books/pdf/<id>.pdf, beside the other items' files and the
// package folders of pdf reading books. The book-file route serves that file and nothing else of
// books/pdf while such a book is current.
class TestPdfBookRoute : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::ServerHarness> m_server;

    [[nodiscard]] QString books() const { return m_server->dir.filePath(QStringLiteral("books")); }

    void startWith(FileTypeCode type)
    {
        QVERIFY(m_server->start());
        QCOMPARE(m_server->command(ServerCommand::bookOpen, ServedBook{.bookId = u"B1"_qs, .fileTypeCode = type}),
                 std::optional<QString>(u"localServerOk"_qs));
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<test::ServerHarness>(viewer::LocalServerOptions{.ports = test::anyPorts()});
        test::writeFile(books() + QStringLiteral("/pdf/B1.pdf"), kPdfOfB1);
        test::writeFile(books() + QStringLiteral("/pdf/B2.pdf"), "PDF OF B2");
        test::writeFile(books() + QStringLiteral("/pdf/B1/B1.pdf"), "LEFT IN A FOLDER");
        test::writeFile(books() + QStringLiteral("/pdf/B1/page.txt"), "LEFT IN A FOLDER");
        test::writeFile(books() + QStringLiteral("/pdf/P/P.pdf"), "PDF READING BOOK");
    }

    void cleanup() { m_server.reset(); }

    void servesOnlyItsOwnFile_data()
    {
        QTest::addColumn<FileTypeCode>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("served");

        const QList<std::pair<QString, bool>> targets{
            {"/B1.pdf", true},
            {"/B1/B1.pdf", true},
            {"/B1.pdf?page=3", true},
            {"/%42%31.pdf", true},
            // another id's pdf
            {"/B2.pdf", false},
            {"/B1/B2.pdf", false},
            {"/../B2.pdf", false},
            {"/B1/../B2.pdf", false},
            // folders under books/pdf
            {"/page.txt", false},
            {"/B1/page.txt", false},
            {"/B1/B1/B1.pdf", false},
            {"/P/P.pdf", false},
            {"/B1", false},
            {"/", false},
            // near misses of the file's own name
            {"/B1.pdf/", false},
            {"/B1.PDF", false},
            {"/B1.pdf.pdf", false},
        };
        for (const FileTypeCode type : {FileTypeCode::pdf, FileTypeCode::comics}) {
            const char *typeName = type == FileTypeCode::pdf ? "pdf" : "comics";
            for (const auto &[target, served] : targets)
                QTest::addRow("%s %s", typeName, qPrintable(target)) << type << target << served;
        }
    }
    void servesOnlyItsOwnFile()
    {
        QFETCH(FileTypeCode, type);
        QFETCH(QString, target);
        QFETCH(bool, served);
        startWith(type);

        const httplib::Result result = m_server->get(PortKey::local, target.toStdString());

        QVERIFY(result);
        if (served) {
            QCOMPARE(result->status, 200);
            QCOMPARE(QByteArray::fromStdString(result->body), kPdfOfB1);
            QCOMPARE(result->get_header_value("Content-Type"), std::string("application/pdf"));
        } else {
            QCOMPARE(result->status, 400);
            QCOMPARE(QByteArray::fromStdString(result->body), kNoFile);
        }
    }

    // Without its own file nothing stands in for it, and the report names the file looked for.
    void replacedFileRefused_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("missing") << "";
        QTest::newRow("a link to another id's pdf") << "B2.pdf";
        QTest::newRow("a link to a package folder's pdf") << "B1/B1.pdf";
    }
    void replacedFileRefused()
    {
        QFETCH(QString, replacement);
        const QString file = books() + QStringLiteral("/pdf/B1.pdf");
        QVERIFY(QFile::remove(file));
        if (!replacement.isEmpty())
            QVERIFY(QFile::link(replacement, file));
        startWith(FileTypeCode::pdf);

        for (const char *target : {"/B1.pdf", "/B1/B1.pdf"}) {
            const httplib::Result result = m_server->get(PortKey::local, target);
            QVERIFY(result);
            QCOMPARE(result->status, 400);
            QCOMPARE(QByteArray::fromStdString(result->body), kNoFile);
        }
        const QString report = QStringLiteral("[ERROR] File이 존재 하지 않습니다. filePath : ") + QDir::cleanPath(file);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->texts.count(report), 2, 10000);
    }
};

QTEST_GUILESS_MAIN(TestPdfBookRoute)
#include "tst_pdf_book_route.moc"
