#pragma once

// The host of the book flows that deep links start: one open-book flow for the whole run, with
// the container's dialogs, so that the viewer can call it back like any screen's flow.

#include "library/open/open_book_flow.h"
#include "service/container/container.h"
#include "shell/links/deep_link_open_flows.h"

#include <QObject>

#include <memory>

namespace tindral::library {

class DeepLinkOpenHost final : public shell::links::DeepLinkOpenFlows
{
public:
    explicit DeepLinkOpenHost(Container &container);

    QCoro::Task<bool> openBookBySeq(QString bookId) override;
    QCoro::Task<bool> openEpisode(QString episodeUuid) override;
    QCoro::Task<bool> downloadAllEpisodes(QString bookId) override;

private:
    QObject m_host; // the flow's screen: there as long as this host is
    std::shared_ptr<OpenBookFlow> m_flow;
};

} // namespace tindral::library
