#pragma once

// The book flows a deep link starts, implemented by the library subsystem (which owns the
// open-book flow) and registered at start-up. Each answers the flow's own result; refusals and
// failures are shown by the flow.

#include <QCoro/QCoroTask>
#include <QString>

namespace tindral::shell::links {

class DeepLinkOpenFlows
{
public:
    virtual ~DeepLinkOpenFlows() = default;
    // The book with the default options: not download-only, no reading position.
    virtual QCoro::Task<bool> openBookBySeq(QString bookId) = 0;
    virtual QCoro::Task<bool> openEpisode(QString episodeUuid) = 0;
    // Every episode of the book not yet stored.
    virtual QCoro::Task<bool> downloadAllEpisodes(QString bookId) = 0;
};

} // namespace tindral::shell::links
