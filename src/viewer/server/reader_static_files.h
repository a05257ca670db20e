#pragma once

// A reader port's static files: the installed web reader's folder, "index.html" for a folder.

#include <QString>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace tindral::viewer {

class ReaderStaticFiles final
{
public:
    explicit ReaderStaticFiles(QString root)
        : m_root(std::move(root))
    {
    }

    [[nodiscard]] const QString &root() const { return m_root; }
    // GET and HEAD. Anything outside the folder, or missing, is 404 "Not Found".
    void handle(const httplib::Request &request, httplib::Response &response) const;

private:
    QString m_root;
};

} // namespace tindral::viewer
