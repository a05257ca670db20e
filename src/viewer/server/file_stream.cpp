#include "viewer/server/file_stream.h"

#include <QFile>

#include <httplib.h>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tindral::viewer {
namespace {

// Large enough that a big file costs few system calls, small enough to stay in cache.
constexpr size_t kChunkSize = 256 * 1024;

} // namespace

std::optional<OpenedFile> OpenedFile::open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return OpenedFile(fd, qint64(status.st_size));
}

OpenedFile::OpenedFile(OpenedFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
{
}

OpenedFile &OpenedFile::operator=(OpenedFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

OpenedFile::~OpenedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void OpenedFile::streamInto(httplib::Response &response, qint64 offset, qint64 length, const std::string &contentType)
{
    const int fd = std::exchange(m_fd, -1);
    if (length <= 0) {
        ::close(fd);
        response.set_content(std::string(), contentType);
        return;
    }
    response.set_content_provider(
        size_t(length), contentType,
        [fd, offset](size_t at, size_t wanted, httplib::DataSink &sink) {
            thread_local std::unique_ptr<char[]> buffer(new char[kChunkSize]);
            const size_t chunk = std::min(wanted, kChunkSize);
            const ssize_t got = ::pread(fd, buffer.get(), chunk, off_t(offset + qint64(at)));
            if (got <= 0)
                return false; // the file shrank or failed: the connection is closed
            return sink.write(buffer.get(), size_t(got));
        },
        [fd](bool) { ::close(fd); });
}

} // namespace tindral::viewer
