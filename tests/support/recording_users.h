#pragma once

// The downloads and the viewer windows as a data reset meets them: it stops both before it
// deletes anything. Each stop is noted in `events` with whether the books folder was still there
// ("downloads.clearAll before") or already gone ("… after").

#include "service/neighbours/downloaded_content.h"
#include "service/neighbours/viewer_windows.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>

namespace tindral::test {

class RecordingUsers final
    : public DownloadedContent
    , public ViewerWindows
{
public:
    RecordingUsers(QStringList &events, QString books)
        : m_events(events)
        , m_books(std::move(books))
    {
    }
    QCoro::Task<void> deleteAll() override { co_return; }
    QCoro::Task<void> clearAll() override
    {
        note(QStringLiteral("downloads.clearAll"));
        co_return;
    }
    QCoro::Task<void> deleteBook(QString, ViewerRows) override { co_return; }
    QCoro::Task<void> deleteEpisodeFiles(QString) override { co_return; }
    QCoro::Task<void> openBookViewer(QString, QString, std::weak_ptr<OpenBookHost>) override { co_return; }
    QCoro::Task<void> openEpisodeViewer(QString, QString, std::weak_ptr<OpenBookHost>) override { co_return; }
    QCoro::Task<void> closeAll() override
    {
        note(QStringLiteral("viewer.closeAll"));
        co_return;
    }
    bool isAnyOpen() const override { return false; }

private:
    void note(const QString &call)
    {
        m_events.append(call + (QFileInfo::exists(m_books) ? QStringLiteral(" before") : QStringLiteral(" after")));
    }

    QStringList &m_events;
    QString m_books;
};

} // namespace tindral::test
