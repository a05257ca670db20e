#pragma once

// The API port's GET handler: the fixed routes (user-info update, reader scripts, fonts) and
// the current item's files.

#include "viewer/server/file_stream.h"
#include "viewer/server/worker_state.h"

#include <memory>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace tindral::viewer {

class ContentRoutes final
{
public:
    explicit ContentRoutes(std::shared_ptr<const WorkerState> state)
        : m_state(std::move(state))
    {
    }

    // localServerGetHandler: every GET (and HEAD) of the API port.
    void handle(const httplib::Request &request, httplib::Response &response) const;

private:
    void serveScript(const QString &relativePath, httplib::Response &response, bool logPath) const;
    void serveFontFile(const QString &decodedUrl, httplib::Response &response) const;
    void serveBookFile(const QString &decodedUrl, const httplib::Request &request, httplib::Response &response) const;
    void serveAudioRange(OpenedFile file, const QString &path, const std::string &range,
                         httplib::Response &response) const;

    std::shared_ptr<const WorkerState> m_state;
};

} // namespace tindral::viewer
