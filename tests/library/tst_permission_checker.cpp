// The rights checks before a single book or episode is downloaded: what the service is asked,
// the first refusal that decides, and the status of every way an episode check ends.

#include "library/open/book_permission_checker.h"
#include "support/open_fakes.h"

#include <QTest>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

using Codes = QList<std::optional<QString>>;

// The expected crash report is this text with the refusal's message appended directly, so the
// trailing space is part of the comparison.
const QString kReportPrefix = QStringLiteral("[checkOrder] Code is not 00. This book is not readable : ");
const QString kReadPath = QStringLiteral("/v3/library/bookread/episode/");
const QString kSummaryPath = QStringLiteral("/contents/content/summary/episode/ep-7/");

QList<BookModel> books(const QStringList &ids)
{
    QList<BookModel> list;
    for (const QString &id : ids)
        list.append(BookModel(id));
    return list;
}

// Scripts the two calls an episode check makes: a POST for the reading position, which succeeds in
// every row, and a GET for the summary, which the caller chooses. With the first one fixed, the
// status a row ends in depends on its summary reply. The 72 percent and the date are what
// checkEpisode() later looks for in the result.
void scriptEpisode(OpenFixture &f, const FakeReply &summary)
{
    f.service.on(FakeHost::apis, "POST", kReadPath,
                 FakeReply::json(QJsonObject{{QStringLiteral("episode_uuid"), kOpenEpisodeUuid},
                                             {QStringLiteral("view_percent"), 72},
                                             {QStringLiteral("read_at"), QStringLiteral("2026-03-01 09:00:00")}}));
    f.service.on(FakeHost::apis, "GET", kSummaryPath, summary);
}

// Serves both as the good summary reply and as the episode saved in the database, so the stored
// and the served episode share one uuid. It has no reading position at its top level; that has to
// come from the read route.
QJsonObject episodeJson()
{
    return QJsonObject{{QStringLiteral("episode_uuid"), kOpenEpisodeUuid},
                       {QStringLiteral("book"), bookJson(kOpenBookId, kEpubCode)}};
}

} // namespace

// The macro specialises a Qt template, so it stands at global scope and ahead of the first
// addColumn() or QFETCH that uses the type.
Q_DECLARE_METATYPE(Codes)
Q_DECLARE_METATYPE(tindral::BookDownloadState)
Q_DECLARE_METATYPE(tindral::EpisodeOpenStatus)
Q_DECLARE_METATYPE(tindral::test::FakeReply)

class TestPermissionChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first code other than "00" decides; the crash report names the list's first book.
    void checkOrder_data()
    {
        // A std::nullopt stands for a book whose rights arrive without a download result. Empty
        // strings in the last two columns mean that no code or message is expected.
        QTest::addColumn<Codes>("codes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("all readable") << Codes{QStringLiteral("00"), QStringLiteral("00")} << true << QString()
                                      << QString();
        QTest::newRow("no download result") << Codes{std::nullopt, std::nullopt} << true << QString() << QString();
        // The books get the ids 300, 301 and 302. The missing result of 301 does not refuse, so
        // 302 decides with -41, while the crash report still has to name 300.
        QTest::newRow("00, none, -41") << Codes{QStringLiteral("00"), std::nullopt, QStringLiteral("-41")} << false
                                       << "-41"
                                       << "전자책을 제공하지 않는 책입니다";
        QTest::newRow("first refusal wins") << Codes{QStringLiteral("-44"), QStringLiteral("-41")} << false << "-44"
                                            << "19금 콘텐츠는 열람할 수 없습니다";
        // The code comes back unchanged and a message is still given, so a code without an entry
        // of its own refuses as well.
        QTest::newRow("code outside the map") << Codes{QStringLiteral("-77")} << false << "-77"
                                              << "이 책은 출판사의 요청으로 서비스가 종료 되었습니다";
    }
    void checkOrder()
    {
        QFETCH(Codes, codes);
        QFETCH(bool, readable);
        QFETCH(QString, code);
        QFETCH(QString, message);
        OpenFixture f;
        QStringList ids;
        QJsonArray rights;
        // Id 300 + i belongs to codes.at(i), and the scripted rights keep the order of the books.
        // That makes "first refusal" mean the same in the list and in the reply.
        for (qsizetype i = 0; i < codes.size(); ++i) {
            ids.append(QString::number(300 + i));
            rights.append(rightsJson(ids.last(), codes.at(i)));
        }
        f.scriptRights(rights);

        const BookOrderCheckResult result = awaitTask(f.flow->permissionChecker().checkOrder(books(ids)));

        QCOMPARE(result.isReadable, readable);
        // value_or() folds a missing value into an empty string, so a readable result passes with
        // either.
        QCOMPARE(result.resultCode.value_or(QString()), code);
        QCOMPARE(result.message.value_or(QString()), message);
        // A report is three strings: the first book's id, the prefixed message and the code. A
        // readable row expects an empty list, so even one report would fail it.
        const QList<QStringList> reports
            = readable ? QList<QStringList>() : QList<QStringList>{{ids.first(), kReportPrefix + message, code}};
        QCOMPARE(f.crashLog.reports, reports);
        // The whole list has to go out in one request: the books array of the last one must be as
        // long as the list. A missing array would count as 0 and fail, since each row has at least
        // one book.
        const QJsonObject sent
            = QJsonDocument::fromJson(
                  f.service.lastRequest(FakeHost::apis, QStringLiteral("/v3/library/bookread/")).body)
                  .object();
        QCOMPARE(sent.value("books").toArray().size(), ids.size());
    }

    // Offline the stored rights are not asked for: every book is readable.
    void checkOrderOffline()
    {
        OpenFixture f;
        f.goOffline();
        // Forgets what the fixture asked for up to here, so that the empty log below speaks for
        // checkOrder() alone.
        f.service.clearRequests();
        BookModel refused(kOpenBookId);
        // -44 refuses a book in the online rows, so a readable result here cannot come from
        // looking at the code.
        refused.downloadResult = DownloadResult{QStringLiteral("-44"), {}, {}, {}};

        const BookOrderCheckResult result = awaitTask(f.flow->permissionChecker().checkOrder({refused}));

        QVERIFY(result.isReadable);
        QVERIFY(f.service.requests().isEmpty());
    }

    // The service's page direction and rights replace the book's own where it sends them; books
    // it does not name, and values it leaves out, stay as they were.
    void refreshBookRights()
    {
        OpenFixture f;
        // Book 1 gets both a direction and a code, book 2 is named without either, and 9 is not in
        // the list. Book 3 is in the list but missing from the reply.
        QJsonObject first = rightsJson(QStringLiteral("1"), QStringLiteral("-41"));
        first.insert(QStringLiteral("page_direction"), QStringLiteral("rtl"));
        f.scriptRights({first, rightsJson(QStringLiteral("2"), std::nullopt), rightsJson(QStringLiteral("9"), "00")});
        QList<BookModel> list = books({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        // Book 2 starts with values of its own; otherwise a kept value could not be told from one
        // that was reset.
        list[1].pageDirection = QStringLiteral("ltr");
        list[1].downloadResult = DownloadResult{QStringLiteral("00"), {}, {}, {}};

        const QList<BookModel> refreshed = awaitTask(f.flow->permissionChecker().refreshBookRights(list));

        // The unknown 9 must not be added, and the books keep their places, which the index checks
        // below rely on.
        QCOMPARE(refreshed.size(), 3);
        QCOMPARE(refreshed[0].downloadResult->code, QStringLiteral("-41"));
        QCOMPARE(refreshed[0].pageDirection, QStringLiteral("rtl"));
        QCOMPARE(refreshed[1].pageDirection, QStringLiteral("ltr"));
        QCOMPARE(refreshed[1].downloadResult->code, QStringLiteral("00"));
        QVERIFY(!refreshed[2].downloadResult.has_value());
    }

    // A failed refresh is the caller's to handle.
    void failedRefreshThrows()
    {
        OpenFixture f;
        f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/"), FakeReply::empty(500));
        // The exception has to pass through checkOrder() too: a failed request is not turned into
        // a refusal or a readable result.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(f.flow->permissionChecker().checkOrder(books({"1"}))));
    }

    void checkEpisode_data()
    {
        QTest::addColumn<bool>("isDownloadOnly");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<FakeReply>("summary");
        QTest::addColumn<EpisodeOpenStatus>("status");
        // 0 means that the result must carry no errors at all.
        QTest::addColumn<qint64>("errorCode");

        const FakeReply ok = FakeReply::json(episodeJson());
        QTest::newRow("readable") << false << false << ok << EpisodeOpenStatus::ok << qint64(0);
        // This row and the next store the same episode and differ only in isDownloadOnly: a stored
        // episode ends a pure download early, but can still be opened.
        QTest::newRow("stored, download-only") << true << true << ok << EpisodeOpenStatus::alreadyDownload << qint64(0);
        QTest::newRow("stored, to open") << false << true << ok << EpisodeOpenStatus::ok << qint64(0);
        QTest::newRow("service refusal")
            << false << false
            << FakeReply::json(QJsonObject{{"errors", QJsonObject{{"code", 5132}, {"message", "구독 필요"}}}}, 403)
            << EpisodeOpenStatus::orderCheckFail << qint64(5132);
        // Neither this reply nor the next has an errors object, so both end as noSummary; only
        // such an object makes a refusal with a code.
        QTest::newRow("server error without errors")
            << false << false << FakeReply::empty(500) << EpisodeOpenStatus::noSummary << qint64(0);
        QTest::newRow("errors that are not an object")
            << false << false << FakeReply::json(QJsonObject{{"errors", "nope"}}, 400) << EpisodeOpenStatus::noSummary
            << qint64(0);
    }
    void checkEpisode()
    {
        QFETCH(bool, isDownloadOnly);
        QFETCH(bool, stored);
        QFETCH(FakeReply, summary);
        QFETCH(EpisodeOpenStatus, status);
        QFETCH(qint64, errorCode);
        OpenFixture f;
        scriptEpisode(f, summary);
        if (stored)
            f.database().saveEpisode(EpisodeModel::fromJson(episodeJson()));

        const EpisodeStatusModel result
            = awaitTask(f.flow->permissionChecker().checkEpisode(isDownloadOnly, kOpenEpisodeUuid));

        QCOMPARE(result.status, status);
        QCOMPARE(result.errors.has_value(), errorCode != 0);
        if (errorCode)
            QCOMPARE(result.errors->code, errorCode);
        // These values are only in the read route's reply, so they show that it was merged into
        // the summary's episode.
        if (status == EpisodeOpenStatus::ok) {
            QVERIFY(result.episode.has_value());
            QCOMPARE(result.episode->readPercent, 72);
            QCOMPARE(result.episode->readAt, QStringLiteral("2026-03-01 09:00:00"));
        }
        // An episode that is already downloaded is answered without the summary request; each
        // other status here needs at least one.
        QCOMPARE(f.requestsTo(FakeHost::apis, kSummaryPath) > 0, status != EpisodeOpenStatus::alreadyDownload);
    }

    // A busy queue answers before anything is asked; an unregistered computer before the summary.
    void checkEpisodeStopsEarly_data()
    {
        QTest::addColumn<BookDownloadState>("queued");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<EpisodeOpenStatus>("status");
        QTest::addColumn<bool>("askedDevices");
        QTest::newRow("waiting item") << BookDownloadState::waiting << true << EpisodeOpenStatus::downloading << false;
        QTest::newRow("downloading item")
            << BookDownloadState::downloading << true << EpisodeOpenStatus::downloading << false;
        // A finished item does not make the queue busy, so this row gets as far as the device list
        // and stops there.
        QTest::newRow("unregistered") << BookDownloadState::done << false << EpisodeOpenStatus::noSaveDevice << true;
    }
    void checkEpisodeStopsEarly()
    {
        QFETCH(BookDownloadState, queued);
        QFETCH(bool, registered);
        QFETCH(EpisodeOpenStatus, status);
        QFETCH(bool, askedDevices);
        FakeMember member;
        // The device list is answered properly but has no entries, so this computer cannot be
        // found in it.
        if (!registered)
            member.devices
                = QJsonObject{{QStringLiteral("DEVICE_COUNT"), 5}, {QStringLiteral("DEVICES"), QJsonArray{}}};
        OpenFixture f(member);
        // A good summary is scripted although it must not be fetched. A check that ran on would
        // then end as ok instead of failing for another reason.
        scriptEpisode(f, FakeReply::json(episodeJson()));
        f.queueBook(QStringLiteral("555"), queued);

        const EpisodeStatusModel result = awaitTask(f.flow->permissionChecker().checkEpisode(false, kOpenEpisodeUuid));

        QCOMPARE(result.status, status);
        QCOMPARE(f.requestsTo(FakeHost::api, QStringLiteral("/v1/device/list")) > 0, askedDevices);
        QCOMPARE(f.requestsTo(FakeHost::apis, kSummaryPath), 0);
    }
};

// The .moc include is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestPermissionChecker)
#include "tst_permission_checker.moc"
