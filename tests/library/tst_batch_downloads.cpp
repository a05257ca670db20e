// Several books or episodes downloaded in one go: the checks in their order, the dialog of each
// outcome with its exact text, the queued run, the completion toast, and the answer the page gets.

#include "design/modal/dialog_presenter.h"
#include "library/library_registration.h"
#include "library/open/dialog_prompt_dialogs.h"
#include "library/open/open_book_notices.h"

#include "batch_fakes.h"

#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

using Requests = QList<std::shared_ptr<DownloadBookModel>>;
using Setup = std::function<Requests(BatchFixture &)>;
using Answers = QList<design::ModalResult>;

// Lays the given keys over the premium data a FakeMember starts with: a key already there is
// replaced, the others keep their values.
FakeMember memberWith(const QJsonObject &premium)
{
    FakeMember member;
    for (auto it = premium.begin(); it != premium.end(); ++it)
        member.premium.insert(it.key(), it.value());
    return member;
}

// Reports a device count but an empty list, so no entry can match the device in use. The "device"
// row expects this member to be asked to register before anything else happens.
FakeMember unregisteredMember()
{
    FakeMember member;
    member.devices = QJsonObject{{QStringLiteral("DEVICE_COUNT"), 5}, {QStringLiteral("DEVICES"), QJsonArray{}}};
    return member;
}

// What a test can see of a flow still running. The result stays empty until the flow returns,
// which tells "no answer yet" from an answer of false.
struct Watched
{
    bool finished = false;
    std::optional<bool> result;
};

// Lets a test look at the flow midway instead of blocking on it. Both parameters are taken by
// value because a coroutine keeps its own copies across a suspension, where a reference could
// dangle. The shared pointer keeps the record alive even if the test returns early.
QCoro::Task<void> watch(QCoro::Task<bool> task, std::shared_ptr<Watched> watched)
{
    watched->result = co_await std::move(task);
    // Set after the result, so a test that sees finished can read the result. If the task throws,
    // neither is set and the waiting test runs into its timeout.
    watched->finished = true;
}

// One ordinary book and one with the code -44. The rows using it expect no download at all, so the
// single coded book holds up the whole request, the ordinary one included.
Requests adultBook(BatchFixture &f)
{
    QStringList ids = f.addBooks(1);
    f.batch.add({.id = QStringLiteral("600"), .code = QStringLiteral("-44")});
    ids.append(QStringLiteral("600"));
    return bookRequests(ids);
}

} // namespace

// Test columns carry their values as QVariant, which needs these types known to the meta-type
// system. The macro specializes a Qt template and so has to stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(tindral::test::FakeMember)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Answers)
Q_DECLARE_METATYPE(tindral::BookDownloadState)
Q_DECLARE_METATYPE(tindral::PromptNotice)

class TestBatchDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a member and a setup with scripted dialog answers, then states what the page
    // hears, which dialogs and toasts appear, and how many download requests go out. A row that
    // ends in a refusal expects 0 requests, which shows the check came before the first download.
    void downloadBooks_data()
    {
        QTest::addColumn<FakeMember>("member");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("downloads");

        // The setups are functions because no fixture exists while the rows are built;
        // downloadBooks runs the chosen one later against the row's own fixture.
        const Setup two = [](BatchFixture &f) { return bookRequests(f.addBooks(2)); };
        // One more than the 30 a batch may hold: confirmed, the run fetches 30 and leaves one out.
        const Setup overLimit = [](BatchFixture &f) { return bookRequests(f.addBooks(31)); };
        const Setup partlyStored = [](BatchFixture &f) {
            const QStringList ids = f.addBooks(2);
            // Stores the first of the two books, so a confirmed run has 2 - 1 = 1 left to fetch.
            f.store(ids.first());
            return bookRequests(ids);
        };
        const Setup partlyRefused = [](BatchFixture &f) {
            f.batch.add({.id = QStringLiteral("500"), .code = QStringLiteral("-41")});
            // The refused book stands first, so the run has to drop it and still go on to the
            // ordinary one behind it.
            return bookRequests(QStringList{QStringLiteral("500")} << f.addBooks(1));
        };
        // No scripted answer. In the rows that ask a question this stands for closing the dialog
        // without choosing, and the expected outcome equals that of a cancel.
        const Answers none;

        QTest::newRow("device") << unregisteredMember() << two << none << false << QStringList{"deviceRegister"}
                                << QStringList() << 0;
        QTest::newRow("grade 4") << memberWith({{QStringLiteral("premium_grade"), 4}}) << two << none << false
                                 << QStringList{"oneBookPlan"} << QStringList() << 0;
        // This row and the next two use the same books and differ only in the member, which
        // decides the dialog: a minor and a business member are turned away, anyone else is asked
        // to verify their age.
        QTest::newRow("adult, minor") << memberWith({{QStringLiteral("mem_minor"), QStringLiteral("Y")}})
                                      << Setup(adultBook) << none << false << QStringList{"minorSeriesRestriction"}
                                      << QStringList() << 0;
        QTest::newRow("adult, business member")
            << memberWith({{QStringLiteral("is_b2b"), true}}) << Setup(adultBook) << none << false
            << QStringList{"businessRestriction"} << QStringList() << 0;
        QTest::newRow("adult, verification") << FakeMember() << Setup(adultBook) << none << false
                                             << QStringList{"adultVerification"} << QStringList() << 0;
        // The only book is already stored, so there is nothing to offer: one notice and false,
        // unlike the partly stored rows, where a confirm continues with the rest.
        QTest::newRow("nothing left") << FakeMember() << Setup([](BatchFixture &f) {
            const QStringList ids = f.addBooks(1);
            f.store(ids.first());
            return bookRequests(ids);
        }) << none << false << QStringList{"nothingToDownload"}
                                      << QStringList() << 0;
        // The toast counts what was downloaded, 30, and not the 31 asked for.
        QTest::newRow("over limit, confirmed")
            << FakeMember() << overLimit << Answers{design::ModalResult::confirmed} << true << QStringList{"overLimit"}
            << QStringList{downloadedToast(30)} << 30;
        QTest::newRow("over limit, cancelled") << FakeMember() << overLimit << Answers{design::ModalResult::cancelled}
                                               << false << QStringList{"overLimit"} << QStringList() << 0;
        QTest::newRow("over limit, dismissed")
            << FakeMember() << overLimit << none << false << QStringList{"overLimit"} << QStringList() << 0;
        QTest::newRow("partly stored, confirmed")
            << FakeMember() << partlyStored << Answers{design::ModalResult::confirmed} << true
            << QStringList{"partlyDownloaded"} << QStringList{downloadedToast(1)} << 1;
        QTest::newRow("partly stored, cancelled")
            << FakeMember() << partlyStored << Answers{design::ModalResult::cancelled} << false
            << QStringList{"partlyDownloaded"} << QStringList() << 0;
        QTest::newRow("partly refused, confirmed")
            << FakeMember() << partlyRefused << Answers{design::ModalResult::confirmed} << true
            << QStringList{"partlyRefused"} << QStringList{downloadedToast(1)} << 1;
        QTest::newRow("partly refused, dismissed")
            << FakeMember() << partlyRefused << none << false << QStringList{"partlyRefused"} << QStringList() << 0;
        // The plain case: no dialog, one toast for all three books, and true for the page.
        QTest::newRow("three books") << FakeMember()
                                     << Setup([](BatchFixture &f) { return bookRequests(f.addBooks(3)); }) << none
                                     << true << QStringList() << QStringList{downloadedToast(3)} << 3;
        // The second of three books is refused by the service. The 2 requests are 501 and the
        // refused 502; the third book is not asked for any more. The page hears false and no toast
        // appears, although the first book went through.
        QTest::newRow("failed download") << FakeMember() << Setup([](BatchFixture &f) {
            f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/download/502/"),
                         FakeReply::json(QJsonObject{{QStringLiteral("RESP_CD"), QStringLiteral("4055")},
                                                     {QStringLiteral("RESP_MSG"), QStringLiteral("limit")}},
                                         400));
            return bookRequests(f.addBooks(3));
        }) << none << false << QStringList{"downloadLimit"}
                                         << QStringList() << 2;
        // Here the rights check itself fails rather than a book. The run ends with false and shows
        // neither dialog nor toast.
        QTest::newRow("check fails") << FakeMember() << Setup([](BatchFixture &f) {
            f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/"), FakeReply::empty(400));
            return bookRequests(f.addBooks(2));
        }) << none << false << QStringList()
                                     << QStringList() << 0;
    }
    void downloadBooks()
    {
        QFETCH(FakeMember, member);
        QFETCH(Setup, setup);
        QFETCH(Answers, answers);
        QFETCH(bool, expected);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, toasts);
        QFETCH(int, downloads);
        BatchFixture f(member);
        // Runs before the requests are cleared, as a setup may add books, store some of them and
        // replace the service's answers.
        const Requests requests = setup(f);
        f.presenter.textAnswers.assign(answers.begin(), answers.end());
        // Starts as true so that the false checked at the end of a successful run has to come from
        // the flow.
        f.body().setValue(true);
        // Forgets whatever the setup caused, so the count below covers the run alone.
        f.service.clearRequests();

        QCOMPARE(awaitTask(f.flow->downloadBooks(requests)), expected);

        // A failed run's notice comes from handleOpenError, which the flow does not wait for.
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.shown, shown, 10000);
        QCOMPARE(f.toasts(), toasts);
        // Counts requests sent, not books received, so a refused download counts as well.
        qsizetype fetched = 0;
        for (const RecordedRequest &request : f.service.requests())
            fetched += request.path.startsWith(QStringLiteral("/v3/viewer/download/")) ? 1 : 0;
        QCOMPARE(fetched, downloads);
        // Checked for every outcome: an early return must take its overlay down too.
        QVERIFY(f.overlays.nothingShown());
        // Whatever happened, nothing is left in the queue to refuse the next flow.
        QVERIFY(f.queue().state().empty());
        // Checked for successful runs only; for the others the row makes no claim about the value.
        if (expected)
            QVERIFY(!f.body().value());
    }

    // Any item in the queue, whatever its state, refuses the batch with the downloading notice
    // for one second.
    void heldQueueShowsTheDownloadingNotice_data()
    {
        // One finished, one paused and one waiting item: even an item that needs no more work
        // blocks the batch.
        QTest::addColumn<BookDownloadState>("held");
        QTest::newRow("done") << BookDownloadState::done;
        QTest::newRow("paused") << BookDownloadState::pause;
        QTest::newRow("waiting") << BookDownloadState::waiting;
    }
    void heldQueueShowsTheDownloadingNotice()
    {
        QFETCH(BookDownloadState, held);
        BatchFixture f;
        f.queueBook(QStringLiteral("555"), held);
        // Clears what queueing the item may have recorded, so the check for no requests below
        // speaks of the batch alone.
        f.service.clearRequests();
        auto watched = std::make_shared<Watched>();

        // The coroutine runs at once up to its first real wait, so the notice is already up when
        // the next line looks. The task is kept in a variable for the rest of the test.
        QCoro::Task<void> running = watch(f.flow->downloadBooks(bookRequests(f.addBooks(1))), watched);

        QCOMPARE(f.calls.last(), QStringLiteral("overlay.downloading"));
        // The test moves the clock itself, so the one second is checked to the millisecond: still
        // open after 999, over after 1000.
        f.clock.advance(std::chrono::milliseconds(999));
        QVERIFY(!watched->finished);
        f.clock.advance(std::chrono::milliseconds(1));
        // The clock has reached the limit, but the coroutine may need a few turns of the event
        // loop to finish.
        QTRY_VERIFY_WITH_TIMEOUT(watched->finished, 10000);
        QCOMPARE(watched->result, false);
        QCOMPARE(f.calls.last(), QStringLiteral("overlay.hide"));
        // The queue is looked at before the service is asked anything, so a blocked batch costs no
        // request.
        QVERIFY(f.service.requests().isEmpty());
        // Just the item put there by the test: the batch neither added its own book nor removed
        // the one held.
        QCOMPARE(f.queue().state().size(), std::size_t(1));
    }

    // Each row has one item that cannot finish beside one that can: the run takes it once and
    // ends; nothing stays waiting, no notice shows, the page hears false, and the toast counts
    // only what finished.
    void itemThatCannotFinishEndsTheRun_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("route");
        // How often the route may be asked during the whole run. This is what shows that an item
        // which cannot finish is not taken up again and again.
        QTest::addColumn<int>("asked");
        QTest::addColumn<QStringList>("toasts");

        // An episode asked for alone keeps the summary of its rights check, so the queue asks
        // only for the summaries of a book's listed episodes: this one is refused there, once.
        QTest::newRow("summary 404") << Setup([](BatchFixture &f) {
            f.batch.add({.id = QStringLiteral("700"), .episodes = 1});
            f.service.on(FakeHost::apis, "GET", QStringLiteral("/contents/content/summary/episode/700-e1/"),
                         FakeReply::empty(404));
            // The ordinary book goes first and finishes, which is why this row still expects a
            // toast for one item.
            Requests requests = bookRequests(f.addBooks(1));
            // Gives the book's id and no episode, so the episode is found through the book's list.
            // Passing its uuid here would take the other path, where the rights check already
            // brings the summary.
            requests.append(std::make_shared<DownloadBookModel>(
                DownloadBookModel::request(QStringLiteral("700"), std::nullopt, true)));
            return requests;
        }) << QStringLiteral("/contents/content/summary/episode/700-e1/")
                                     << 1 << QStringList{downloadedToast(1)};
        // Not a skip: the failure reaches handleOpenError, whose unknown code shows nothing.
        QTest::newRow("transfer 500 with retries") << Setup([](BatchFixture &f) {
            // The package route answers 500 each time. The expected 4 requests are the first try
            // and three more, after which the run gives up.
            f.service.on(FakeHost::install, "GET", QStringLiteral("/packages/502.pdf"), FakeReply::empty(500));
            return bookRequests(f.addBooks(2));
        }) << QStringLiteral("/packages/502.pdf") << 4
                                                   << QStringList();
        QTest::newRow("offline") << Setup([](BatchFixture &f) {
            // Cuts the connection at the moment the loading overlay appears, so the run has
            // already begun when it goes offline. The expected count of 0 shows that the library
            // route is not asked after that.
            f.overlays.onCall = [&f](const QString &name) {
                if (name == QLatin1String("overlay.loading"))
                    f.monitor.change({platform::ConnectionKind::none});
            };
            return bookRequests(f.addBooks(2));
        }) << QStringLiteral("/v3/library/books/")
                                 << 0 << QStringList();
    }
    void itemThatCannotFinishEndsTheRun()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, route);
        QFETCH(int, asked);
        QFETCH(QStringList, toasts);
        BatchFixture f;
        const Requests requests = setup(f);
        f.stopRunAfter(10);
        auto watched = std::make_shared<Watched>();

        QCoro::Task<void> running = watch(f.flow->downloadBooks(requests), watched);
        // The time limit turns a run that does not end into a failed check instead of a hanging
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(watched->finished, 10000);

        QCOMPARE(watched->result, false);
        // The package files come from another host than the service's own routes, and the requests
        // are counted per host.
        const FakeHost host = route.startsWith(QStringLiteral("/packages")) ? FakeHost::install : FakeHost::apis;
        QCOMPARE(f.requestsTo(host, route), asked);
        QVERIFY(!isBusy(f.queue().downloadState()));
        QVERIFY(f.dialogs.shown.isEmpty());
        // Waits because a toast may follow the result. For a row that expects none the comparison
        // holds at the first look.
        QTRY_COMPARE_WITH_TIMEOUT(f.toasts(), toasts, 10000);
        QVERIFY(f.overlays.nothingShown());
    }

    // Without a member number the run shows its own toast and nothing else, and leaves nothing
    // behind to refuse the next book.
    void noMemberNumberLeavesNothingBehind()
    {
        BatchFixture f;
        // An empty string stands for a member who is not logged in.
        f.prefs->setMemberSeq(QString());
        const Requests requests = bookRequests(f.addBooks(2));

        QVERIFY(!awaitTask(f.flow->downloadBooks(requests)));

        QCOMPARE(f.toasts(), QStringList{kNoLoginToast});
        QVERIFY(f.dialogs.shown.isEmpty());
        QVERIFY(f.queue().state().empty());
        // The first book of the batch was not asked for: the run stops before its first download.
        QCOMPARE(f.downloadsOf(QStringLiteral("501")), 0);

        // Second half of the test: a single book opened through the same fixture. It can succeed
        // only if the stopped batch left no item behind, since an item in the queue refuses the
        // next flow.
        f.scriptReadableBook();
        QVERIFY(awaitTask(f.flow->openBookBySeq(kOpenBookId, {.isDownloadOnly = true, .location = {}})));
        // Still the one toast from the batch; downloading the single book adds none.
        QCOMPARE(f.toasts(), QStringList{kNoLoginToast});
    }

    void downloadAllEpisodes_data()
    {
        // How many of the book's three episodes are stored beforehand, counted from the first.
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("none stored") << 0 << true << QStringList() << QStringList{downloadedToast(3)};
        QTest::newRow("all stored") << 3 << false << QStringList{"nothingToDownload"} << QStringList();
    }
    void downloadAllEpisodes()
    {
        QFETCH(int, stored);
        QFETCH(bool, expected);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, toasts);
        BatchFixture f;
        f.batch.add({.id = QStringLiteral("700"), .episodes = 3});
        // Episode numbers start at 1, so a stored count of 0 skips the loop.
        for (int number = 1; number <= stored; ++number)
            f.storeEpisode(QStringLiteral("700"), FakeBatchBook::episodeUuid(QStringLiteral("700"), number));

        QCOMPARE(awaitTask(f.flow->downloadAllEpisodes(QStringLiteral("700"))), expected);

        QCOMPARE(f.dialogs.shown, shown);
        QCOMPARE(f.toasts(), toasts);
        // Holds for both rows: the episodes are in the database whether this run stored them or
        // they were there before.
        for (int number = 1; number <= 3; ++number)
            QVERIFY(f.database().getEpisode(FakeBatchBook::episodeUuid(QStringLiteral("700"), number)).has_value());
        // One such call for each episode the run had to fetch: 3 - 0 = 3 when none is stored and 3
        // - 3 = 0 when all are.
        QCOMPARE(f.calls.count(kEpisodeListCall), 3 - stored);
    }

    // An episode asked for alone is summarized by its rights check, and that summary is what
    // the queue stores: the service is asked for it once.
    void episodeAskedForAloneIsSummarizedOnce()
    {
        BatchFixture f;
        f.batch.add({.id = QStringLiteral("700"), .episodes = 1});
        const QString uuid = FakeBatchBook::episodeUuid(QStringLiteral("700"), 1);
        // Names the episode by its uuid, unlike the "summary 404" row, which names only the book
        // and has its episodes looked up.
        const Requests requests{
            std::make_shared<DownloadBookModel>(DownloadBookModel::request(QStringLiteral("700"), uuid))};

        QVERIFY(awaitTask(f.flow->downloadBooks(requests)));

        // One request covers both the rights check and the queue; a second would mean the queue
        // had not used the summary it was handed.
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/contents/content/summary/episode/%1/").arg(uuid)), 1);
        const std::optional<EpisodeModel> stored = f.database().getEpisode(uuid);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->title, uuid); // the summary's title
        QCOMPARE(f.toasts(), QStringList{downloadedToast(1)});
    }

    // The batch's notices, word for word.
    void notices_data()
    {
        QTest::addColumn<PromptNotice>("notice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("twoButtons");
        // Whether a tap outside the dialog closes it.
        QTest::addColumn<bool>("barrier");
        const QString download = QStringLiteral("다운로드 안내");
        // Texts are compared to the letter, spaces and line breaks included. The bare literals
        // become QString through UTF-8 when added to a row, so the file has to stay in that
        // encoding.
        QTest::newRow("one-book plan")
            << openBookNotice(OpenBookNotice::oneBookPlan) << "도서 이용 제한"
            << "이용 중인 구독권은 열람 가능한 도서 수의 제한이 있으므로 한 권씩 다운로드해 주세요" << false << true;
        QTest::newRow("nothing to download") << openBookNotice(OpenBookNotice::nothingToDownload) << download
                                             << "모든 회차가 이미 다운로드 되었습니다." << false << false;
        // The title ends with a full stop here and without one in the one-book plan row. The two
        // are separate texts and should not be merged.
        QTest::newRow("adult series, under 19")
            << openBookNotice(OpenBookNotice::minorSeriesRestriction) << "도서 이용 제한."
            << "회원님은 만 19세 미만 계정으로,\n해당 시리즈의 성인 도서 열람이\n불가능합니다." << false << false;
        // Built by a function of its own instead of an OpenBookNotice value. The 30 in the text is
        // the same limit the download rows count with.
        QTest::newRow("over limit")
            << overLimitNotice() << download
            << "최대 30개까지 한 번에 다운로드 가능합니다.\n초과 수량을 제외하고 다운로드 합니다." << true << true;
        // The line break at the end belongs to the message; trimming it would fail the row.
        QTest::newRow("partly stored") << openBookNotice(OpenBookNotice::partlyDownloaded) << download
                                       << "이미 다운로드된 회차를 제외하고\n나머지 회차를 이어서 다운로드합니다.\n"
                                       << true << false;
        // There is a space before the line break, and it is compared as well.
        QTest::newRow("partly refused")
            << openBookNotice(OpenBookNotice::partlyRefused) << download
            << "일부 회차는 다운로드할 수 없습니다. \n이외 회차의 다운로드를 진행하시겠어요?" << true << false;
        QTest::newRow("series, business member")
            << openBookNotice(OpenBookNotice::seriesBusinessRestriction) << "콘텐츠 이용 제한"
            << "기업 및 소속 단체의 요청으로 열람이 제한된 콘텐츠입니다." << false << false;
        QTest::newRow("series, under 19") << openBookNotice(OpenBookNotice::seriesAdultOnly) << "이용 안내"
                                          << "이 도서는 성인만 이용가능한 콘텐츠입니다." << false << false;
        QTest::newRow("series all stored") << openBookNotice(OpenBookNotice::alreadyDownloaded) << download
                                           << "이미 다운로드 완료된 도서입니다." << false << false;
    }
    void notices()
    {
        QFETCH(PromptNotice, notice);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, twoButtons);
        QFETCH(bool, barrier);
        QCOMPARE(notice.title, title);
        QCOMPARE(notice.message, message);
        QCOMPARE(notice.barrierDismissible, barrier);
        QCOMPARE(notice.confirmButtonTitle, QStringLiteral("확인"));
        // The cancel label is checked only where the dialog has a second button; one-button
        // notices are held to their type alone.
        if (twoButtons) {
            QCOMPARE(notice.type, PromptModalType::primaryTwoButton);
            QCOMPARE(notice.cancelButtonTitle, QStringLiteral("취소"));
        } else {
            QCOMPARE(notice.type, PromptModalType::primaryOneButton);
        }
    }

    // The series' verification keeps the verification dialog's texts and buttons, without closing on a tap outside.
    void seriesVerificationNotice()
    {
        const PromptNotice notice = openBookNotice(OpenBookNotice::seriesAdultVerification);
        PromptNotice expected = openBookNotice(OpenBookNotice::adultVerification);
        // The name is the one field allowed to differ freely, so it is copied over before the
        // comparison. Everything else in the expected notice comes from the ordinary verification
        // dialog, and a change to that dialog's text has to reach this one too.
        expected.name = notice.name;
        expected.barrierDismissible = false;
        QCOMPARE(notice, expected);
    }

    // As the running client reaches it: the library's registration and its dialogs on the modal
    // host, the member told that the items past the limit are left out.
    void overLimitReachesTheModalHost()
    {
        // The test does the library's registration itself and puts DialogPromptDialogs in the
        // container, so the dialog passes through to the presenter. It is therefore read from
        // f.presenter and not from the names in f.dialogs.
        BatchFixture f({}, false);
        registerLibrary(f.container);
        f.container.put<PromptDialogs>(std::make_unique<DialogPromptDialogs>(f.container));
        f.container.registerRef<design::DialogPresenter>(f.presenter);
        // 33 books are three past the limit. The presenter has no scripted answer, so the dialog
        // counts as dismissed and the flow returns false.
        const Requests requests = bookRequests(f.addBooks(33));

        QVERIFY(!awaitTask(f.flow->downloadBooks(requests)));

        // Exactly one modal: the question about the limit is not followed by another after the
        // dismissal.
        QCOMPARE(f.presenter.textModals.size(), 1);
        const design::TextModalSpec shown = f.presenter.textModals.first();
        QCOMPARE(shown.title, QStringLiteral("다운로드 안내"));
        // The notice's message arrives as the modal's subtitle, with its line break intact.
        QCOMPARE(shown.subtitle,
                 QStringLiteral("최대 30개까지 한 번에 다운로드 가능합니다.\n초과 수량을 제외하고 다운로드 합니다."));
        // The notice's own two-button type has to be translated into the modal host's type of the
        // same name.
        QCOMPARE(shown.type, design::ModalType::primaryTwoButton);
        // A dismissed question leaves nothing queued, so the next flow is not refused.
        QVERIFY(f.queue().state().empty());
    }
};

QTEST_MAIN(TestBatchDownloads)
#include "tst_batch_downloads.moc"
