#pragma once

// Recording stand-ins for what the member session drives in the subsystems above the shell:
// the downloads, the viewer windows, the main web view and the library state. All of them write
// into one shared list, so that a test sees the order of calls across them.
//
//   QStringList calls;
//   RecordingDownloads downloads(calls);
//   container.registerRef<DownloadedContent>(downloads);
//   … run the sequence …
//   QCOMPARE(calls, (QStringList{"viewer.closeAll", "downloads.clearAll", "downloads.deleteAll"}));
//
// A call may be held: `hold` names the calls that wait on `wait` (a manual clock's wait, say)
// before they return, so that a test sees what the caller does while one is still running;
// `onCall` lets a test act at the moment a call starts.

#include "service/neighbours/downloaded_content.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/viewer_windows.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace tindral::test {

class RecordingCalls
{
public:
    using Wait = std::function<QCoro::Task<void>()>;

    explicit RecordingCalls(QStringList &calls)
        : m_calls(calls)
    {
    }

    QSet<QString> hold; // call names (without arguments) that wait on `wait`
    Wait wait;
    // Sees every call as it starts, with its name (without arguments).
    std::function<void(const QString &)> onCall;

protected:
    QCoro::Task<void> record(QString name, QString arguments = {})
    {
        m_calls.append(arguments.isEmpty() ? name : name + QLatin1Char(' ') + arguments);
        if (onCall)
            onCall(name);
        if (hold.contains(name) && wait) {
            QCoro::Task<void> waiting = wait();
            co_await waiting;
        }
    }

private:
    QStringList &m_calls;
};

class RecordingDownloads final
    : public DownloadedContent
    , public RecordingCalls
{
public:
    using RecordingCalls::RecordingCalls;
    QCoro::Task<void> deleteAll() override { return record(QStringLiteral("downloads.deleteAll")); }
    QCoro::Task<void> clearAll() override { return record(QStringLiteral("downloads.clearAll")); }
    QCoro::Task<void> deleteBook(QString bookId, ViewerRows viewerRows) override
    {
        return record(QStringLiteral("downloads.deleteBook"),
                      bookId + (viewerRows == ViewerRows::kept ? QStringLiteral(" kept") : QStringLiteral(" deleted")));
    }
    QCoro::Task<void> deleteEpisodeFiles(QString episodeUuid) override
    {
        return record(QStringLiteral("downloads.deleteEpisodeFiles"), episodeUuid);
    }
};

class RecordingViewerWindows final
    : public ViewerWindows
    , public RecordingCalls
{
public:
    using RecordingCalls::RecordingCalls;
    QCoro::Task<void> openBookViewer(QString bookId, QString location, std::weak_ptr<OpenBookHost>) override
    {
        open = true;
        return record(QStringLiteral("viewer.openBook"), bookId + QLatin1Char(' ') + location);
    }
    QCoro::Task<void> openEpisodeViewer(QString episodeUuid, QString location, std::weak_ptr<OpenBookHost>) override
    {
        open = true;
        return record(QStringLiteral("viewer.openEpisode"), episodeUuid + QLatin1Char(' ') + location);
    }
    QCoro::Task<void> closeAll() override
    {
        open = false;
        return record(QStringLiteral("viewer.closeAll"));
    }
    [[nodiscard]] bool isAnyOpen() const override { return open; }

    bool open = true;
};

// Holds the web view's address and first-page flag as the real controller does; records every
// operation with its argument (the login cookie as compact JSON).
class RecordingWebview final
    : public MainWebviewController
    , public RecordingCalls
{
public:
    RecordingWebview(QStringList &calls, QString webHost)
        : RecordingCalls(calls)
        , m_webHost(std::move(webHost))
        , m_webUri(m_webHost)
    {
    }

    QCoro::Task<void> initialize() override { return record(QStringLiteral("webview.initialize")); }
    QCoro::Task<void> openPage(QString url) override
    {
        m_webUri = url;
        return record(QStringLiteral("webview.openPage"), url);
    }
    QCoro::Task<void> reload() override { return record(QStringLiteral("webview.reload")); }
    QCoro::Task<void> runJavaScript(QString script) override
    {
        return record(QStringLiteral("webview.runJavaScript"), script);
    }
    QCoro::Task<void> callPageFunction(QString name, QJsonArray arguments) override
    {
        return record(QStringLiteral("webview.callPageFunction"),
                      name + QLatin1Char(' ')
                          + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
    }
    QCoro::Task<void> setLoginCookie(QJsonObject values) override
    {
        cookies.append(values);
        return record(QStringLiteral("webview.setLoginCookie"));
    }
    QCoro::Task<void> setDomainCookie() override { return record(QStringLiteral("webview.setDomainCookie")); }

    [[nodiscard]] bool firstPageFinished() const override { return pageFinished; }
    [[nodiscard]] QString webUri() const override { return m_webUri; }
    void setWebUri(const QString &url) override { m_webUri = url; }
    void resetWebUri() override { m_webUri = m_webHost; }

    bool pageFinished = false;
    QList<QJsonObject> cookies;

private:
    QString m_webHost;
    QString m_webUri;
};

class RecordingLibraryState final
    : public LibraryStateRefresh
    , public RecordingCalls
{
public:
    using RecordingCalls::RecordingCalls;
    QCoro::Task<void> libraryLastBookReadRead() override { return record(QStringLiteral("library.lastRead")); }
    QCoro::Task<void> getLibraryInfo() override { return record(QStringLiteral("library.info")); }
    void reset() override
    {
        lastReadEpisode = false;
        [[maybe_unused]] QCoro::Task<void> done = record(QStringLiteral("library.reset"));
    }
    [[nodiscard]] bool lastReadIsEpisode() const override { return lastReadEpisode; }

    bool lastReadEpisode = false;
};

} // namespace tindral::test
