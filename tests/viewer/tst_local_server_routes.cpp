/*
 * Runs a local HTTP server inside a test harness and checks its replies from outside: files,
 * scripts and fonts, byte ranges, foreign hosts and origins, paths that lead out of the served
 * folder, and requests that bring a body. Qt Test calls init() and cleanup() around each data row,
 * so a row starts with a new harness, a newly written file tree and item B open. The _data slots
 * run before init(), so their rows hold placeholders such as {local}, which the test bodies
 * replace once the ports are known. Messages sent to the main side collect in the harness's texts.
 */
#include "raw_connection.h"
#include "support/local_server_fixture.h"

#include <QRegularExpression>

using namespace tindral;
using namespace tindral::viewer;

namespace {

using HeaderList = QList<QPair<QString, QString>>;
// Marks a header that must be missing from the reply. compareHeaders() tests for it before any
// expansion, so the text is never compared with a real header value.
constexpr auto kAbsent = "<absent>";

// Reply bodies are compared byte for byte, so these texts must match the UTF-8 that the server
// sends. Which of the two arrives tells how a request failed: no such file to serve, or a request
// that could not be handled.
const QByteArray kNoFile = QByteArray("File이 존재 하지 않습니다.");
const QByteArray kServerError = QByteArray("서버 통신 에러");
// More than twice the 5,000,000 span that the server adds to a range's start, so a capped range
// from the start or the middle still ends inside the file.
constexpr qint64 kLargeSize = 12'000'000;

// Byte i depends only on i, so pattern(1000) equals the first 1000 bytes of pattern(3000). The i /
// 251 term keeps neighbouring 256-byte blocks apart: byte 0 is 0, while byte 256 is (1792 + 1) &
// 0xff = 1. The sequence repeats after 251 * 256 = 64256 bytes, so a slice shifted by less than a
// few bytes shows up, but one shifted by exactly that much would not.
QByteArray pattern(qint64 size)
{
    // The buffer starts with undefined content, which is fine only because the loop writes every
    // index below size. A size of 0 skips the loop and gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

const QByteArray &largeAudio()
{
    // Built on the first call and kept for the whole run, since init() writes this file again for
    // every data row and rebuilding 12 million bytes each time would be slow.
    static const QByteArray bytes = pattern(kLargeSize);
    return bytes;
}

} // namespace

// Holds no state between rows except m_server, which init() replaces. A file added in init() is
// therefore seen by all tests, while a file that a test writes itself is gone for the next row.
class TestLocalServerRoutes : public QObject
{
    Q_OBJECT

private:
    // Set only between init() and cleanup(). Qt Test runs a _data slot before the first init() of
    // its test, so the _data slots must not call root(), expand() or anything else that reads this
    // pointer.
    std::unique_ptr<test::ServerHarness> m_server;

    // Top of the temporary tree, with books, fonts and the reader folders below it. The path
    // differs from row to row, so it must not be cached.
    QString root() const { return m_server->dir.path(); }

    // {local} the API origin, {port} the API port, {docent} the spin-off origin,
    // {font:<relative>} the font route's value for that file under the support folder.
    std::string expand(const QString &text) const
    {
        // Works on a copy, and leaves unknown placeholders alone. Callers rely on that for {books}
        // and {rest}, which they replace themselves after this call.
        QString out = text;
        out.replace(QStringLiteral("{local}"),
                    QStringLiteral("http://127.0.0.1:") + QString::number(m_server->port(PortKey::local)));
        out.replace(QStringLiteral("{docent}"),
                    QStringLiteral("http://127.0.0.1:") + QString::number(m_server->port(PortKey::docent)));
        out.replace(QStringLiteral("{port}"), QString::number(m_server->port(PortKey::local)));
        // Captures up to the first closing brace, so a relative path must not contain one. In
        // {font:fonts/Reading.ttf} the capture is fonts/Reading.ttf.
        static const QRegularExpression font(QStringLiteral("\\{font:([^}]*)\\}"));
        // Each replacement changes the text length and makes the old match offsets useless, so the
        // search starts again from the beginning. It ends because the Base64 text put in has no
        // braces and cannot match again.
        for (auto match = font.match(out); match.hasMatch(); match = font.match(out)) {
            // The font route takes an absolute path, so the root is put in front before encoding.
            // The URL alphabet uses - and _ in place of + and /, which would have a meaning of
            // their own in a query. Dot segments are encoded as written, so that the server has to
            // resolve them.
            const QByteArray path = (root() + QLatin1Char('/') + match.captured(1)).toUtf8();
            out.replace(match.capturedStart(), match.capturedLength(),
                        QString::fromLatin1(path.toBase64(QByteArray::Base64UrlEncoding)));
        }
        return out.toStdString();
    }

    // Only values are expanded; names go out as given. httplib::Headers is a multimap, so a name
    // listed twice is sent twice.
    httplib::Headers expandHeaders(const HeaderList &headers) const
    {
        httplib::Headers out;
        for (const auto &[name, value] : headers)
            out.emplace(name.toStdString(), expand(value));
        return out;
    }

    // Checks only the headers listed, so others in the reply pass unnoticed. Lists are joined with
    // +, and every entry is checked, so a joined list must not ask for two different values of one
    // name. A failed check returns from this helper alone: the row is marked as failed, but the
    // calling test goes on.
    void compareHeaders(const httplib::Response &response, const HeaderList &expected) const
    {
        for (const auto &[name, value] : expected) {
            // httplib looks header names up without regard to case, so a list may spell a name
            // differently from the server.
            const std::string key = name.toStdString();
            if (value == QLatin1String(kAbsent)) {
                QVERIFY2(!response.has_header(key.c_str()), qPrintable(name + QStringLiteral(" is present")));
                continue;
            }
            // An absent header reads as "": only a value that is not empty shows it is there.
            QVERIFY2(response.get_header_value_count(key.c_str()) <= 1, qPrintable(name + QStringLiteral(" twice")));
            // The expected value is expanded here and not in the rows, so lists can name {local}
            // or {docent} before the ports exist.
            QCOMPARE(QString::fromStdString(response.get_header_value(key.c_str())),
                     QString::fromStdString(expand(value)));
        }
    }

private Q_SLOTS:
    // Builds the file tree, starts the server and opens item B. If a check in here fails, Qt Test
    // skips the test body for that row and still calls cleanup().
    void init()
    {
        // The port numbers are not known in advance; tests read them back with m_server->port(),
        // and expand() does so for the placeholders.
        m_server = std::make_unique<test::ServerHarness>(viewer::LocalServerOptions{.ports = test::anyPorts()});
        // Item B is opened with the epub type below, so its files are looked up in this folder
        // under B. Its neighbours C and B2 exist but do not belong to the open item.
        const QString books = root() + QStringLiteral("/books/epub/");
        test::writeFile(books + QStringLiteral("B/OEBPS/a.xhtml"), "<html>a</html>");
        test::writeFile(books + QStringLiteral("B/OEBPS/b c.xhtml"), "<html>bc</html>");
        test::writeFile(books + QStringLiteral("B/book.pdf"), pattern(3000));
        test::writeFile(books + QStringLiteral("B/OEBPS/blob.zzq"), "BLOB");
        test::writeFile(books + QStringLiteral("B/OEBPS/NOTICE"), "NOTICE");
        test::writeFile(books + QStringLiteral("B/audio/track.mp3"), largeAudio());
        test::writeFile(books + QStringLiteral("B/audio/small.mp3"), pattern(1000));
        // An empty file has no valid first byte, so even bytes=0- cannot be met. It needs a case
        // of its own in the range tests.
        test::writeFile(books + QStringLiteral("B/audio/empty.mp3"), QByteArray());
        // Files that hold SECRET exist but must not be served. They have to be real: a request for
        // a path that leads nowhere would be refused anyway and prove nothing.
        test::writeFile(books + QStringLiteral("C/secret.txt"), "SECRET");
        // The name starts with the open item's id, so a check that compares folder paths as plain
        // text, without the separator after B, would let this folder through.
        test::writeFile(books + QStringLiteral("B2/x.txt"), "SECRET");
        test::writeFile(root() + QStringLiteral("/db.sqlite"), "SECRET");
        test::writeFile(root() + QStringLiteral("/outside/secret.txt"), "SECRET");
        test::writeFile(root() + QStringLiteral("/outside/secret.ttf"), "SECRET");
        // The link lies inside B while its target lies outside, so a check of the path's text
        // alone would accept it. Only resolving the link shows where it leads. The first argument
        // is the target, the second the link to create.
        QVERIFY(QFile::link(root() + QStringLiteral("/outside"), books + QStringLiteral("B/link-out")));
        QVERIFY(QFile::link(root() + QStringLiteral("/outside/secret.txt"), books + QStringLiteral("B/escape.txt")));
        test::writeFile(root() + QStringLiteral("/fonts/Reading.ttf"), "FONTDATA");
        test::writeFile(root() + QStringLiteral("/fonts/Sub/Font.otf"), "OTFDATA");
        test::writeFile(root() + QStringLiteral("/fonts/readme.txt"), "README");
        // Has an accepted extension and lies in the font folder, so the place it leads to is the
        // only reason left to refuse it.
        QVERIFY(
            QFile::link(root() + QStringLiteral("/outside/secret.ttf"), root() + QStringLiteral("/fonts/link.ttf")));
        test::writeFile(root() + QStringLiteral("/epub_reader/sub/index.html"), "<html>sub</html>");
        test::writeFile(root() + QStringLiteral("/epub_reader/blob.zzq"), "BLOB");
        // QFile::link creates no folders, so story_reader must already exist when this runs; the
        // check fails here if it does not.
        QVERIFY(QFile::link(root() + QStringLiteral("/outside/secret.txt"),
                            root() + QStringLiteral("/story_reader/linked.html")));

        // The files are in place before the server starts, and the item is opened only once it
        // runs. The reply to the command is checked, so no row starts with the item still unset.
        QVERIFY(m_server->start());
        QCOMPARE(m_server->command(ServerCommand::bookOpen,
                                   ServedBook{.bookId = u"B"_qs, .fileTypeCode = FileTypeCode::epub}),
                 std::optional<QString>(u"localServerOk"_qs));
    }

    // Destroys the harness after every row, also after a failed one, so no server or message list
    // carries over to the next.
    void cleanup() { m_server.reset(); }

    // Values must follow the column order, and their types must match the columns exactly. A bare
    // string literal is stored as a QString, which is why byte columns need an explicit
    // QByteArray.
    void apiRoutes_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<HeaderList>("requestHeaders");
        QTest::addColumn<QByteArray>("requestBody"); // empty: none, or the client's own for POST and PUT
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<HeaderList>("headers");

        // What a file reply carries when the request names no Origin: its own list of allowed
        // headers, but no origin and no credentials header.
        const HeaderList fileHeaders{
            {"X-Frame-Options", "ALLOW-FROM http://127.0.0.1"},
            {"Accept-Ranges", "bytes"},
            {"access-control-allow-headers", "Origin, X-Requested-With, Content-Type, Accept, Range"},
            {"Access-Control-Allow-Origin", kAbsent},
            {"Access-Control-Allow-Credentials", kAbsent}};
        // Files of no known type (the scripts and fonts are served without a path to tell it).
        const HeaderList untyped = fileHeaders + HeaderList{{"Content-Type", "application/octet-stream"}};
        const HeaderList text{{"Content-Type", "text/plain; charset=utf-8"}};
        // The set sent in answer to an Origin. The empty Expose-Headers value passes whether the
        // header is empty or missing, because both read as an empty string.
        const HeaderList cors{
            {"Access-Control-Expose-Headers", ""},
            {"Access-Control-Allow-Credentials", "true"},
            {"Access-Control-Allow-Headers", "accept,accept-encoding,authorization,content-type,dnt,origin,user-agent"},
            {"Access-Control-Allow-Methods", "DELETE,GET,OPTIONS,PATCH,POST,PUT"},
            {"Access-Control-Max-Age", "86400"}};
        // The server's own origin, port included. It is stored unexpanded, and apiRoutes() fills
        // in the port through expandHeaders().
        const HeaderList viewerOrigin{{"Origin", "{local}"}};
        // Joined to rows in which the connection has to end with the reply. A Keep-Alive header
        // beside Connection: close would contradict it, so it must be missing.
        const HeaderList closes{{"Connection", "close"}, {"Keep-Alive", kAbsent}};

        QTest::newRow("user info update")
            << "GET"
            << "/userInfoUpdate" << HeaderList{} << QByteArray() << 200 << QByteArray("done") << text;
        // The fixed route matches only without a query. With one, the target is looked up in item
        // B, which has no such file, so the reply is the missing-file error and not the 404 of an
        // unknown route.
        QTest::newRow("user info update with a query is a book file")
            << "GET"
            << "/userInfoUpdate?x=1" << HeaderList{} << QByteArray() << 400 << kNoFile << text;
        // A localhost Host header passes the host check, as the reply is not Bad Request, but the
        // fixed route does not match under that name and the lookup falls through to the book
        // files.
        QTest::newRow("fixed route under localhost is a book file")
            << "GET"
            << "/userInfoUpdate" << HeaderList{{"Host", "localhost:{port}"}} << QByteArray() << 400 << kNoFile << text;
        QTest::newRow("epub script") << "GET"
                                     << "/initialize_epub" << HeaderList{} << QByteArray() << 200
                                     << QByteArray("EPUBJS") << untyped;
        QTest::newRow("comic script") << "GET"
                                      << "/initialize_comic" << HeaderList{} << QByteArray() << 200
                                      << QByteArray("COMICJS") << untyped;
        QTest::newRow("pspdf script") << "GET"
                                      << "/initialize_pspdf" << HeaderList{} << QByteArray() << 200
                                      << QByteArray("PSPDFJS") << untyped;
        // Both pdf routes give the same script, so this body equals the one of the row before.
        QTest::newRow("pdf script") << "GET"
                                    << "/initialize_pdf" << HeaderList{} << QByteArray() << 200 << QByteArray("PSPDFJS")
                                    << untyped;
        QTest::newRow("book file") << "GET"
                                   << "/OEBPS/a.xhtml" << HeaderList{} << QByteArray() << 200
                                   << QByteArray("<html>a</html>")
                                   << fileHeaders + HeaderList{{"Content-Type", "application/xhtml+xml"}};
        QTest::newRow("book file of an unknown type")
            << "GET"
            << "/OEBPS/blob.zzq" << HeaderList{} << QByteArray() << 200 << QByteArray("BLOB") << untyped;
        QTest::newRow("book file without an extension")
            << "GET"
            << "/OEBPS/NOTICE" << HeaderList{} << QByteArray() << 200 << QByteArray("NOTICE") << untyped;
        // A leading item id is optional: this target and /OEBPS/a.xhtml reach the same file. That
        // matters for the refused paths below, where the id comes before the dot segments.
        QTest::newRow("book file under its id")
            << "GET"
            << "/B/OEBPS/a.xhtml" << HeaderList{} << QByteArray() << 200 << QByteArray("<html>a</html>") << fileHeaders;
        QTest::newRow("escaped book file name") << "GET"
                                                << "/OEBPS/b%20c.xhtml" << HeaderList{} << QByteArray() << 200
                                                << QByteArray("<html>bc</html>") << fileHeaders;
        QTest::newRow("missing book file")
            << "GET"
            << "/OEBPS/none.xhtml" << HeaderList{} << QByteArray() << 400 << kNoFile << text;
        // The folder exists in B, so this shows that existing is not enough: only a file is
        // served.
        QTest::newRow("folder is no file") << "GET"
                                           << "/OEBPS" << HeaderList{} << QByteArray() << 400 << kNoFile << text;
        // Decoding fails before any file is looked for, hence the server error text and not the
        // missing-file one.
        QTest::newRow("malformed escape")
            << "GET"
            << "/OEBPS/%zz.xhtml" << HeaderList{} << QByteArray() << 400 << kServerError << text;
        // Nothing here reads a request body: what the GET route and the preflight do not serve is
        // refused before its body is read, and a connection that brought a body ends with the reply.
        QTest::newRow("post") << "POST"
                              << "/userInfoUpdate" << HeaderList{} << QByteArray() << 404
                              << QByteArray("Route not found") << text + closes;
        // Even a refused request gets the CORS origin when it comes from a viewer page, so that
        // the page can read the 404.
        QTest::newRow("post of a form from a viewer origin")
            << "POST"
            << "/userInfoUpdate"
            << HeaderList{{"Origin", "{local}"}, {"Content-Type", "multipart/form-data; boundary=b"}}
            << QByteArray("--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nv\r\n--b--\r\n") << 404
            << QByteArray("Route not found") << text + closes + HeaderList{{"Access-Control-Allow-Origin", "{local}"}};
        // The target is an existing book file, so the refusal comes from the method alone. The
        // patch, delete and HEAD rows use the same file for the same reason.
        QTest::newRow("put") << "PUT"
                             << "/OEBPS/a.xhtml" << HeaderList{} << QByteArray() << 404 << QByteArray("Route not found")
                             << text + closes;
        QTest::newRow("patch with a body") << "PATCH"
                                           << "/OEBPS/a.xhtml" << HeaderList{} << QByteArray("{\"a\": 1}") << 404
                                           << QByteArray("Route not found") << text + closes;
        QTest::newRow("delete") << "DELETE"
                                << "/OEBPS/a.xhtml" << HeaderList{} << QByteArray() << 404
                                << QByteArray("Route not found") << text + closes;
        QTest::newRow("delete with a body") << "DELETE"
                                            << "/OEBPS/a.xhtml" << HeaderList{} << QByteArray("x") << 404
                                            << QByteArray("Route not found") << text + closes;
        // A reply to HEAD has no body, so the error text cannot be checked and the status has to
        // show that the method is refused. The reader ports do accept HEAD.
        QTest::newRow("head is no route here")
            << "HEAD"
            << "/OEBPS/a.xhtml" << HeaderList{} << QByteArray() << 404 << QByteArray() << closes;
        // Without an Origin header the request is no preflight, so it is refused like any unknown
        // route. The same target with an Origin gives 200 in the rows below.
        QTest::newRow("options without origin")
            << "OPTIONS"
            << "/x" << HeaderList{} << QByteArray() << 404 << QByteArray("Route not found") << text + closes;
        QTest::newRow("options without origin, with a body")
            << "OPTIONS"
            << "/x" << HeaderList{} << QByteArray("x") << 404 << QByteArray("Route not found") << text + closes;
        // A body does not make a GET fail. The file is served as usual, and only the end of the
        // connection differs.
        QTest::newRow("book file asked with a body") << "GET"
                                                     << "/OEBPS/a.xhtml" << HeaderList{} << QByteArray("x") << 200
                                                     << QByteArray("<html>a</html>") << fileHeaders + closes;
        QTest::newRow("preflight with a body")
            << "OPTIONS"
            << "/x" << viewerOrigin << QByteArray("x") << 200 << QByteArray()
            << cors + closes + HeaderList{{"Access-Control-Allow-Origin", "{local}"}};
        QTest::newRow("preflight from a viewer origin")
            << "OPTIONS"
            << "/x" << viewerOrigin << QByteArray() << 200 << QByteArray()
            << cors + HeaderList{{"Access-Control-Allow-Origin", "{local}"}};
        QTest::newRow("preflight from a reader origin")
            << "OPTIONS"
            << "/x" << HeaderList{{"Origin", "{docent}"}} << QByteArray() << 200 << QByteArray()
            << cors + HeaderList{{"Access-Control-Allow-Origin", "{docent}"}};
        // A foreign origin still gets 200 and the general CORS headers. What makes a browser
        // refuse is the missing Allow-Origin header, so that is the one that counts here.
        QTest::newRow("preflight from another host")
            << "OPTIONS"
            << "/x" << HeaderList{{"Origin", "http://evil.example"}} << QByteArray() << 200 << QByteArray()
            << cors + HeaderList{{"Access-Control-Allow-Origin", kAbsent}};
        // The port is part of an origin: the loopback address with a port that is not one of the
        // server's gets no Allow-Origin.
        QTest::newRow("preflight from another loopback port")
            << "OPTIONS"
            << "/x" << HeaderList{{"Origin", "http://127.0.0.1:1"}} << QByteArray() << 200 << QByteArray()
            << HeaderList{{"Access-Control-Allow-Origin", kAbsent}};
        // With an accepted origin the CORS list of allowed headers takes the place of the file
        // route's own. compareHeaders() also fails if both are sent, since a name may occur only
        // once.
        QTest::newRow("book file for a viewer origin")
            << "GET"
            << "/OEBPS/a.xhtml" << viewerOrigin << QByteArray() << 200 << QByteArray("<html>a</html>")
            << cors
                + HeaderList{{"Access-Control-Allow-Origin", "{local}"},
                             {"X-Frame-Options", "ALLOW-FROM http://127.0.0.1"}};
        QTest::newRow("error for a viewer origin")
            << "GET"
            << "/OEBPS/none.xhtml" << viewerOrigin << QByteArray() << 400 << kNoFile
            << cors + HeaderList{{"Access-Control-Allow-Origin", "{local}"}};
        QTest::newRow("font") << "GET"
                              << "/fonts?path={font:fonts/Reading.ttf}" << HeaderList{} << QByteArray() << 200
                              << QByteArray("FONTDATA") << untyped;
        QTest::newRow("open type font") << "GET"
                                        << "/fonts?path={font:fonts/Sub/Font.otf}" << HeaderList{} << QByteArray()
                                        << 200 << QByteArray("OTFDATA") << untyped;
        // Dot segments are not refused as such. fonts/Sub/../Reading.ttf still ends inside the
        // font folder, so it is served; the next rows end outside it and are not.
        QTest::newRow("font through dot segments") << "GET"
                                                   << "/fonts?path={font:fonts/Sub/../Reading.ttf}" << HeaderList{}
                                                   << QByteArray() << 200 << QByteArray("FONTDATA") << untyped;
        QTest::newRow("font outside the font folders")
            << "GET"
            << "/fonts?path={font:outside/secret.ttf}" << HeaderList{} << QByteArray() << 400 << kServerError << text;
        // The text begins with the font folder and has an accepted extension, so only the resolved
        // path shows that it lies outside.
        QTest::newRow("font climbing out") << "GET"
                                           << "/fonts?path={font:fonts/../outside/secret.ttf}" << HeaderList{}
                                           << QByteArray() << 400 << kServerError << text;
        QTest::newRow("font linked out") << "GET"
                                         << "/fonts?path={font:fonts/link.ttf}" << HeaderList{} << QByteArray() << 400
                                         << kServerError << text;
        // The folder is right and the file exists, so the refusal comes from the kind of file.
        QTest::newRow("font of another kind")
            << "GET"
            << "/fonts?path={font:fonts/readme.txt}" << HeaderList{} << QByteArray() << 400 << kServerError << text;
        QTest::newRow("missing font") << "GET"
                                      << "/fonts?path={font:fonts/none.ttf}" << HeaderList{} << QByteArray() << 400
                                      << kServerError << text;
        // The name pathname begins with path, so matching the parameter by its first letters would
        // wrongly find one here.
        QTest::newRow("font without its parameter")
            << "GET"
            << "/fonts?pathname=x" << HeaderList{} << QByteArray() << 400 << kServerError << text;
        // The asterisk belongs to neither Base64 alphabet, so the value cannot be decoded to a
        // path.
        QTest::newRow("undecodable font path")
            << "GET"
            << "/fonts?path=*not*base64*" << HeaderList{} << QByteArray() << 400 << kServerError << text;
    }

    // Sends one row's request to the API port and compares status, whole body and listed headers.
    // The target is expanded too, as the font rows need it.
    void apiRoutes()
    {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(HeaderList, requestHeaders);
        QFETCH(QByteArray, requestBody);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(HeaderList, headers);

        const httplib::Result result
            = m_server->request(m_server->port(PortKey::local), method.toStdString(), expand(target),
                                expandHeaders(requestHeaders), requestBody.toStdString());
        // An empty result means that no reply came at all. It has to be checked first, since the
        // lines below read through it.
        QVERIFY(result);
        QCOMPARE(result->status, status);
        QCOMPARE(QByteArray::fromStdString(result->body), body);
        compareHeaders(*result, headers);
        // Every reply, files, errors and preflights alike, stays out of the web engine's cache.
        compareHeaders(*result, {{"Cache-Control", "no-store"}});
    }

    // Reports reach the main side as texts; a refused font and an empty audio file are not reported.
    void failuresReportedToTheMainSide_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("report");

        // The report names the full path on disk. {books} is not known to expand(); the test
        // replaces it after that call.
        QTest::newRow("missing file") << "/OEBPS/none.xhtml"
                                      << "[ERROR] File이 존재 하지 않습니다. filePath : {books}/B/OEBPS/none.xhtml";
        // The line break at the end belongs to the expected message.
        QTest::newRow("bad escape") << "/OEBPS/%zz"
                                    << "[ERROR] Illegal percent encoding in URI\n";
        QTest::newRow("refused font") << "/fonts?path={font:outside/secret.ttf}"
                                      << "";
        QTest::newRow("empty audio") << "/audio/empty.mp3"
                                     << "";
    }

    // The first request may cause a report, and the second always causes the user-info message.
    // That message serves as a fence: once it has arrived, a report from the first request would
    // be in the list as well, so a missing report can be told from a late one.
    void failuresReportedToTheMainSide()
    {
        QFETCH(QString, target);
        QFETCH(QString, report);
        // Sent with all rows, though only the empty audio file needs it: there a range request is
        // what gets refused.
        httplib::Headers range{{"Range", "bytes=0-"}};
        QVERIFY(m_server->get(PortKey::local, expand(target), range));
        QVERIFY(m_server->get(PortKey::local, "/userInfoUpdate"));
        // The user-info message comes after any report of the first request.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->texts.contains(u"userInfoUpdate"_qs), 10000);
        QStringList expected;
        // A report is always followed by a separate ERROR DONE text, so a row with a report
        // expects three messages and a row without one expects a single message.
        if (!report.isEmpty()) {
            expected << QString::fromStdString(expand(report))
                            .replace(QStringLiteral("{books}"), root() + QStringLiteral("/books/epub"))
                     << QStringLiteral("ERROR DONE");
        }
        expected << QStringLiteral("userInfoUpdate");
        // Compares the whole list, so an extra message, a repeated one or a wrong order fails as
        // well.
        QCOMPARE(m_server->texts, expected);
    }

    // Both ends of a range are inclusive. The first column also works as a switch for refused
    // ranges: -1 expects the server error text and -2 expects Bad Request; last is then unused.
    void audioRanges_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("range"); // empty: no Range header
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first"); // -1: the body is the error text
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("contentRange");

        const QString large = QStringLiteral("/audio/track.mp3");
        QTest::newRow("first bytes") << large << "bytes=0-999" << 206 << 0LL << 999LL << "bytes 0-999/12000000";
        // An open end becomes start + 5,000,000. As that byte is included, the reply holds
        // 5,000,001 bytes.
        QTest::newRow("open end is capped")
            << large << "bytes=0-" << 206 << 0LL << 5'000'000LL << "bytes 0-5000000/12000000";
        QTest::newRow("middle") << large << "bytes=6000000-6000099" << 206 << 6'000'000LL << 6'000'099LL
                                << "bytes 6000000-6000099/12000000";
        // The cap counts from the start of the range: 100 + 5,000,000 = 5,000,100, which is below
        // the requested 9,000,000 and so wins.
        QTest::newRow("long range is capped")
            << large << "bytes=100-9000000" << 206 << 100LL << 5'000'100LL << "bytes 100-5000100/12000000";
        // The missing start is read as 0 and 500 as the end, so the reply is the first 501 bytes
        // and not the last 500.
        QTest::newRow("suffix read from the start")
            << large << "bytes=-500" << 206 << 0LL << 500LL << "bytes 0-500/12000000";
        // With no dash there is no end, and the reply stops at the last byte: 12,000,000 -
        // 11,000,000 = 1,000,000 bytes, well under the cap.
        QTest::newRow("start alone runs to the end")
            << large << "bytes=11000000" << 206 << 11'000'000LL << 11'999'999LL << "bytes 11000000-11999999/12000000";
        // The end is pulled back to the last byte, 11,999,999, which leaves exactly 1000 bytes.
        QTest::newRow("end beyond the file") << large << "bytes=11999000-99999999" << 206 << 11'999'000LL
                                             << 11'999'999LL << "bytes 11999000-11999999/12000000";
        // Parts that are no numbers count as missing, so this gives the same reply as bytes=0-.
        QTest::newRow("malformed numbers")
            << large << "bytes=abc-def" << 206 << 0LL << 5'000'000LL << "bytes 0-5000000/12000000";
        // The unit is not checked, and items=5-9 still gives status 206. The start is read as 0
        // here while the end of 9 is kept, which makes ten bytes.
        QTest::newRow("other unit") << large << "items=5-9" << 206 << 0LL << 9LL << "bytes 0-9/12000000";
        QTest::newRow("small file whole") << "/audio/small.mp3"
                                          << "bytes=0-99999999" << 206 << 0LL << 999LL << "bytes 0-999/1000";
        // The start equals the file size, one past the last valid byte, so this is the smallest
        // start that must be refused.
        QTest::newRow("start beyond the end") << large << "bytes=12000000-" << 400 << -1LL << 0LL << kAbsent;
        // The start is checked against the file before the span is added to it (no overflow).
        QTest::newRow("start near the integer limit")
            << large << "bytes=9223372036854775800-" << 400 << -1LL << 0LL << kAbsent;
        QTest::newRow("reversed") << large << "bytes=500-100" << 400 << -1LL << 0LL << kAbsent;
        // Refused with a different body than the other bad ranges, hence -2 and not -1.
        QTest::newRow("empty file") << "/audio/empty.mp3"
                                    << "bytes=0-" << 400 << -2LL << 0LL << kAbsent;
        QTest::newRow("no range") << "/audio/small.mp3"
                                  << "" << 200 << 0LL << 999LL << kAbsent;
        // Ranges apply to audio only. A pdf comes whole, with status 200 and no Content-Range,
        // even when the request asks for ten bytes.
        QTest::newRow("pdf ignores the range") << "/book.pdf"
                                               << "bytes=0-9" << 200 << 0LL << 2999LL << kAbsent;
    }

    void audioRanges()
    {
        QFETCH(QString, file);
        QFETCH(QString, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(QString, contentRange);

        httplib::Headers headers;
        // An empty column means that no Range header is sent at all, which is not the same as
        // sending an empty one.
        if (!range.isEmpty())
            headers.emplace("Range", range.toStdString());
        const httplib::Result result = m_server->get(PortKey::local, file.toStdString(), headers);
        QVERIFY(result);
        QCOMPARE(result->status, status);
        // Placed before the error branches, so that refused ranges are checked too: they must
        // carry no Content-Range.
        compareHeaders(*result, {{"Content-Range", contentRange}});
        const QByteArray body = QByteArray::fromStdString(result->body);
        if (first == -1) {
            QCOMPARE(body, kServerError);
            return;
        }
        if (first == -2) {
            QCOMPARE(body, QByteArray("Bad Request"));
            return;
        }
        // Both ends are included, hence the + 1: the range 6000000 to 6000099 has length 100.
        QCOMPARE(QString::fromStdString(result->get_header_value("Content-Length")), QString::number(last - first + 1));
        // Must stay in step with the sizes written in init(): 3000 bytes for the pdf and 1000 for
        // the small audio file, the only other one that reaches this line.
        const QByteArray source = file.endsWith(u"track.mp3"_qs) ? largeAudio()
            : file.endsWith(u".pdf"_qs)                          ? pattern(3000)
                                                                 : pattern(1000);
        // mid() takes an offset and a length. The pattern differs from byte to byte, so a reply of
        // the right length taken from the wrong place fails here.
        QVERIFY(body == source.mid(first, last - first + 1));
        compareHeaders(*result,
                       {{"Accept-Ranges", "bytes"},
                        {"Content-Type", file.endsWith(u".pdf"_qs) ? "application/pdf" : "audio/mpeg"}});
    }

    void pathEscapesRefused_data()
    {
        QTest::addColumn<QString>("target");

        QTest::newRow("dot dot") << "/../C/secret.txt";
        QTest::newRow("dot dot after the id") << "/B/../C/secret.txt";
        QTest::newRow("escaped dot dot") << "/%2e%2e/C/secret.txt";
        // Three steps up from books/epub/B lead to the root, where db.sqlite exists. The mixed
        // case of the escapes checks that both spellings are decoded before the path is judged.
        QTest::newRow("escaped dot dot to the database") << "/B/%2E%2E/%2e%2e/%2e%2e/db.sqlite";
        // Decodes to ../C/secret.txt. Splitting the path at slashes before decoding would see a
        // single harmless-looking name.
        QTest::newRow("escaped slashes") << "/..%2fC%2fsecret.txt";
        // The part before the NUL names a real file, so code that treats the path as a C string
        // would cut it there and serve a.xhtml.
        QTest::newRow("encoded nul") << "/OEBPS/a.xhtml%00.png";
        QTest::newRow("encoded nul alone") << "/%00";
        QTest::newRow("symlinked folder out") << "/link-out/secret.txt";
        QTest::newRow("symlinked file out") << "/escape.txt";
        // The resolved path books/epub/B2 begins with the text books/epub/B, so a comparison by
        // prefix has to include the separator.
        QTest::newRow("sibling with the id as prefix") << "/../B2/x.txt";
        // With the id taken off nothing is left, so the target is the item's folder, which is no
        // file.
        QTest::newRow("the item folder itself") << "/B";
    }

    // Each of these gets the same status and text as a file that does not exist, so the reply does
    // not tell whether the target is there.
    void pathEscapesRefused()
    {
        QFETCH(QString, target);
        const httplib::Result result = m_server->get(PortKey::local, target.toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, 400);
        QCOMPARE(QByteArray::fromStdString(result->body), kNoFile);
    }

    // The same idea on a reader port, where the served folder is story_reader. The targets are
    // again real files, apart from the NUL case, whose name is real only up to the NUL.
    void readerEscapesRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("dot dot") << "/../epub_reader/index.html";
        QTest::newRow("escaped dot dot") << "/%2e%2e/db.sqlite";
        QTest::newRow("encoded nul") << "/index.html%00";
        QTest::newRow("symlink out") << "/linked.html";
        QTest::newRow("sibling prefix") << "/../story_reader2/index.html";
    }

    void readerEscapesRefused()
    {
        QFETCH(QString, target);
        // Needed by the sibling prefix row alone. It must be written here, as the tree is new for
        // each row.
        test::writeFile(root() + QStringLiteral("/story_reader2/index.html"), "SECRET");
        const httplib::Result result = m_server->get(PortKey::story, target.toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, 404);
        QCOMPARE(QByteArray::fromStdString(result->body), QByteArray("Not Found"));
    }

    // The Host header must name the loopback address or localhost together with the port that was
    // asked. {own} stands for that port, which is known only once the server runs.
    void wrongHostRefused_data()
    {
        QTest::addColumn<int>("port"); // a PortKey
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("status");

        for (const PortKey key : {PortKey::local, PortKey::reader, PortKey::pdf}) {
            const QByteArray name = portKeyName(key).toUtf8();
            QTest::addRow("%s: other name", name.constData()) << int(key) << "evil.example" << 400;
            // The right port does not make up for a wrong name, just as the next two rows show
            // that a right name does not make up for a wrong or missing port.
            QTest::addRow("%s: other name, same port", name.constData()) << int(key) << "evil.example:{own}" << 400;
            QTest::addRow("%s: loopback, other port", name.constData()) << int(key) << "127.0.0.1:1" << 400;
            QTest::addRow("%s: no port", name.constData()) << int(key) << "localhost" << 400;
            // Begins with the loopback address but goes on as another name, so comparing only the
            // first characters would accept it.
            QTest::addRow("%s: name ending in the address", name.constData())
                << int(key) << "127.0.0.1.evil.example:{own}" << 400;
            QTest::addRow("%s: empty", name.constData()) << int(key) << "" << 400;
            // Host names are compared without regard to case, so this spelling must pass.
            QTest::addRow("%s: localhost", name.constData()) << int(key) << "LocalHost:{own}" << 200;
            QTest::addRow("%s: loopback", name.constData()) << int(key) << "127.0.0.1:{own}" << 200;
        }
    }

    void wrongHostRefused()
    {
        QFETCH(int, port);
        QFETCH(QString, host);
        QFETCH(int, status);
        const PortKey key = PortKey(port);
        const QString own = QString::number(m_server->port(key));
        // The target has to exist on the port in question, or the accepted hosts could not give
        // 200. The API port serves book files, the other two a reader's index page.
        const std::string target = key == PortKey::local ? "/OEBPS/a.xhtml" : "/index.html";
        // The Origin sent is one the server accepts. If a refused host still gets no CORS headers,
        // that is due to the host check and not to a foreign origin.
        const httplib::Result result = m_server->request(
            m_server->port(key), "GET", target,
            {{"Host", host.replace(u"{own}"_qs, own).toStdString()}, {"Origin", expand(u"{local}"_qs)}});
        QVERIFY(result);
        QCOMPARE(result->status, status);
        if (status == 400) {
            QCOMPARE(QByteArray::fromStdString(result->body), QByteArray("Bad Request"));
            QVERIFY(!result->has_header("Access-Control-Allow-Origin"));
            QVERIFY(!result->has_header("Access-Control-Allow-Credentials"));
        }
    }

    // Covers the ports that serve the readers. They differ in their headers: the epub, story and
    // webtoon ports add CORS headers and a frame policy even without an Origin, while the pdf port
    // adds CORS headers only with one and no frame policy.
    void readerPorts_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<HeaderList>("requestHeaders");
        QTest::addColumn<QByteArray>("requestBody"); // empty: none, or the client's own for POST and PUT
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<HeaderList>("headers");

        const HeaderList cors{{"Access-Control-Allow-Credentials", "true"},
                              {"Access-Control-Allow-Methods", "DELETE,GET,OPTIONS,PATCH,POST,PUT"},
                              {"Access-Control-Max-Age", "86400"}};
        const HeaderList noCors{{"Access-Control-Allow-Credentials", kAbsent}, {"Content-Security-Policy", kAbsent}};
        // Lets only pages of the spin-off origin frame the reader. The port in it is filled in
        // when compareHeaders() expands the value.
        const HeaderList policy{{"Content-Security-Policy", "frame-ancestors {docent};"}};
        const HeaderList html{{"Content-Type", "text/html"}};
        const HeaderList viewerOrigin{{"Origin", "{local}"}};
        const HeaderList closes{{"Connection", "close"}, {"Keep-Alive", kAbsent}};

        // Without an Origin in the request the general CORS headers are sent but Allow-Origin is
        // not, as there is no origin to echo.
        QTest::newRow("epub index") << int(PortKey::reader) << "GET"
                                    << "/" << HeaderList{} << QByteArray() << 200
                                    << QByteArray("<html>epub_reader</html>")
                                    << html + cors + policy + HeaderList{{"Access-Control-Allow-Origin", kAbsent}};
        // The query is meant for the page and plays no part in finding the file, so the index is
        // served as for a bare slash.
        QTest::newRow("epub launch address") << int(PortKey::reader) << "GET"
                                             << "/?bookSeq=B&memSeq=1&type=BOOK" << HeaderList{} << QByteArray() << 200
                                             << QByteArray("<html>epub_reader</html>") << html;
        QTest::newRow("epub with a viewer origin")
            << int(PortKey::reader) << "GET"
            << "/index.html" << viewerOrigin << QByteArray() << 200 << QByteArray("<html>epub_reader</html>")
            << cors + policy + HeaderList{{"Access-Control-Allow-Origin", "{local}"}};
        // Unlike the API port, this one answers OPTIONS with 200 even when no Origin is given.
        QTest::newRow("epub preflight without origin")
            << int(PortKey::reader) << "OPTIONS"
            << "/x" << HeaderList{} << QByteArray() << 200 << QByteArray() << cors + policy;
        // The closing slash is needed for relative links in the folder's page to resolve inside
        // it. The redirect has to keep the query, which would otherwise be lost on the second
        // request.
        QTest::newRow("epub folder redirect") << int(PortKey::reader) << "GET"
                                              << "/sub?x=1" << HeaderList{} << QByteArray() << 301 << QByteArray()
                                              << HeaderList{{"Location", "/sub/?x=1"}};
        QTest::newRow("epub sub folder") << int(PortKey::reader) << "GET"
                                         << "/sub/" << HeaderList{} << QByteArray() << 200
                                         << QByteArray("<html>sub</html>") << html;
        QTest::newRow("epub missing") << int(PortKey::reader) << "GET"
                                      << "/none.js" << HeaderList{} << QByteArray() << 404 << QByteArray("Not Found")
                                      << cors + policy;
        QTest::newRow("epub post") << int(PortKey::reader) << "POST"
                                   << "/index.html" << HeaderList{} << QByteArray() << 404 << QByteArray("Not Found")
                                   << cors + closes;
        // HEAD must announce the length the file would have: <html> is 6, epub_reader 11 and
        // </html> 7 characters, 24 in all, although no body follows.
        QTest::newRow("epub head") << int(PortKey::reader) << "HEAD"
                                   << "/index.html" << HeaderList{} << QByteArray() << 200 << QByteArray()
                                   << html + HeaderList{{"Content-Length", "24"}};
        QTest::newRow("epub file asked with a body") << int(PortKey::reader) << "GET"
                                                     << "/index.html" << HeaderList{} << QByteArray("x") << 200
                                                     << QByteArray("<html>epub_reader</html>") << html + closes;
        QTest::newRow("webtoon preflight with a body")
            << int(PortKey::webtoon) << "OPTIONS"
            << "/x" << viewerOrigin << QByteArray("x") << 200 << QByteArray()
            << cors + policy + closes + HeaderList{{"Access-Control-Allow-Origin", "{local}"}};
        QTest::newRow("story index") << int(PortKey::story) << "GET"
                                     << "/" << HeaderList{} << QByteArray() << 200
                                     << QByteArray("<html>story_reader</html>") << cors + policy;
        QTest::newRow("webtoon index") << int(PortKey::webtoon) << "GET"
                                       << "/" << HeaderList{} << QByteArray() << 200
                                       << QByteArray("<html>webtoon_reader</html>") << cors + policy;
        QTest::newRow("pdf index") << int(PortKey::pdf) << "GET"
                                   << "/" << HeaderList{} << QByteArray() << 200
                                   << QByteArray("<html>pspdf_reader</html>") << html + noCors;
        QTest::newRow("epub file of an unknown type")
            << int(PortKey::reader) << "GET"
            << "/blob.zzq" << HeaderList{} << QByteArray() << 200 << QByteArray("BLOB")
            << HeaderList{{"Content-Type", "application/octet-stream"}};
        QTest::newRow("pdf script") << int(PortKey::pdf) << "GET"
                                    << "/lib/PSPDF.es.js" << HeaderList{} << QByteArray() << 200
                                    << QByteArray("PSPDFJS") << noCors;
        QTest::newRow("pdf with a viewer origin")
            << int(PortKey::pdf) << "GET"
            << "/" << viewerOrigin << QByteArray() << 200 << QByteArray("<html>pspdf_reader</html>")
            << cors + HeaderList{{"Access-Control-Allow-Origin", "{local}"}, {"Content-Security-Policy", kAbsent}};
        // Here a preflight needs an Origin, as on the API port; without one it is refused and the
        // connection ends.
        QTest::newRow("pdf preflight without origin")
            << int(PortKey::pdf) << "OPTIONS"
            << "/x" << HeaderList{} << QByteArray() << 404 << QByteArray("Not Found") << noCors + closes;
        // The foreign origin still gets 200 but is not echoed back, so a browser would not let
        // that page read the reply.
        QTest::newRow("spin-off preflight")
            << int(PortKey::docent) << "OPTIONS"
            << "/x" << HeaderList{{"Origin", "http://evil.example"}} << QByteArray() << 200 << QByteArray()
            << cors + HeaderList{{"Access-Control-Allow-Origin", kAbsent}};
        QTest::newRow("spin-off index") << int(PortKey::docent) << "GET"
                                        << "/" << HeaderList{} << QByteArray() << 200
                                        << QByteArray("<html>spinoff_reader</html>") << noCors;
    }

    // Same steps as apiRoutes(), with the port taken from the row. The target is passed on without
    // expand(), so placeholders work in the header lists here but not in the target column.
    void readerPorts()
    {
        QFETCH(int, port);
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(HeaderList, requestHeaders);
        QFETCH(QByteArray, requestBody);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(HeaderList, headers);

        const httplib::Result result
            = m_server->request(m_server->port(PortKey(port)), method.toStdString(), target.toStdString(),
                                expandHeaders(requestHeaders), requestBody.toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, status);
        QCOMPARE(QByteArray::fromStdString(result->body), body);
        compareHeaders(*result, headers);
        // Every reply, files, errors and preflights alike, stays out of the web engine's cache.
        compareHeaders(*result, {{"Cache-Control", "no-store"}});
    }

    // A request's body is never read: the reply to its head comes at once, even when the body never
    // does, and the connection ends with it, so that no body is taken for a next request.
    void bodyIsNeverRead_data()
    {
        QTest::addColumn<QString>("request"); // {rest}: the length of what follows the head
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("body");

        // Announces 1 GiB that is never sent, and also closes the head with the blank line. A
        // server that waited for the body would not reply, so any reply at all shows that it did
        // not wait.
        const QString late = QStringLiteral("Content-Length: 1073741824\r\n\r\n");
        QTest::newRow("post whose body never comes")
            << u"POST /userInfoUpdate HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"_qs + late << "404"
            << QByteArray("Route not found");
        // A chunked request gives no length in advance, and not even a first chunk follows the
        // head.
        QTest::newRow("chunked post whose body never comes")
            << u"POST /userInfoUpdate HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nTransfer-Encoding: chunked\r\n\r\n"_qs
            << "404" << QByteArray("Route not found");
        QTest::newRow("put from a page whose body never comes")
            << u"PUT /OEBPS/a.xhtml HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nOrigin: http://evil.example\r\n"_qs + late
            << "404" << QByteArray("Route not found");
        QTest::newRow("options without origin whose body never comes")
            << u"OPTIONS /x HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"_qs + late << "404" << QByteArray("Route not found");
        QTest::newRow("head") << u"HEAD /OEBPS/a.xhtml HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n"_qs << "404"
                              << QByteArray();
        QTest::newRow("book file whose body never comes")
            << u"GET /OEBPS/a.xhtml HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"_qs + late << "200"
            << QByteArray("<html>a</html>");
        QTest::newRow("preflight whose body never comes")
            << u"OPTIONS /x HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nOrigin: {local}\r\n"_qs + late << "200"
            << QByteArray();
        // The target is 9001 characters long with its slash, and is refused with 414 while the
        // head is read. arg() applies to the literal alone, before the late part is added and
        // before expand() runs.
        QTest::newRow("target too long, whose body never comes")
            << u"GET /%1 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"_qs.arg(QString(9000, u'a')) + late << "414"
            << QByteArray("Bad Request");
        // The body is itself a complete request. A server that left it unread but kept the
        // connection open would take it for the next request and answer twice.
        QTest::newRow("book file whose body is a request")
            << u"GET /OEBPS/a.xhtml HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nContent-Length: {rest}\r\n\r\n"
               "GET /userInfoUpdate HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n"_qs
            << "200" << QByteArray("<html>a</html>");
    }

    // Works on a raw connection so that the exact bytes, the number of replies and the closing by
    // the server can be seen.
    void bodyIsNeverRead()
    {
        QFETCH(QString, request);
        QFETCH(QString, status);
        QFETCH(QByteArray, body);
        std::string bytes = expand(request);
        // The length runs from behind the first blank line to the end. It is worked out while
        // {rest} is still in place, which does no harm because the placeholder stands in the head
        // and is not counted. With a five-digit port the inner request has 30 + 25 = 55 bytes.
        if (const size_t rest = bytes.find("{rest}"); rest != std::string::npos)
            bytes.replace(rest, 6, std::to_string(bytes.size() - bytes.find("\r\n\r\n") - 4));
        test::RawConnection connection(m_server->port(PortKey::local));
        QVERIFY(connection.connected());
        QVERIFY(connection.send(bytes));
        // Returns once the connection ends, so the next check has to make sure that the server
        // closed it and that reading did not stop for another reason.
        const QByteArray received = QByteArray::fromStdString(connection.readToClose());
        QVERIFY2(connection.peerClosed(), received.constData());
        QVERIFY2(received.startsWith("HTTP/1.1 " + status.toLatin1() + " "), received.constData());
        // The body must follow the head directly and be the last thing received. For an empty body
        // this means that the reply stops at the blank line.
        QVERIFY2(received.endsWith("\r\n\r\n" + body), received.constData());
        QVERIFY2(received.contains("\r\nConnection: close\r\n"), received.constData());
        // A second status line would mean that the bytes after the head had been answered as a
        // request of their own.
        QCOMPARE(received.count("HTTP/1.1 "), 1);
        // Nothing reached the user-info route but the request made here.
        QVERIFY(m_server->get(PortKey::local, "/userInfoUpdate"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->texts.contains(u"userInfoUpdate"_qs), 10000);
        // Exactly one message is allowed, the one from the request just made. Had the inner
        // request or one of the posts reached the route, there would be two.
        QCOMPARE(m_server->texts, QStringList{u"userInfoUpdate"_qs});
    }

    // Opens one item after another on the same server. Each command replaces the item served
    // before, so the order of the steps matters.
    void currentItemFollowsBookOpen()
    {
        const QString books = root() + QStringLiteral("/books/");
        test::writeFile(books + QStringLiteral("image/E1/page.jpg"), "EPISODE PAGE");
        test::writeFile(books + QStringLiteral("pdf/P/P.pdf"), "PDF READING BOOK");

        // An episode is served from its own folder, under its book's type.
        BookModel serial;
        // The folder is made of two parts: image comes from the book's type, E1 from the episode's
        // uuid. The book's own id S is in no path.
        serial.bookId = u"S"_qs;
        serial.fileTypeCode = FileTypeCode::storyComic;
        EpisodeModel episode;
        episode.episodeUuid = u"E1"_qs;
        episode.bookId = u"S"_qs;
        episode.book = serial;
        QCOMPARE(m_server->command(ServerCommand::bookOpen, bookOpenData(episode)),
                 std::optional<QString>(u"localServerOk"_qs));
        QCOMPARE(m_server->get(PortKey::local, "/page.jpg")->body, std::string("EPISODE PAGE"));
        // The optional id at the start of a target is now the episode's, as E1 is the item being
        // served.
        QCOMPARE(m_server->get(PortKey::local, "/E1/page.jpg")->body, std::string("EPISODE PAGE"));

        // No data leaves the item as it is, and is still answered.
        QCOMPARE(m_server->command(ServerCommand::bookOpen), std::optional<QString>(u"localServerOk"_qs));
        QCOMPARE(m_server->get(PortKey::local, "/page.jpg")->status, 200);

        BookModel readingBook;
        readingBook.bookId = u"P"_qs;
        readingBook.fileTypeCode = FileTypeCode::pdfReadingBook;
        QCOMPARE(m_server->command(ServerCommand::bookOpen, bookOpenData(readingBook)),
                 std::optional<QString>(u"localServerOk"_qs));
        QCOMPARE(m_server->get(PortKey::local, "/P.pdf")->body, std::string("PDF READING BOOK"));
        // The page of the earlier episode must be gone, which shows that the new item replaced the
        // old one and was not added to it.
        QCOMPARE(m_server->get(PortKey::local, "/page.jpg")->status, 400);

        // An episode without its book leaves the server without a book.
        episode.book.reset();
        // The command is answered as usual even though no item can be made from the data; the
        // effect shows only in the next request.
        QCOMPARE(m_server->command(ServerCommand::bookOpen, bookOpenData(episode)),
                 std::optional<QString>(u"localServerOk"_qs));
        const httplib::Result result = m_server->get(PortKey::local, "/page.jpg");
        QCOMPARE(result->status, 400);
        // A different text from the missing-file one: here there is no folder to look in at all.
        QCOMPARE(QByteArray::fromStdString(result->body), QByteArray("book 정보가 없습니다."));
        // The report comes separately from the reply, so the test waits up to ten seconds for it.
        // It holds the complete address asked for, with the port filled in.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server->texts.contains(QStringLiteral("[ERROR] book 정보가 없습니다. url : http://127.0.0.1:%1/page.jpg")
                                         .arg(m_server->port(PortKey::local))),
            10000);
    }

    // The 5,000,000 span applies to range requests only. Without a Range header all 12,000,000
    // bytes must arrive in one reply.
    void largeFileStreamsWhole()
    {
        const httplib::Result result = m_server->get(PortKey::local, "/audio/track.mp3");
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        // Checked before the content, so that a shortened reply is reported with both sizes.
        QCOMPARE(qint64(result->body.size()), kLargeSize);
        QVERIFY(QByteArray::fromStdString(result->body) == largeAudio());
    }
};

// Runs without a GUI but with an event loop, which the waiting checks need to let messages arrive.
// The moc include below is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestLocalServerRoutes)
#include "tst_local_server_routes.moc"
