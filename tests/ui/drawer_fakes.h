#pragma once

// Recording stand-ins for what the rail drawer drives beyond its dialogs: the self-updater and
// the member session. Both write into a list the test reads in order.

#include "platform/updater/updater.h"
#include "service/neighbours/neighbour_services.h"

#include <QStringList>
#include <QUrl>

namespace tindral::test {

class RecordingUpdater final : public platform::Updater
{
public:
    explicit RecordingUpdater(QStringList &events)
        : m_events(events)
    {
    }
    void setFeedUrl(const QUrl &feed) override { m_events.append(QStringLiteral("feed ") + feed.toString()); }
    void checkForUpdates(bool inBackground) override
    {
        m_events.append(inBackground ? QStringLiteral("check background") : QStringLiteral("check foreground"));
    }

private:
    QStringList &m_events;
};

class RecordingSession final : public SessionLogout
{
public:
    explicit RecordingSession(QStringList &events)
        : m_events(events)
    {
    }
    QCoro::Task<void> logout(bool isExpiry) override
    {
        m_events.append(isExpiry ? QStringLiteral("logout expiry") : QStringLiteral("logout"));
        co_return;
    }

private:
    QStringList &m_events;
};

} // namespace tindral::test
