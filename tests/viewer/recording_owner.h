#pragma once

// The owner of a viewer's open flows for the episode navigation tests: it records what it is
// asked, passes or refuses the episode check with `status`, and its download steps the real
// download queue through `progress`, lets the test write the episode's files, stores the episode
// of book B1 and ends the queue item.

#include "library/download/book_download_state_notifier.h"
#include "service/neighbours/open_book_host.h"
#include "support/viewer_window_fixture.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

namespace tindral::test {

class RecordingOwner final : public OpenBookHost
{
public:
    explicit RecordingOwner(ViewerHarness &h)
        : m_h(h)
    {
    }

    QCoro::Task<EpisodeStatusModel> checkEpisode(bool, QString uuid) override
    {
        calls.append(QStringLiteral("check ") + uuid);
        co_return status;
    }
    QCoro::Task<bool> openEpisode(QString uuid, OpenEpisodeOptions options) override
    {
        calls.append(QStringLiteral("openEpisode %1 %2").arg(uuid).arg(options.isDownloadOnly));
        if (!downloads)
            co_return false;
        library::BookDownloadStateNotifier &queue = m_h.container.read<library::BookDownloadStateNotifier>();
        auto item = std::make_shared<DownloadBookModel>(DownloadBookModel::request(QStringLiteral("B1"), uuid));
        for (const double step : progress)
            queue.updateState(BookDownloadState::downloading, item, step);
        if (writeFiles)
            writeFiles(uuid);
        m_h.saveEpisode(uuid, *m_h.db().getBook(QStringLiteral("B1")));
        queue.updateState(BookDownloadState::done, item, 1.0);
        co_return true;
    }
    QCoro::Task<bool> openBookBySeq(QString seq, OpenBookOptions) override
    {
        calls.append(QStringLiteral("openBookBySeq ") + seq);
        if (openFails)
            throw std::runtime_error("the open flow failed");
        co_return opensBooks;
    }
    QCoro::Task<void> showReviewPopup() override { co_return; }
    void showPayModal() override { calls.append(QStringLiteral("payModal")); }
    QCoro::Task<void> showMessageDialog(QString) override { co_return; }

    EpisodeStatusModel status;
    bool downloads = true;
    bool opensBooks = true;
    bool openFails = false; // the book's open flow throws
    QList<double> progress{0.1, 0.45, 0.999};
    std::function<void(const QString &uuid)> writeFiles;
    QStringList calls;

private:
    ViewerHarness &m_h;
};

} // namespace tindral::test
