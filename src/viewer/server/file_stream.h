#pragma once

// Files served by streaming from an offset: a reply holds an open descriptor and reads chunk by
// chunk as the connection takes them, so a large file never sits in memory.

#include <QString>

#include <optional>
#include <string>

namespace httplib {
struct Response;
}

namespace tindral::viewer {

class OpenedFile final
{
public:
    // A regular file opened for reading, or none (missing, a folder, unreadable).
    [[nodiscard]] static std::optional<OpenedFile> open(const QString &path);
    // As open, for a candidate that must lie inside root as written and as resolved: no "..",
    // no NUL, no symbolic link leading out (nor any absolute link).
    [[nodiscard]] static std::optional<OpenedFile> openContained(const QString &root, const QString &candidate);
    OpenedFile(OpenedFile &&other) noexcept;
    OpenedFile &operator=(OpenedFile &&other) noexcept;
    OpenedFile(const OpenedFile &) = delete;
    ~OpenedFile();

    [[nodiscard]] qint64 size() const { return m_size; }

    // Hands the descriptor to the reply, which sends bytes [offset, offset + length).
    void streamInto(httplib::Response &response, qint64 offset, qint64 length, const std::string &contentType);
    void streamInto(httplib::Response &response, const std::string &contentType)
    {
        streamInto(response, 0, m_size, contentType);
    }

private:
    [[nodiscard]] static std::optional<OpenedFile> fromDescriptor(int fd);
    OpenedFile(int fd, qint64 size)
        : m_fd(fd)
        , m_size(size)
    {
    }
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace tindral::viewer
