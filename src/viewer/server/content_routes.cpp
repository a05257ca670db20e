#include "viewer/server/content_routes.h"
#include "service/http/http_status.h"

#include "library/files/book_storage.h"
#include "service/log/pagora_log.h"
#include "viewer/server/file_stream.h"
#include "viewer/server/request_guard.h"
#include "viewer/server/response_headers.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

namespace tindral::viewer {
namespace {

constexpr auto kEpubScript = "epub_reader/lib/ePub.js";
constexpr auto kComicScript = "webtoon_reader/lib/comic.js";
// The PDF reader package has one entry script; both PDF routes serve it.
constexpr auto kPspdfScript = "pspdf_reader/lib/PSPDF.es.js";

constexpr auto kBadRequest = "Bad Request";
constexpr auto kServerError = "서버 통신 에러";
constexpr auto kNoBook = "book 정보가 없습니다.";
constexpr auto kNoFile = "File이 존재 하지 않습니다.";
constexpr int kBadRequestStatus = 400;
constexpr int kPartialContentStatus = 206;

// A ranged audio reply carries at most this many bytes past its start.
constexpr qint64 kMaxRangeSpan = 5'000'000;

constexpr QLatin1StringView kMp3Suffix(".mp3");
constexpr QLatin1StringView kPdfSuffix(".pdf");
constexpr QLatin1StringView kFontSuffixes[] = {QLatin1StringView(".ttf"), QLatin1StringView(".otf")};

// A failure that reaches the caught-error reply.
class RouteError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Integer text as the range rule reads it; none when it is not a number.
std::optional<qint64> readInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString printable(QString path) { return path.replace(QChar(0), QStringLiteral("%00")); }

// books/pdf/<id>.pdf under the worker's own support folder: where the book storage keeps the one
// file of a pdf or comics item, beside the package folders of books/pdf.
QString singlePdfFile(const QString &supportDirectory, const library::StorageItem &item, const QString &itemId)
{
    const QString typeFolder = QDir(library::BookStorage::getBooksPath(supportDirectory))
                                   .filePath(library::typeFolderName(item.fileTypeCode));
    return typeFolder + QLatin1Char('/') + itemId + kPdfSuffix;
}

// The query read as form data: "+" is a space, escapes undone.
std::optional<QString> formValue(const QString &query, const QString &key)
{
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        QString name = equals < 0 ? pair : pair.left(equals);
        QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        if (percentDecode(name.toUtf8()) == key)
            return percentDecode(value.toUtf8());
    }
    return std::nullopt;
}

// Base64 in either the standard or the URL-safe alphabet, padded or not.
QString decodeFontPath(const QString &encoded)
{
    QByteArray data = encoded.toLatin1();
    data.replace('-', '+').replace('_', '/');
    const auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || encoded.isEmpty())
        throw RouteError("FormatException: Invalid base64 font path");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        throw RouteError("FormatException: Invalid UTF-8 font path");
    return percentDecode(text.toUtf8());
}

} // namespace

void ContentRoutes::handle(const httplib::Request &request, httplib::Response &response) const
{
    const std::string host = request.get_header_value("Host");
    QString decodedUrl = QString::fromStdString("http://" + host + request.target);
    try {
        decodedUrl = percentDecode(QByteArray::fromStdString("http://" + host + request.target));
        const QString base = QStringLiteral("http://127.0.0.1:") + QString::number(m_state->port(PortKey::local));

        if (decodedUrl == base + QStringLiteral("/userInfoUpdate")) {
            m_state->send(QString::fromLatin1(kUserInfoUpdateMessage));
            setTextReply(response, httpstatus::kOk, "done");
        } else if (decodedUrl == base + QStringLiteral("/initialize_epub")) {
            serveScript(QLatin1String(kEpubScript), response, false);
        } else if (decodedUrl == base + QStringLiteral("/initialize_comic")) {
            serveScript(QLatin1String(kComicScript), response, false);
        } else if (decodedUrl == base + QStringLiteral("/initialize_pdf")) {
            serveScript(QLatin1String(kPspdfScript), response, false);
        } else if (decodedUrl == base + QStringLiteral("/initialize_pspdf")) {
            serveScript(QLatin1String(kPspdfScript), response, true);
        } else if (decodedUrl.contains(base + QStringLiteral("/fonts?path"))) {
            serveFontFile(decodedUrl, response);
        } else {
            serveBookFile(decodedUrl, request, response);
        }
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        m_state->reportError(QString::fromLatin1(kErrorPrefix) + text + QLatin1Char('\n'));
        PagoraLog::debug(QStringLiteral("localServerGetHandler url : [ERROR] ") + text);
        PagoraLog::debug(QStringLiteral("localServerGetHandler url : ") + decodedUrl);
        setTextReply(response, kBadRequestStatus, kServerError);
    }
}

void ContentRoutes::serveScript(const QString &relativePath, httplib::Response &response, bool logPath) const
{
    const QString path = QDir(m_state->supportDirectory()).filePath(relativePath);
    if (logPath)
        PagoraLog::debug(QStringLiteral("pdfJsPath ") + path);
    std::optional<OpenedFile> file = OpenedFile::open(path);
    if (!file)
        throw RouteError(("PathNotFoundException: Cannot open file, path = '" + path + "'").toStdString());
    response.status = httpstatus::kOk;
    buildFileHeaders(response);
    file->streamInto(response, fileContentType(std::nullopt));
}

void ContentRoutes::serveFontFile(const QString &decodedUrl, httplib::Response &response) const
{
    const qsizetype query = decodedUrl.indexOf(QLatin1Char('?'));
    const std::optional<QString> encoded = formValue(decodedUrl.mid(query + 1), QStringLiteral("path"));
    if (!encoded) {
        setTextReply(response, kBadRequestStatus, kServerError);
        return;
    }
    const QString fontPath = decodeFontPath(*encoded);

    const bool fontFile = std::any_of(std::begin(kFontSuffixes), std::end(kFontSuffixes),
                                      [&fontPath](QLatin1StringView suffix) { return fontPath.endsWith(suffix); });
    std::optional<OpenedFile> file;
    if (fontFile) {
        for (const QString &root : m_state->fontRoots()) {
            if (lexicallyContained(root, fontPath)) {
                file = OpenedFile::openContained(root, fontPath);
                break;
            }
        }
    }
    if (!file) {
        setTextReply(response, kBadRequestStatus, kServerError);
        return;
    }
    response.status = httpstatus::kOk;
    buildFileHeaders(response);
    file->streamInto(response, fileContentType(std::nullopt));
}

void ContentRoutes::serveBookFile(const QString &decodedUrl, const httplib::Request &request,
                                  httplib::Response &response) const
{
    const WorkerState::Item item = m_state->currentItem();
    if (!item.book || !item.book->bookId) {
        m_state->reportError(QString::fromLatin1(kErrorPrefix) + QString::fromUtf8(kNoBook) + QStringLiteral(" url : ")
                             + decodedUrl);
        setTextReply(response, kBadRequestStatus, kNoBook);
        return;
    }

    // resolveBookFile: the request path under the item's folder, the item id put in front when
    // no segment names it. Anything that resolves outside that folder counts as missing; a pdf
    // or comics item serves only its one file.
    const library::StorageItem storageItem{
        .bookId = item.book->bookId,
        .episodeUuid
        = item.episode ? std::optional<QString>(item.episode->episodeUuid.value_or(QString())) : std::nullopt,
        .fileTypeCode = item.book->fileTypeCode,
    };
    const QString itemId = library::storageId(storageItem);
    const QString typeFolder = QDir(library::BookStorage::getBooksPath(m_state->supportDirectory()))
                                   .filePath(library::typeFolderName(storageItem.fileTypeCode));
    QString relative = percentDecode(targetPath(request.target));
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    QStringList segments = relative.split(QLatin1Char('/'));
    if (!segments.contains(itemId))
        segments.prepend(itemId);
    QString path = typeFolder + QLatin1Char('/') + segments.join(QLatin1Char('/'));

    const bool usableId = library::isPlainName(itemId);
    std::optional<OpenedFile> file;
    if (usableId && library::isSinglePdfFile(storageItem.fileTypeCode)) {
        // A pdf or comics item has no folder of its own: "<id>.pdf", asked for with or without
        // the id's segment in front, is its one file, and nothing else of books/pdf (another
        // item's file, a package folder) opens for it. A link put in the file's place is refused.
        if (segments == QStringList{itemId, itemId + kPdfSuffix}) {
            path = singlePdfFile(m_state->supportDirectory(), storageItem, itemId);
            if (!QFileInfo(path).isSymLink())
                file = OpenedFile::openContained(typeFolder, path);
        }
    } else if (usableId) {
        file = OpenedFile::openContained(typeFolder + QLatin1Char('/') + itemId, path);
    }
    if (!file) {
        m_state->reportError(QString::fromLatin1(kErrorPrefix) + QString::fromUtf8(kNoFile)
                             + QStringLiteral(" filePath : ") + printable(QDir::cleanPath(path)));
        setTextReply(response, kBadRequestStatus, kNoFile);
        return;
    }

    // A PDF, and every other file, goes whole whatever range was asked for.
    if (path.endsWith(kMp3Suffix) && request.has_header("Range")) {
        serveAudioRange(std::move(*file), path, request.get_header_value("Range"), response);
        return;
    }
    response.status = httpstatus::kOk;
    buildFileHeaders(response);
    file->streamInto(response, fileContentType(path));
}

void ContentRoutes::serveAudioRange(OpenedFile file, const QString &path, const std::string &range,
                                    httplib::Response &response) const
{
    const qint64 size = file.size();
    if (size == 0) {
        setTextReply(response, kBadRequestStatus, kBadRequest);
        return;
    }

    const QStringList parts = QString::fromStdString(range).remove(QStringLiteral("bytes=")).split(QLatin1Char('-'));
    const qint64 start = readInteger(parts.value(0)).value_or(0);
    qint64 end = size - 1;
    if (parts.size() > 1) {
        end = readInteger(parts.at(1)).value_or(size - 1);
        // A start from the header may lie near the integer limit: the span is added only to one
        // inside the file.
        if (start >= 0 && start < size)
            end = std::min({end, start + kMaxRangeSpan, size - 1});
    }
    if (start < 0 || start >= size || start > end)
        throw RouteError(QStringLiteral("RangeError: bytes %1-%2 lie outside a file of %3 bytes")
                             .arg(start)
                             .arg(end)
                             .arg(size)
                             .toStdString());

    response.status = kPartialContentStatus;
    buildFileHeaders(response);
    setHeader(response, "Content-Range",
              "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" + std::to_string(size));
    file.streamInto(response, start, end - start + 1, fileContentType(path));
}

} // namespace tindral::viewer
