#pragma once

// The service's side of the viewer sync, with state: what the client pushes (book bookmarks,
// highlights and position, PDF bookmarks and last page, episode bookmarks, highlights and
// position) is kept per book and per episode, stamped with the time it arrived, and handed back to
// pulls that ask for changes since their `sync_time` (or `updated`). Episode pulls are paged by
// page number (`offset`) as the client asks.
//
//   FakeViewerSync sync(service);                 // in front of the hosts' other fallbacks
//   sync.failWhen(FakeViewerSync::matches("POST", "/v3/viewer/B1"), 500, 1);
//   sync.holdWhen(FakeViewerSync::matches("POST", "/v3/viewer/B1"));
//   … QTRY_COMPARE(sync.held(), 1); … sync.release();
//
// Routes scripted on the service with `on` still come first. Request records stay in the service.

#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tindral::test {

class FakeViewerSync
{
public:
    using Match = std::function<bool(const RecordedRequest &)>;

    explicit FakeViewerSync(FakeService &service);
    // Releases every held request, so the service can stop.
    ~FakeViewerSync();
    FakeViewerSync(const FakeViewerSync &) = delete;
    FakeViewerSync &operator=(const FakeViewerSync &) = delete;

    [[nodiscard]] static Match matches(const QByteArray &method, const QString &path);

    // The next `times` matching requests (every one when negative) answer `status` and change nothing.
    void failWhen(Match match, int status, int times = -1);
    // Matching requests wait, unanswered and not yet applied, until release().
    void holdWhen(Match match);
    void release();
    [[nodiscard]] int held() const;
    // Drops the failure and hold scripts (held requests are released).
    void clearScripts();
    // Episode pages hold this many rows whatever `limit` the client asks for; 0 follows `limit`.
    void setPageSize(int rows);

    // What the service holds, as the client sent it (keys in the client's JSON form).
    [[nodiscard]] QJsonArray bookmarks(const QString &bookId) const;
    [[nodiscard]] QJsonArray highlights(const QString &bookId) const;
    [[nodiscard]] std::optional<QJsonObject> history(const QString &bookId) const;
    [[nodiscard]] QJsonArray pdfBookmarks(const QString &bookId) const;
    [[nodiscard]] std::optional<QJsonObject> pdfLastPage(const QString &bookId) const;
    [[nodiscard]] QJsonArray episodeBookmarks(const QString &uuid) const;
    [[nodiscard]] QJsonArray episodeHighlights(const QString &uuid) const;
    [[nodiscard]] std::optional<QJsonObject> episodeHistory(const QString &uuid) const;

    // Rows the service holds from another device; `stamp` is the service time of the change
    // (seconds; by default now).
    void putBookmark(const QString &bookId, const QJsonObject &row, std::optional<qint64> stamp = {});
    void putHighlight(const QString &bookId, const QJsonObject &row, std::optional<qint64> stamp = {});
    void putHistory(const QString &bookId, const QJsonObject &row, std::optional<qint64> stamp = {});
    void putPdfBookmark(const QString &bookId, const QJsonObject &row, std::optional<qint64> stamp = {});
    void putPdfLocation(const QString &bookId, const QJsonObject &history, std::optional<qint64> stamp = {});
    void putEpisodeBookmark(const QString &uuid, const QJsonObject &row, std::optional<qint64> stamp = {});
    void putEpisodeHighlight(const QString &uuid, const QJsonObject &row, std::optional<qint64> stamp = {});
    void putEpisodeHistory(const QString &uuid, const QJsonObject &row, std::optional<qint64> stamp = {});

    class State;

private:
    std::shared_ptr<State> m_state;
};

// The stateful fake on `service` for the local run: lives as long as the process.
void answerViewerSync(FakeService &service);

} // namespace tindral::test
