#pragma once

// The screen or handler that started an open-book flow. The download hands it to the viewer,
// which calls it back for another episode or volume, the review prompt and the pay prompt.
// Held by weak pointer: a host that has gone (its screen closed) is simply not called.

#include "service/models/episode/episode_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tindral {

struct OpenEpisodeOptions
{
    bool isDownloadOnly = false;
    QString location;
    std::optional<EpisodeStatusModel> statusModel;
};

struct OpenBookOptions
{
    bool isDownloadOnly = false;
    QString location;
};

class OpenBookHost
{
public:
    virtual ~OpenBookHost() = default;
    // Never fails: every failure maps to a status.
    virtual QCoro::Task<EpisodeStatusModel> checkEpisode(bool isDownloadOnly, QString episodeUuid) = 0;
    // The download's result; false after any refusal or failure.
    virtual QCoro::Task<bool> openEpisode(QString episodeUuid, OpenEpisodeOptions options) = 0;
    virtual QCoro::Task<bool> openBookBySeq(QString bookSeq, OpenBookOptions options) = 0;
    virtual QCoro::Task<void> showReviewPopup() = 0;
    // Shows the subscription prompt and returns at once.
    virtual void showPayModal() = 0;
    // The book flows' message dialog; returns when it closes.
    virtual QCoro::Task<void> showMessageDialog(QString message) = 0;
};

} // namespace tindral
