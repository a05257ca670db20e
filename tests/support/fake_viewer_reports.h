#pragma once

// The service's side of the viewer's reports: the viewer log of each content id (open, close
// and ping, in the foreground and background forms), the crash log, the user-action host's root
// and the web host's home page the proxy probe asks for.
//
//   FakeViewerReports reports;
//   reports.books = QStringList{"B"};
//   reports.durationTime = 30;           // the open reply asks for a ping every 30 s
//   answerViewerReports(service, reports);

#include "support/fake_service.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tindral::test {

// The ids of the fake books (FakeBooks::all): those sold whole, and the episodes.
[[nodiscard]] QStringList fakeBookIds();
[[nodiscard]] QStringList fakeEpisodeUuids();

struct FakeViewerReports
{
    QStringList books = fakeBookIds();
    QStringList episodes = fakeEpisodeUuids();
    QString transactionId = QStringLiteral("T-1");
    // "duration_time" of the open and ping replies; none leaves it out (no pings).
    std::optional<qint64> durationTime;
    // A plain 200 page at the web host's "/" (the local run's web pages answer it otherwise).
    bool answerWebHome = false;
};

// "/v3/viewer/log/<type>/<mode>/<id>" with "/background/" appended when `background`.
[[nodiscard]] QString viewerLogPath(const QString &type, const QString &mode, const QString &id,
                                    bool background = false);

void answerViewerReports(FakeService &service, const FakeViewerReports &reports = {});

} // namespace tindral::test
