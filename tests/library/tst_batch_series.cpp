// Every volume of a series not yet on this computer, queued in one go: the busy check that lets
// finished batches go, the adult decision before anything is queued, the filter against the
// stored books, the order check and its refusals.

#include "batch_fakes.h"

#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

using Setup = std::function<void(BatchFixture &)>;
using Answers = QList<design::ModalResult>;

// Some rows below spell the same id out in their request paths, /v3/library/books/series/900/, so
// the two have to change together.
const QString kSeries = QStringLiteral("900");

// Starts from the default member and puts the given keys over it, so a row names just what differs
// and the other premium keys keep the fake's values.
FakeMember memberWith(const QJsonObject &premium)
{
    FakeMember member;
    for (auto it = premium.begin(); it != premium.end(); ++it)
        member.premium.insert(it.key(), it.value());
    return member;
}

// Three volumes 901…903; `adult` marks the second one adult.
void threeVolumes(BatchFixture &f, bool adult = false)
{
    f.addSeries(kSeries, 3, 901);
    if (adult)
        f.batch.add({.id = QStringLiteral("902"), .isAdult = true});
}

// Shared by a test and the coroutine below: the test polls the flag while the download is still
// suspended, and the shared_ptr keeps it alive for whichever of the two ends last.
struct Done
{
    bool finished = false;
};

// Takes both arguments by value, so they live in the coroutine frame across the suspension. If the
// awaited task throws, the flag stays false and the test's wait runs into its time-out.
QCoro::Task<void> finish(QCoro::Task<void> task, std::shared_ptr<Done> done)
{
    co_await std::move(task);
    done->finished = true;
}

} // namespace

// QTest can carry a type in a data column once it has a metatype, and the macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(tindral::test::FakeMember)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Answers)

class TestBatchSeries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a member, a scripted service and the dialog answers with three results: the
    // dialogs shown, the volumes fetched, in order, and the pages opened in the browser. An empty
    // download list also means that no toast may appear.
    void downloadSeries_data()
    {
        QTest::addColumn<FakeMember>("member");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("downloaded");
        QTest::addColumn<QStringList>("browser");

        const FakeMember notVerified = memberWith({{QStringLiteral("adult_valid"), QStringLiteral("N")}});
        const Setup plain = [](BatchFixture &f) { threeVolumes(f); };
        const Setup adult = [](BatchFixture &f) { threeVolumes(f, true); };
        const Setup partlyStored = [](BatchFixture &f) {
            threeVolumes(f);
            f.store(QStringLiteral("901"));
        };
        // Gives only the last volume, 903, an order code, yet its rows expect no download at all:
        // one refusal stops 901 and 902 too. The code is captured by value because the Setup runs
        // long after this call has returned.
        const auto refusedWith = [](const QString &code) {
            return Setup([code](BatchFixture &f) {
                threeVolumes(f);
                f.batch.add({.id = QStringLiteral("903"), .code = code});
            });
        };
        const QStringList all{"901", "902", "903"};
        const QString certification = QStringLiteral("/v3/certification?type=adult&code=01");
        const Answers none;

        QTest::newRow("three volumes") << FakeMember() << plain << none << QStringList() << all << QStringList();
        QTest::newRow("one-book plan") << memberWith({{QStringLiteral("premium_grade"), 4}}) << plain << none
                                       << QStringList{"oneBookPlan"} << QStringList() << QStringList();
        // With both is_b2b and mem_minor set, the business dialog is expected and not
        // seriesAdultOnly, so the business check has to come before the age check.
        QTest::newRow("adult, business member also under 19")
            << memberWith({{QStringLiteral("adult_valid"), QStringLiteral("N")},
                           {QStringLiteral("is_b2b"), true},
                           {QStringLiteral("mem_minor"), QStringLiteral("Y")}})
            << adult << none << QStringList{"seriesBusinessRestriction"} << QStringList() << QStringList();
        QTest::newRow("adult, under 19") << memberWith(
            {{QStringLiteral("adult_valid"), QStringLiteral("N")}, {QStringLiteral("mem_minor"), QStringLiteral("Y")}})
                                         << adult << none << QStringList{"seriesAdultOnly"} << QStringList()
                                         << QStringList();
        QTest::newRow("adult, not verified, no")
            << notVerified << adult << Answers{design::ModalResult::cancelled} << QStringList{"seriesAdultVerification"}
            << QStringList() << QStringList();
        // Confirming opens the page and still queues nothing in this call.
        QTest::newRow("adult, not verified, yes opens the certification page")
            << notVerified << adult << Answers{design::ModalResult::confirmed} << QStringList{"seriesAdultVerification"}
            << QStringList() << QStringList{certification};
        // The one adult volume, 902, is already stored. Were the filter to run first, 901 and 903
        // would remain and nobody would be asked; the expected dialog holds the adult decision to
        // the full list.
        QTest::newRow("adult decided before the filter") << notVerified << Setup([](BatchFixture &f) {
            threeVolumes(f, true);
            f.store(QStringLiteral("902"));
        }) << none << QStringList{"seriesAdultVerification"}
                                                         << QStringList() << QStringList();
        QTest::newRow("adult_valid queues adult volumes")
            << FakeMember() << adult << none << QStringList() << all << QStringList();
        QTest::newRow("all stored") << FakeMember() << Setup([](BatchFixture &f) {
            threeVolumes(f);
            for (const QString &id : QStringList{"901", "902", "903"})
                f.store(id);
        }) << none << QStringList{"alreadyDownloaded"}
                                    << QStringList() << QStringList();
        // A reply without any volumes is no error: nothing is left to queue, so it ends in the
        // same dialog as a fully stored series.
        QTest::newRow("no list") << FakeMember() << Setup([](BatchFixture &f) {
            f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/library/books/series/900/"),
                         FakeReply::json(QJsonObject{}));
        }) << none << QStringList{"alreadyDownloaded"}
                                 << QStringList() << QStringList();
        QTest::newRow("partly stored, confirmed")
            << FakeMember() << partlyStored << Answers{design::ModalResult::confirmed}
            << QStringList{"partlyDownloaded"} << QStringList{"902", "903"} << QStringList();
        QTest::newRow("partly stored, cancelled")
            << FakeMember() << partlyStored << Answers{design::ModalResult::cancelled}
            << QStringList{"partlyDownloaded"} << QStringList() << QStringList();
        // Three entries are listed but only two ids, 901, 902 and 901 again. The question appears
        // although nothing is stored, and after the yes 901 is fetched once, not twice.
        QTest::newRow("duplicate ids count as partly stored") << FakeMember() << Setup([](BatchFixture &f) {
            f.addBooks(2, 901);
            f.batch.add({.id = kSeries, .seriesType = 1, .volumes = {"901", "902", "901"}});
        }) << Answers{design::ModalResult::confirmed} << QStringList{"partlyDownloaded"}
                                                              << QStringList{"901", "902"} << QStringList();
        // The codes -44 and -50 each lead to a dialog of their own, while -41 ends in the general
        // message.
        QTest::newRow("order -44") << FakeMember() << refusedWith(QStringLiteral("-44")) << none
                                   << QStringList{"adultVerification"} << QStringList() << QStringList();
        QTest::newRow("order -50") << FakeMember() << refusedWith(QStringLiteral("-50")) << none
                                   << QStringList{"emailCertification"} << QStringList() << QStringList();
        QTest::newRow("order -41") << FakeMember() << refusedWith(QStringLiteral("-41")) << none
                                   << QStringList{"message"} << QStringList() << QStringList();
        QTest::newRow("series request fails") << FakeMember() << Setup([](BatchFixture &f) {
            f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/library/books/series/900/"), FakeReply::empty(400));
        }) << none << QStringList() << QStringList()
                                              << QStringList();
        // Fails one step later than the row above: the volume list arrives and the order request
        // gets the 400. Both end without a dialog.
        QTest::newRow("order check fails") << FakeMember() << Setup([](BatchFixture &f) {
            threeVolumes(f);
            f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/"), FakeReply::empty(400));
        }) << none << QStringList() << QStringList()
                                           << QStringList();
    }
    void downloadSeries()
    {
        QFETCH(FakeMember, member);
        QFETCH(Setup, setup);
        QFETCH(Answers, answers);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, downloaded);
        QFETCH(QStringList, browser);
        BatchFixture f(member);
        setup(f);
        f.presenter.textAnswers.assign(answers.begin(), answers.end());
        // Preset to true so that the check for false further down proves that a finished download
        // changed it.
        f.body().setValue(true);
        // Drops whatever was recorded during the setup, so the loop below sees only the requests
        // of this call.
        f.service.clearRequests();

        awaitTask(f.flow->downloadSeries(kSeries));

        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.shown, shown, 10000);
        QStringList fetched;
        for (const RecordedRequest &request : f.service.requests()) {
            // Splitting /v3/viewer/download/901/ at the slashes gives an empty field 0, then v3,
            // viewer, download and 901, so field 4 is the volume's id.
            if (request.path.startsWith(QStringLiteral("/v3/viewer/download/")))
                fetched.append(request.path.section(u'/', 4, 4));
        }
        QCOMPARE(fetched, downloaded);
        QStringList opened;
        // A recorded call is the word "browser " followed by the full address. Cutting both the
        // word and the web host leaves the path that the row names.
        for (const QString &call : f.calls.filter(QStringLiteral("browser ")))
            opened.append(call.mid(QStringLiteral("browser ").size() + f.web().size()));
        QCOMPARE(opened, browser);
        QVERIFY(f.overlays.nothingShown());
        QVERIFY(f.queue().state().empty());
        if (!downloaded.isEmpty()) {
            // One toast for the whole batch, carrying the number of volumes, not one toast per
            // volume.
            QCOMPARE(f.toasts(), QStringList{downloadedToast(int(downloaded.size()))});
            QVERIFY(!f.body().value());
            for (const QString &id : downloaded)
                QVERIFY(f.database().getBook(id).has_value());
        } else {
            QVERIFY(f.toasts().isEmpty());
        }
    }

    // Only a batch still running refuses the series; finished and paused items give way.
    void busyOnlyWhileRunning_data()
    {
        QTest::addColumn<BookDownloadState>("held");
        QTest::addColumn<bool>("refused");
        QTest::newRow("waiting") << BookDownloadState::waiting << true;
        QTest::newRow("downloading") << BookDownloadState::downloading << true;
        QTest::newRow("paused") << BookDownloadState::pause << false;
        QTest::newRow("done") << BookDownloadState::done << false;
    }
    void busyOnlyWhileRunning()
    {
        QFETCH(BookDownloadState, held);
        QFETCH(bool, refused);
        BatchFixture f;
        threeVolumes(f);
        // 555 is not a volume of the series, so only its state in the queue can decide between
        // refusal and download.
        f.queueBook(QStringLiteral("555"), held);
        auto done = std::make_shared<Done>();

        // Not awaited here, since a refused call ends only once the fake clock moves on below. A
        // QCoro task runs at once up to its first suspension, so the overlay call is already
        // recorded when the next lines look for it.
        QCoro::Task<void> running = finish(f.flow->downloadSeries(kSeries), done);
        if (refused) {
            QCOMPARE(f.calls.last(), QStringLiteral("overlay.downloading"));
            f.clock.advance(std::chrono::milliseconds(1000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, 10000);

        QCOMPARE(f.calls.contains(QStringLiteral("overlay.downloading")), refused);
        QCOMPARE(f.downloadsOf(QStringLiteral("901")), refused ? 0 : 1);
        if (refused) {
            QCOMPARE(f.calls.last(), QStringLiteral("overlay.hide"));
            QCOMPARE(f.queue().state().size(), std::size_t(1));
        } else {
            QCOMPARE(f.toasts(), QStringList{downloadedToast(3)});
            // Empty includes 555: the paused or finished item is gone as well, not just the three
            // volumes.
            QVERIFY(f.queue().state().empty());
        }
    }

    // The seq goes out as one path segment, whatever it holds.
    void seqStaysInOneSegment()
    {
        BatchFixture f;

        // Each slash becomes %2F and the question mark %3F, while the dots may stay. Unescaped,
        // the path would resolve to series/8 with a query behind it, which is another series.
        awaitTask(f.flow->downloadSeries(QStringLiteral("9/../8?x")));

        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/v3/library/books/series/9%2F..%2F8%3Fx/")), 1);
        QVERIFY(f.overlays.nothingShown());
    }
};

QTEST_MAIN(TestBatchSeries)
#include "tst_batch_series.moc"
