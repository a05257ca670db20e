/*
 * Answers a request path with a file from the root folder. The query is cut off and the path
 * percent-decoded before it is joined to the root, so the containment check sees the real
 * characters. A folder is looked for only when no file opens. The outcome is a streamed file, a
 * redirect to the folder's slash form or a 404 text.
 */
#include "viewer/server/reader_static_files.h"
#include "service/http/http_status.h"

#include "viewer/server/file_stream.h"
#include "viewer/server/request_guard.h"
#include "viewer/server/response_headers.h"

#include <QDir>
#include <QFileInfo>

#include <httplib.h>

namespace tindral::viewer {
namespace {

constexpr auto kDefaultDocument = "index.html";
constexpr auto kNotFound = "Not Found";
constexpr int kNotFoundStatus = 404;
constexpr int kMovedPermanentlyStatus = 301;

} // namespace

void ReaderStaticFiles::handle(const httplib::Request &request, httplib::Response &response) const
{
    QByteArray rawPath = targetPath(request.target);
    // "//host/x" would make the folder redirect below leave the server.
    while (rawPath.startsWith("//"))
        rawPath.remove(0, 1);
    QString relative;
    try {
        relative = percentDecode(rawPath);
    } catch (const std::exception &) {
        // A malformed escape such as "%4" can name no file, so it gets the same 404 as a missing
        // one.
        setTextReply(response, kNotFoundStatus, kNotFound);
        return;
    }

    const QString candidate = m_root + QLatin1Char('/') + relative;
    std::optional<OpenedFile> file = OpenedFile::openContained(m_root, candidate);
    QString served = candidate;
    if (!file) {
        // allowRoot is true because "/" cleans to the root itself, which must still yield its
        // index.html.
        const std::optional<QString> folder = containedPath(m_root, candidate, true);
        if (folder && QFileInfo(*folder).isDir()) {
            // A folder is served by its default document, under a path ending in "/" so that
            // the document's relative links resolve inside the folder.
            if (!rawPath.endsWith('/')) {
                response.status = kMovedPermanentlyStatus;
                // The query survives the redirect: "/docs?page=2" goes to "/docs/?page=2". The
                // path is sent still escaped, as Location needs it.
                const auto query = request.target.find('?');
                setHeader(response, "Location",
                          rawPath.toStdString() + "/"
                              + (query == std::string::npos ? "" : request.target.substr(query)));
                return;
            }
            // The new name also decides the content type below: ".html", where the folder's own
            // name may have no extension.
            served = QDir::cleanPath(candidate) + QLatin1Char('/') + QLatin1String(kDefaultDocument);
            file = OpenedFile::openContained(m_root, served);
        }
    }
    if (!file) {
        setTextReply(response, kNotFoundStatus, kNotFound);
        return;
    }
    response.status = httpstatus::kOk;
    file->streamInto(response, fileContentType(served));
}

} // namespace tindral::viewer
