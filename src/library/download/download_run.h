#pragma once

// One download in progress, as the queue tracks it: which book or episode it stores, the cancel
// token that stops every step of it, and the moment it has ended. Deletions of the same content
// wait for that moment before they touch the files.

#include "service/util/cancel_token.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tindral::library {

class DownloadRun final : public QObject
{
    Q_OBJECT
public:
    DownloadRun(QString bookId, QString episodeUuid, std::shared_ptr<CancelToken> cancel)
        : m_bookId(std::move(bookId))
        , m_episodeUuid(std::move(episodeUuid))
        , m_cancel(std::move(cancel))
    {
    }

    [[nodiscard]] const QString &bookId() const { return m_bookId; }
    [[nodiscard]] const QString &episodeUuid() const { return m_episodeUuid; }
    [[nodiscard]] const std::shared_ptr<CancelToken> &cancelToken() const { return m_cancel; }
    [[nodiscard]] bool hasEnded() const { return m_ended; }

    // A book id matches the book and every episode of it; an episode uuid only that episode;
    // an empty id every download.
    [[nodiscard]] bool concerns(const QString &id) const
    {
        return id.isEmpty() || id == m_bookId || (!m_episodeUuid.isEmpty() && id == m_episodeUuid);
    }

    // Marks the end and announces it from the event loop, so that whoever waits resumes after
    // the download's own frame is gone, never inside it.
    void finish()
    {
        if (m_ended)
            return;
        m_ended = true;
        QMetaObject::invokeMethod(this, &DownloadRun::ended, Qt::QueuedConnection);
    }

Q_SIGNALS:
    void ended();

private:
    QString m_bookId;
    QString m_episodeUuid;
    std::shared_ptr<CancelToken> m_cancel;
    bool m_ended = false;
};

} // namespace tindral::library
