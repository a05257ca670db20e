#pragma once

// The viewer windows, implemented by the viewer subsystem.

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace tindral {

class OpenBookHost;

class ViewerWindows
{
public:
    virtual ~ViewerWindows() = default;
    // Opens the stored book (nothing without its row) at the location and keeps the host for the
    // viewer's later calls; returns once the viewer has opened.
    virtual QCoro::Task<void> openBookViewer(QString bookId, QString location, std::weak_ptr<OpenBookHost> host) = 0;
    virtual QCoro::Task<void> openEpisodeViewer(QString episodeUuid, QString location, std::weak_ptr<OpenBookHost> host)
        = 0;
    // Closes every open viewer window; returns once they are gone.
    virtual QCoro::Task<void> closeAll() = 0;
    [[nodiscard]] virtual bool isAnyOpen() const = 0;
};

} // namespace tindral
