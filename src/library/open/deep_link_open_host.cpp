/*
 * Passes deep link requests on to one shared OpenBookFlow, created in the constructor with m_host
 * as its screen, and answers with the flow's own result.
 */
#include "library/open/deep_link_open_host.h"

namespace tindral::library {

// m_host is declared before m_flow, so it exists when its address goes to the flow and is
// destroyed after m_flow lets go of it.
DeepLinkOpenHost::DeepLinkOpenHost(Container &container)
    : m_flow(OpenBookFlow::create(container, &m_host))
{
}

QCoro::Task<bool> DeepLinkOpenHost::openBookBySeq(QString bookId)
{
    // Held here so that the flow outlives the run even if this host is replaced meanwhile.
    const std::shared_ptr<OpenBookFlow> flow = m_flow;
    QCoro::Task<bool> opening = flow->openBookBySeq(bookId, OpenBookOptions{});
    co_return co_await opening;
}

QCoro::Task<bool> DeepLinkOpenHost::openEpisode(QString episodeUuid)
{
    const std::shared_ptr<OpenBookFlow> flow = m_flow;
    QCoro::Task<bool> opening = flow->openEpisode(episodeUuid, OpenEpisodeOptions{});
    co_return co_await opening;
}

QCoro::Task<bool> DeepLinkOpenHost::downloadAllEpisodes(QString bookId)
{
    const std::shared_ptr<OpenBookFlow> flow = m_flow;
    QCoro::Task<bool> downloading = flow->downloadAllEpisodes(bookId);
    co_return co_await downloading;
}

} // namespace tindral::library
