#pragma once

// The self-updater: reads an appcast feed and reports what it does as typed events. The splash
// screen sets the feed, asks for a check and follows the events.

#include <QObject>
#include <QString>
#include <QUrl>

namespace tindral::platform {

struct UpdaterEvent
{
    // "error", "checking-for-update", "update-available", "update-not-available",
    // "update-downloaded", "before-quit-for-update"
    QString type;
    QString error;
    QString appcast;
    QString appcastItem;
};

class Updater : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setFeedUrl(const QUrl &feed) = 0;
    // Starts a check; what follows arrives as events.
    virtual void checkForUpdates(bool inBackground) = 0;

Q_SIGNALS:
    void event(const tindral::platform::UpdaterEvent &event);
};

} // namespace tindral::platform
