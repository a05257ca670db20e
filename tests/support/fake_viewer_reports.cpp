/*
 * Scripts one fixed reply for each report a viewer can send, with the ids taken by default from
 * the fake books. Routes match the whole path, so each id gets its own set of them, built by
 * viewerLogPath(). Nothing is kept between requests: a test reads what was reported from the
 * service's recorded requests.
 */
#include "support/fake_viewer_reports.h"

#include "support/fake_books.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tindral::test {

QStringList fakeBookIds()
{
    QStringList ids;
    for (const FakeBook &book : FakeBooks::all()) {
        if (book.episodeUuid.isEmpty())
            ids << book.id;
    }
    return ids;
}

QStringList fakeEpisodeUuids()
{
    QStringList uuids;
    for (const FakeBook &book : FakeBooks::all()) {
        if (!book.episodeUuid.isEmpty())
            uuids << book.episodeUuid;
    }
    return uuids;
}

// For example ("book", "open", "B", true) gives "/v3/viewer/log/book/open/B/background/"; the
// foreground path ends at the id, without a slash. The id goes in as given, so it must be in the
// form the client sends.
QString viewerLogPath(const QString &type, const QString &mode, const QString &id, bool background)
{
    QString path = u"/v3/viewer/log/%1/%2/%3"_s.arg(type, mode, id);
    if (background)
        path += u"/background/"_s;
    return path;
}

void answerViewerReports(FakeService &service, const FakeViewerReports &reports)
{
    QJsonObject reply{{u"transaction_id"_s, reports.transactionId}};
    if (reports.durationTime)
        reply.insert(u"duration_time"_s, *reports.durationTime);
    // The close reply never carries "duration_time", even when the open and ping replies do.
    const QJsonObject closeReply{{u"transaction_id"_s, reports.transactionId}};
    const auto answer = [&](const QString &type, const QStringList &ids) {
        for (const QString &id : ids) {
            // Six routes for each id: three modes, each in two forms.
            for (const bool background : {false, true}) {
                service.on(FakeHost::apis, "POST", viewerLogPath(type, u"open"_s, id, background),
                           FakeReply::json(reply));
                service.on(FakeHost::apis, "POST", viewerLogPath(type, u"ping"_s, id, background),
                           FakeReply::json(reply));
                service.on(FakeHost::apis, "POST", viewerLogPath(type, u"close"_s, id, background),
                           FakeReply::json(closeReply));
            }
        }
    };
    answer(u"book"_s, reports.books);
    answer(u"episode"_s, reports.episodes);

    service.on(FakeHost::api, "POST", u"/v2/log/crash"_s, FakeReply::json(QJsonObject{{u"result"_s, u"ok"_s}}));
    service.on(FakeHost::userAct, "POST", u"/"_s, FakeReply::json(QJsonObject{{u"status"_s, u"ok"_s}}));
    if (reports.answerWebHome)
        service.on(FakeHost::web, "GET", u"/"_s, FakeReply::text("<html><body>home</body></html>"));
}

} // namespace tindral::test
