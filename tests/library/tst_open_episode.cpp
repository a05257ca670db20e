// The episode part of the open-book flow: each status of the check and what the member sees,
// the crash reports of the service's refusals, and an episode from the service to its stored
// row and the viewer.

#include "library/open/open_book_flow.h"
#include "support/open_fakes.h"

#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

using Setup = std::function<void(OpenFixture &)>;
using Status = std::optional<EpisodeStatusModel>;

// The refusal rows append the service's message to this text to build the expected report.
// openEpisode() cuts it off again by its length to get the message the dialog must show, so the
// trailing space counts.
const QString kReportPrefix = QStringLiteral("[checkOrder] Code is not 00. This book is not readable : ");
// The doubled backslash puts a backslash and the letter n into the expected text, not a line
// break, unlike the single one in the notice texts further down.
const QString kBusyToast = QStringLiteral("overlay.toast 다운로드 중인 파일이 있습니다.\\n완료후에 다시 시도해주세요");
const QString kReadPath = QStringLiteral("/v3/library/bookread/episode/");
// The episode id is written out here, in the download path and in the viewer call, so all three
// have to agree with kOpenEpisodeUuid.
const QString kSummaryPath = QStringLiteral("/contents/content/summary/episode/ep-7/");

// One JSON serves as the summary reply and, through episodeModel(), as the episode that is handed
// in or stored, so both ways into the flow describe the same episode of kOpenBookId. It carries no
// read state.
QJsonObject episodeJson()
{
    return QJsonObject{{QStringLiteral("episode_uuid"), kOpenEpisodeUuid},
                       {QStringLiteral("title"), QStringLiteral("1화")},
                       {QStringLiteral("book"), bookJson(kOpenBookId, kEpubCode)}};
}

EpisodeModel episodeModel() { return EpisodeModel::fromJson(episodeJson()); }

// Scripts both requests that make up the episode's information. The read state is the same for
// every caller and only the summary varies, so a failing or refused summary is tested with a
// working read request beside it.
void scriptSummary(OpenFixture &f, const FakeReply &summary)
{
    f.service.on(FakeHost::apis, "POST", kReadPath,
                 FakeReply::json(QJsonObject{{QStringLiteral("episode_uuid"), kOpenEpisodeUuid},
                                             {QStringLiteral("view_percent"), 40},
                                             {QStringLiteral("expire_at"), QStringLiteral("2026-04-01 00:00:00")},
                                             {QStringLiteral("read_at"), QStringLiteral("2026-03-01 09:00:00")},
                                             {QStringLiteral("expire_d_day"), 30}}));
    f.service.on(FakeHost::apis, "GET", kSummaryPath, summary);
}

// Library, download information and a zipped episode.
void scriptPackage(OpenFixture &f)
{
    f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/books/"),
                 FakeReply::json(QJsonObject{{QStringLiteral("books"), QJsonArray{kOpenBookId}}}));
    const QString path = QStringLiteral("/packages/ep-7.zip");
    // The download address is the fake install host plus the path that is registered on that host
    // below, so following it leads to the scripted zip.
    f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/episode/down-pc/ep-7/"),
                 FakeReply::json(QJsonObject{{QStringLiteral("download_url"), f.install() + path},
                                             {QStringLiteral("signature"), QString()}}));
    // The directory and its archive are deleted when this function returns. The reply therefore
    // gets the bytes read from the file, not its path.
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("ep.zip"));
    writeZip(zip, {{QStringLiteral("OEBPS/a.xhtml"), "<html/>"}});
    QFile file(zip);
    // On failure QVERIFY leaves the function with a plain return, so helpers that use it must
    // return void.
    QVERIFY(file.open(QIODevice::ReadOnly));
    f.service.on(FakeHost::install, "GET", path, FakeReply::stream(file.readAll()));
}

void scriptReadable(OpenFixture &f)
{
    scriptSummary(f, FakeReply::json(episodeJson()));
    scriptPackage(f);
}

// Answers the summary with status 403 and the given object under "errors". An empty object still
// counts as a refusal, with the code reported as 0 and an empty message.
void scriptRefusal(OpenFixture &f, const QJsonObject &errors)
{
    scriptSummary(f, FakeReply::json(QJsonObject{{QStringLiteral("errors"), errors}}, 403));
}

// Puts the row in place before the flow runs and reads it back, so a later "already downloaded"
// result rests on a row known to exist.
void storeEpisode(OpenFixture &f)
{
    EpisodeModel episode = episodeModel();
    f.database().saveEpisode(episode);
    QVERIFY(f.database().getEpisode(kOpenEpisodeUuid).has_value());
}

// The device list is empty, so this client cannot be found in it and the flow has to ask for
// registration.
FakeMember unregisteredMember()
{
    FakeMember member;
    member.devices = QJsonObject{{QStringLiteral("DEVICE_COUNT"), 5}, {QStringLiteral("DEVICES"), QJsonArray{}}};
    return member;
}

} // namespace

// Test data columns can only hold types known to the meta-type system. The macro specialises a Qt
// template and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(tindral::test::FakeMember)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Status)

class TestOpenEpisode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row streams its values in the order of these columns: member, setup, given status,
    // download-only, expected result, dialogs, toast, reports. An empty Status() makes the flow
    // run its own check; a filled one takes the place of that check.
    void openEpisode_data()
    {
        QTest::addColumn<FakeMember>("member");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Status>("given");
        QTest::addColumn<bool>("isDownloadOnly");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("toast");
        QTest::addColumn<QList<QStringList>>("reports");

        const Setup none = [](OpenFixture &) {};
        const Setup readable = [](OpenFixture &f) { scriptReadable(f); };
        // The errors are captured by value because the setup runs later, in openEpisode(), when
        // the argument of this call is long gone.
        const auto refused
            = [](QJsonObject errors) { return Setup([errors](OpenFixture &f) { scriptRefusal(f, errors); }); };
        const QList<QStringList> noReports;

        QTest::newRow("ok downloads and opens")
            << FakeMember() << readable << Status() << false << true << QStringList() << false << noReports;
        // Only the library and the package are scripted, not the summary, because the handed-in
        // status already carries the episode.
        QTest::newRow("given ok downloads without a check")
            << FakeMember() << Setup([](OpenFixture &f) { scriptPackage(f); })
            << Status(EpisodeStatusModel::ok(episodeModel())) << false << true << QStringList() << false << noReports;
        // An ok status made with of() has no episode to download, so it ends in the same dialog as
        // a missing summary.
        QTest::newRow("given ok without episode")
            << FakeMember() << none << Status(EpisodeStatusModel::of(EpisodeOpenStatus::ok)) << false << false
            << QStringList{"episodeInfoFailed"} << false << noReports;
        // A plain 500 has no "errors" object, so it counts as missing information and files no
        // crash report, unlike the 403 refusals below.
        QTest::newRow("summary fails") << FakeMember()
                                       << Setup([](OpenFixture &f) { scriptSummary(f, FakeReply::empty(500)); })
                                       << Status() << false << false << QStringList{"episodeInfoFailed"} << false
                                       << noReports;
        QTest::newRow("given noSummary") << FakeMember() << none
                                         << Status(EpisodeStatusModel::of(EpisodeOpenStatus::noSummary)) << false
                                         << false << QStringList{"episodeInfoFailed"} << false << noReports;
        // The waiting book stops the flow before the summary is requested, so nothing is scripted
        // on the service. The member gets a toast and no dialog.
        QTest::newRow("waiting queue") << FakeMember() << Setup([](OpenFixture &f) {
            f.queueBook(QStringLiteral("555"), BookDownloadState::waiting);
        }) << Status() << false << false
                                       << QStringList() << true << noReports;
        // The service would allow this episode, which leaves the device as the only reason for the
        // refusal.
        QTest::newRow("unregistered device") << unregisteredMember() << readable << Status() << false << false
                                             << QStringList{"deviceRegister"} << false << noReports;
        QTest::newRow("given orderCheckFail without errors")
            << FakeMember() << none << Status(EpisodeStatusModel::of(EpisodeOpenStatus::orderCheckFail)) << false
            << false << QStringList{"permissionCheckFailed"} << false << noReports;
        // A report holds the episode id, the prefix with the service's message, and the code as
        // text. Codes 5044 and 5043 lead to the adult verification dialog, yet the refusal is
        // still reported.
        QTest::newRow("5044 is restricted") << FakeMember() << refused({{"code", 5044}, {"message", "x"}}) << Status()
                                            << false << false << QStringList{"adultVerification"} << false
                                            << QList<QStringList>{{kOpenEpisodeUuid, kReportPrefix + "x", "5044"}};
        QTest::newRow("5043 is restricted") << FakeMember() << refused({{"code", 5043}, {"message", "y"}}) << Status()
                                            << false << false << QStringList{"adultVerification"} << false
                                            << QList<QStringList>{{kOpenEpisodeUuid, kReportPrefix + "y", "5043"}};
        // A missing code becomes "0" and a missing message leaves the bare prefix. Neither matches
        // a restricted code, so the general download failure is shown.
        QTest::newRow("errors without code or message")
            << FakeMember() << refused({}) << Status() << false << false << QStringList{"episodeDownloadFailed"}
            << false << QList<QStringList>{{kOpenEpisodeUuid, kReportPrefix, "0"}};
        QTest::newRow("other service code")
            << FakeMember() << refused({{"code", 4010}, {"message", "기간 만료"}}) << Status() << false << false
            << QStringList{"episodeDownloadFailed"} << false
            << QList<QStringList>{{kOpenEpisodeUuid, kReportPrefix + "기간 만료", "4010"}};
        // The helper lambda is captured by copy because it is local to this function and the row
        // runs after it has returned. The service permits the episode, so the refusal comes from
        // the stored row alone.
        QTest::newRow("download-only of a stored episode") << FakeMember() << Setup([readable](OpenFixture &f) {
            readable(f);
            storeEpisode(f);
        }) << Status() << true << false << QStringList{"episodeAlreadyDownloaded"}
                                                           << false << noReports;
    }
    void openEpisode()
    {
        QFETCH(FakeMember, member);
        QFETCH(Setup, setup);
        QFETCH(Status, given);
        QFETCH(bool, isDownloadOnly);
        QFETCH(bool, expected);
        QFETCH(QStringList, shown);
        QFETCH(bool, toast);
        QFETCH(QList<QStringList>, reports);
        OpenFixture f(member);
        setup(f);
        // Counted after the setup, which may itself queue a book: in the waiting row this is 1,
        // and it must still be 1 after the refusal.
        const auto queued = qsizetype(f.queue().state().size());

        const bool result = awaitTask(f.flow->openEpisode(
            kOpenEpisodeUuid, {.isDownloadOnly = isDownloadOnly, .location = kOpenLocation, .statusModel = given}));

        QCOMPARE(result, expected);
        QCOMPARE(f.dialogs.shown, shown);
        QCOMPARE(f.calls.contains(kBusyToast), toast);
        QCOMPARE(f.crashLog.reports, reports);
        // Whatever the outcome, the loading overlay must be gone once the task has finished.
        QVERIFY(f.overlays.nothingShown());
        // A status handed in is used as it is: no overlay, no check.
        if (given) {
            QVERIFY(!f.calls.contains(QStringLiteral("overlay.loading")));
            QCOMPARE(f.requestsTo(FakeHost::apis, kSummaryPath), 0);
            QCOMPARE(f.requestsTo(FakeHost::api, QStringLiteral("/v1/device/list")), 0);
        }
        if (toast) {
            QCOMPARE(f.queue().state().size(), queued);
            QCOMPARE(f.requestsTo(FakeHost::apis, kSummaryPath), 0);
        }
        if (shown.contains(QStringLiteral("episodeDownloadFailed"))) {
            // The dialog shows the service's own message, which is the second report entry without
            // the prefix: "기간 만료" for code 4010, empty for the row without a message. Both rows
            // that show this dialog also expect a report, so first() has an element.
            const PromptNotice notice = f.dialogs.notices.first();
            QCOMPARE(notice.title, QStringLiteral("책 다운로드 실패"));
            QCOMPARE(notice.message, reports.first().at(1).mid(kReportPrefix.size()));
            QVERIFY(notice.barrierDismissible);
        }
        if (expected && !isDownloadOnly)
            QVERIFY(f.calls.contains(QStringLiteral("viewer.openEpisode ep-7 ") + kOpenLocation));
    }

    // The notices of the episode flow, word for word, and whether a tap outside closes them.
    void episodeNoticeTexts_data()
    {
        // Each status is handed in and refused without a request, so these rows need no service
        // script.
        QTest::addColumn<Status>("given");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("barrierDismissible");
        QTest::newRow("no summary") << Status(EpisodeStatusModel::of(EpisodeOpenStatus::noSummary)) << "이용 안내"
                                    << "에피소드 정보를 불러오는 중 문제가 발생했습니다.\n잠시 후 다시 시도해주세요."
                                    << false;
        // The adjacent literals join into one string, so there is no line break between the last
        // two pieces, nor a space after the full stop before "문제가".
        QTest::newRow("order check failed")
            << Status(EpisodeStatusModel::of(EpisodeOpenStatus::orderCheckFail)) << "권한 확인 안내"
            << "다운로드 권한을 확인하는데 \n잠시 문제가 생겼습니다.\n잠시 후 다시 시도해주세요.문제가 "
               "지속되면 고객센터로 문의 부탁드립니다."
            << false;
        QTest::newRow("already downloaded")
            << Status(EpisodeStatusModel::of(EpisodeOpenStatus::alreadyDownload)) << "다운로드 안내"
            << "이미 다운로드 완료된 도서입니다." << false;
    }
    void episodeNoticeTexts()
    {
        QFETCH(Status, given);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, barrierDismissible);
        OpenFixture f;

        QVERIFY(!awaitTask(f.flow->openEpisode(kOpenEpisodeUuid, {.statusModel = given})));

        // Checked before first() is called, which needs a non-empty list. It also proves that the
        // notice appears once.
        QCOMPARE(f.presenter.textModals.size(), 1);
        const design::TextModalSpec shown = f.presenter.textModals.first();
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.subtitle, message);
        QCOMPARE(shown.barrierDismissible, barrierDismissible);
        // The button title is optional; a missing one becomes an empty string and fails the
        // comparison.
        QCOMPARE(shown.confirmButtonTitle.value_or(QString()), QStringLiteral("확인"));
    }

    // The viewer hands in an `ok` it got earlier; a download started since then is not
    // cancelled for it: the episode is refused as busy and the running download stays.
    void givenOkLeavesALaterDownloadAlone()
    {
        OpenFixture f;
        // With the package available, the running download is the only thing that can stop this
        // episode.
        scriptPackage(f);
        f.queueBook(QStringLiteral("555"), BookDownloadState::downloading);

        QVERIFY(!awaitTask(f.flow->openEpisode(
            kOpenEpisodeUuid, {.isDownloadOnly = true, .statusModel = EpisodeStatusModel::ok(episodeModel())})));

        QCOMPARE(f.queue().state().size(), 1);
        QCOMPARE((*f.queue().state().begin())->bookId, QStringLiteral("555"));
        QCOMPARE((*f.queue().state().begin())->state, BookDownloadState::downloading);
        QVERIFY(f.calls.contains(kBusyToast));
        // The refusal comes before the download information is requested, so the service sees no
        // trace of the episode.
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/v3/viewer/episode/down-pc/ep-7/")), 0);
    }

    // A paused book in the queue is emptied out before the episode is queued.
    void finishedQueueEmptiedBeforeTheEpisode()
    {
        OpenFixture f;
        scriptReadable(f);
        // Unlike a waiting or downloading book, a paused one does not make the flow busy, so the
        // open succeeds.
        f.queueBook(QStringLiteral("555"), BookDownloadState::pause);

        QVERIFY(awaitTask(f.flow->openEpisode(kOpenEpisodeUuid, {.isDownloadOnly = true})));

        // This holds whether or not the episode's own item is still in the queue; only the paused
        // book must be gone.
        for (const auto &item : f.queue().state())
            QVERIFY(item->bookId != QStringLiteral("555"));
    }

    // From the service to the stored row, the read state copied in, and the viewer opened for
    // this flow at the location.
    void openEpisodeEndToEnd()
    {
        OpenFixture f;
        scriptReadable(f);

        QVERIFY(awaitTask(f.flow->openEpisode(kOpenEpisodeUuid, {.location = kOpenLocation})));

        const std::optional<EpisodeModel> row = f.database().getEpisode(kOpenEpisodeUuid);
        QVERIFY(row.has_value());
        QCOMPARE(row->bookId, kOpenBookId);
        // The summary has no read state, so 40, 30 and the expiry date show that the reply to the
        // read request was merged into the row before it was stored.
        QCOMPARE(row->readPercent, 40);
        QCOMPARE(row->expireDDay, 30);
        QCOMPARE(row->expireAt, QStringLiteral("2026-04-01 00:00:00"));
        QCOMPARE(f.viewer.hosts.size(), 1);
        // The viewer keeps a weak reference to its host, so it is locked first. The cast gives
        // both sides the same pointer type for the comparison.
        QCOMPARE(f.viewer.hosts.first().lock(), std::static_pointer_cast<OpenBookHost>(f.flow));
        QVERIFY(f.calls.contains(QStringLiteral("viewer.openEpisode ep-7 ") + kOpenLocation));
        // The body is compared byte for byte, so it must be compact JSON with the episode id as
        // its single field.
        QCOMPARE(f.service.lastRequest(FakeHost::apis, kReadPath).body,
                 QJsonDocument(QJsonObject{{"episode_uuid", kOpenEpisodeUuid}}).toJson(QJsonDocument::Compact));
    }

    // A download failure without a state code is an unknown failure: queue emptied, nothing shown
    // off the developer network.
    void failedEpisodeDownloadIsQuiet()
    {
        OpenFixture f;
        scriptSummary(f, FakeReply::json(episodeJson()));
        scriptPackage(f);
        // Registered after scriptPackage() for the same path, so that this failure takes the place
        // of the working download information.
        f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/episode/down-pc/ep-7/"), FakeReply::empty(500));

        QVERIFY(!awaitTask(f.flow->openEpisode(kOpenEpisodeUuid)));

        // The queue may be emptied after the task has already returned false, so the test waits
        // for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(f.queue().state().empty(), 10000);
        QVERIFY(f.dialogs.shown.isEmpty());
        // A failed download must leave no row, since a stored episode would be refused as already
        // downloaded on the next download-only attempt.
        QVERIFY(!f.database().getEpisode(kOpenEpisodeUuid).has_value());
    }
};

QTEST_MAIN(TestOpenEpisode)
#include "tst_open_episode.moc"
