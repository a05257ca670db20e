#include "viewer/server/file_stream.h"

#include "viewer/server/request_guard.h"

#include <QDir>
#include <QFile>

#include <httplib.h>

#include <algorithm>
#include <array>
#include <memory>

#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tindral::viewer {
namespace {

// Large enough that a big file costs few system calls, small enough to stay in cache.
constexpr size_t kChunkSize = size_t{256} * 1024;

// The root folders a serving thread used last, kept open: opening a folder and closing it again
// cost more than a small file's whole read. Each use checks that the path still leads to the same
// folder, so one that was replaced (a book downloaded again) is opened anew.
class RootFolders final
{
public:
    RootFolders() = default;
    RootFolders(const RootFolders &) = delete;
    RootFolders &operator=(const RootFolders &) = delete;
    ~RootFolders()
    {
        for (const Entry &entry : m_entries) {
            if (entry.fd >= 0)
                ::close(entry.fd);
        }
    }

    // A descriptor of the folder at path, owned by the cache; -1 with errno when there is none.
    int descriptor(const QByteArray &path)
    {
        struct stat status
        { };
        if (::stat(path.constData(), &status) != 0)
            return -1;
        Entry *slot = nullptr;
        for (Entry &entry : m_entries) {
            if (entry.fd >= 0 && entry.path == path) {
                if (entry.device == status.st_dev && entry.inode == status.st_ino)
                    return entry.fd;
                slot = &entry;
                break;
            }
        }
        if (!slot)
            slot = &m_entries[m_next++ % m_entries.size()];
        if (slot->fd >= 0)
            ::close(slot->fd);
        *slot = Entry{};
        const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // The folder as opened: the path may have changed again since the check above.
        if (fd < 0 || ::fstat(fd, &status) != 0) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            errno = error;
            return -1;
        }
        *slot = Entry{.path = path, .fd = fd, .device = status.st_dev, .inode = status.st_ino};
        return fd;
    }

private:
    // The item's folder, a reader folder or a font folder: a thread rarely uses more at a time.
    static constexpr size_t kKept = 4;
    struct Entry
    {
        QByteArray path;
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::array<Entry, kKept> m_entries;
    size_t m_next = 0;
};

// Opens relative below the root folder in one step, the kernel refusing every path step that
// leaves it (symbolic links included), so nothing can change between a check and the open.
// -1 with errno ENOSYS where the kernel lacks it.
int openBeneath(const QString &root, const QString &relative)
{
    thread_local RootFolders roots;
    const int rootFd = roots.descriptor(QFile::encodeName(root));
    if (rootFd < 0)
        return -1;
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const QByteArray name = QFile::encodeName(relative);
    return int(::syscall(SYS_openat2, rootFd, name.constData(), &how, sizeof how));
}

} // namespace

std::optional<OpenedFile> OpenedFile::open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return fromDescriptor(::open(name.constData(), O_RDONLY | O_CLOEXEC));
}

std::optional<OpenedFile> OpenedFile::openContained(const QString &root, const QString &candidate)
{
    const std::optional<QString> lexical = lexicallyContained(root, candidate);
    if (!lexical)
        return std::nullopt;
    // Strictly inside the cleaned root: the rest after its separator.
    const QString cleanRoot = QDir::cleanPath(root);
    const QString relative = lexical->mid(cleanRoot.size() + (cleanRoot.endsWith(QLatin1Char('/')) ? 0 : 1));
    const int fd = openBeneath(root, relative);
    // Without the call (an old kernel, a filter refusing it), the path is resolved and checked first.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return fromDescriptor(fd);
    const std::optional<QString> resolved = containedPath(root, candidate);
    return resolved ? open(*resolved) : std::nullopt;
}

std::optional<OpenedFile> OpenedFile::fromDescriptor(int fd)
{
    if (fd < 0)
        return std::nullopt;
    struct stat status
    { };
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
