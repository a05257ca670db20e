// The download panel's state over a real download queue: the summary and total lines, when
// "전체취소" shows, the row taps, cancel-all, and the rows following real downloads against the
// fake service.

#include "library/download/download_info_body_state.h"
#include "library/open/open_book_flow.h"
#include "service/neighbours/prompt_dialogs.h"
#include "support/download_fakes.h"
#include "support/model_tester.h"
#include "support/scripted_dialog_presenter.h"
#include "support/scripted_prompt_dialogs.h"
#include "support/zip_fixtures.h"
#include "ui/downloads/download_panel_model.h"
#include "ui/downloads/download_panel_state.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tindral;
using namespace tindral::test;
using tindral::ui::DownloadPanelModel;
using tindral::ui::DownloadPanelState;
using TapAction = DownloadPanelState::TapAction;

namespace {

// One queue item written as "<kind> <state>[ <fraction>][ <size>]": kind book or episode, the
// fraction a number, "none" (unknown length) or "nan"; the size in bytes.
struct ItemSpec
{
    // The defaults stand for whatever the text leaves out: "book pause" enters the queue at
    // fraction 0, and without a size the item's fileSize stays empty rather than 0.
    QString kind = QStringLiteral("book");
    BookDownloadState state = BookDownloadState::waiting;
    std::optional<double> fraction = 0.0;
    std::optional<qint64> size;
};

// The parts are positional, so a size can only follow a fraction: "book pause 0 1572864" gives a
// paused book at 0.0 with 1572864 bytes. A missing or misspelt state is not reported; the item
// then stays waiting.
ItemSpec parse(const QString &text)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    ItemSpec spec;
    spec.kind = parts.value(0);
    // Tries each enumerator's name against the second word. The cast from a running number relies
    // on the states being numbered from 0 without gaps.
    for (int state = 0; state < kBookDownloadStateCount; ++state) {
        if (enumName(BookDownloadState(state)) == parts.value(1))
            spec.state = BookDownloadState(state);
    }
    if (parts.size() > 2) {
        const QString &fraction = parts[2];
        if (fraction == QLatin1String("none"))
            spec.fraction = std::nullopt;
        else if (fraction == QLatin1String("nan"))
            spec.fraction = std::numeric_limits<double>::quiet_NaN();
        else
            spec.fraction = fraction.toDouble();
    }
    // Signed on purpose: total_data() passes a negative size through here.
    if (parts.size() > 3)
        spec.size = parts[3].toLongLong();
    return spec;
}

// A panel over the fixture's queue, with the dialogs, toasts and the flow's notices recorded.
struct Panel
{
    // The scripted dialogs go into the container before the panel state is built from it, so that
    // the state and its flow find these and no real ones. That is why the state is created in the
    // body and not in a member initialiser.
    Panel()
    {
        f.container.registerRef<design::DialogPresenter>(presenter);
        f.container.registerRef<PromptDialogs>(prompts);
        state = std::make_unique<DownloadPanelState>(f.container);
        attachModelTester(state->model());
    }

    // Puts the items into the queue one change each, in order (ids B1, B2, … and E1, E2, …), then
    // writes each fraction as given, unclamped, and lets the queue announce it once more.
    QList<DownloadItem> fill(const QStringList &specs)
    {
        // Two passes over the specs. The first lets the queue take each item in by its normal
        // route; the second overwrites loadPercentage directly, so that values such as 1.7 or NaN
        // reach the panel whatever the queue does with them on the way in. The number in an id is
        // the item's place in the list, not a count per kind: an episode in second place is E2 of
        // book B2.
        QList<DownloadItem> items;
        for (int i = 0; i < specs.size(); ++i) {
            const ItemSpec spec = parse(specs[i]);
            const QString bookId = QStringLiteral("B%1").arg(i + 1);
            DownloadItem item;
            if (spec.kind == QLatin1String("episode"))
                item = makeEpisode(f.install(), FileTypeCode::epub, true, QStringLiteral("E%1").arg(i + 1), bookId);
            else
                item = makeBook(f.install(), FileTypeCode::epub, bookId);
            // Set before the item enters the queue, so the row and the total made from that change
            // already know the size.
            item->fileSize = spec.size;
            f.queue().updateState(spec.state, item, spec.fraction);
            items.append(item);
        }
        // Writing to the items tells nobody; the panel sees these fractions only through the
        // queue's announcement that follows.
        for (int i = 0; i < specs.size(); ++i)
            items[i]->loadPercentage = parse(specs[i]).fraction;
        // An episode uuid nothing has: a new set with the same items.
        f.queue().clear(std::nullopt, QStringLiteral("none"));
        // These are the objects that were put in. After a cancel the queue may hold another object
        // for the same row, so compare through queued() or row() then.
        return items;
    }

    // Asks the model for the key instead of building it here, so the tests do not depend on how a
    // key is written.
    [[nodiscard]] QString keyOf(const DownloadItem &item) const { return DownloadPanelModel::describe(item).key; }
    [[nodiscard]] const DownloadPanelModel::Row *row(const DownloadItem &item) const
    {
        // Null once the item has no row, which the tests use to see that it left the queue. Ask
        // again after a queue change instead of keeping the pointer, since the rows are rebuilt.
        return state->model()->rowOf(keyOf(item));
    }
    // The queue's item of the same key: a cancelled episode is held as a copy of the original.
    [[nodiscard]] DownloadItem queued(const DownloadItem &item)
    {
        // The first match wins, so where two held items share a key the later one is not reached.
        // Null when the queue holds none.
        for (const DownloadItem &held : f.queue().state()) {
            if (keyOf(held) == keyOf(item))
                return held;
        }
        return nullptr;
    }
    // Reads the shared flag from the container, not the panel's own isExpanded(), so a test can
    // tell whether the two agree.
    [[nodiscard]] bool expanded() { return f.container.read<library::DownloadInfoBodyOpenState>().value(); }

    // A finished download fetches its cover without waiting for it: the test waits, so that no
    // fetch outlives the container.
    void scriptCover() { f.service.on(FakeHost::install, "GET", QStringLiteral("/covers/B1.jpg"), image(kCover)); }
    // Compares the whole content and not just the file's existence, so a cover that is still being
    // written does not count.
    [[nodiscard]] bool coverStored() const { return readFile(f.path(QStringLiteral("cover_images/B1.jpg"))) == kCover; }
    static inline const QByteArray kCover = "cover of B1";

    // The order of these members matters. The dialogs wrap the presenter, and the state works on
    // the container inside the fixture while the container refers to both fakes. Members are
    // destroyed from the last to the first, so the state goes before anything it uses.
    Fixture f;
    ScriptedDialogPresenter presenter;
    ScriptedPromptDialogs prompts{presenter};
    std::unique_ptr<DownloadPanelState> state;
};

} // namespace

// QTest keeps column values by their meta type, so both enums need one before addColumn() and
// QFETCH can carry them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TapAction)
Q_DECLARE_METATYPE(design::ModalResult)

class TestDownloadPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_archives;
    // The archives lie in a directory of the test object, apart from the fixture's own files, so
    // they are never mistaken for something the client stored.
    [[nodiscard]] ZipFixtures zips() const { return ZipFixtures(m_archives.path()); }

private Q_SLOTS:
    void summary_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("percent"); // "" with the busy mark
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("alert");
        // The percentage is cut, not rounded: 0.015 is 1.5 percent and reads "1%", where rounding
        // would give "2%".
        QTest::newRow("one downloading at 0.015")
            << QStringList{"book downloading 0.015"} << "1%" << 0 << "다운로드 중" << false;
        // With nothing downloading the line reads "100%" even after a failure; the label and the
        // alert flag carry the bad news, and the failed item does not count as done.
        QTest::newRow("one error") << QStringList{"book error"} << "100%" << 0 << "다운로드 실패" << true;
        QTest::newRow("none downloading")
            << QStringList{"book pause", "book done 1"} << "100%" << 1 << "다운로드 완료" << false;
        // The second item supplies the figure because it is the first one downloading. It is
        // neither the later 0.25 nor the mean of both, which would read "37%".
        QTest::newRow("the first downloading in queue order")
            << QStringList{"book done 1", "book downloading 0.5", "episode downloading 0.25"} << "50%" << 1
            << "다운로드 중" << false;
        // Unknown length: a busy mark, not "100%".
        QTest::newRow("downloading without fraction")
            << QStringList{"book downloading none"} << "" << 0 << "다운로드 중" << false;
        // NaN is treated as an unknown length, with the busy mark instead of a number.
        QTest::newRow("downloading at NaN") << QStringList{"book downloading nan"} << "" << 0 << "다운로드 중" << false;
        // Fractions outside 0 to 1 are pulled to the nearer end: 1.7 reads "100%" and, in the next
        // case, -0.2 reads "0%".
        QTest::newRow("progress 1.7") << QStringList{"book downloading 1.7"} << "100%" << 0 << "다운로드 중" << false;
        QTest::newRow("progress -0.2") << QStringList{"book downloading -0.2"} << "0%" << 0 << "다운로드 중" << false;
        // A queue that only waits has no label at all, though the percentage is the same "100%" as
        // for a finished one.
        QTest::newRow("waiting only") << QStringList{"book waiting 0"} << "100%" << 0 << "" << false;
    }
    void summary()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, percent);
        QFETCH(int, done);
        QFETCH(QString, label);
        QFETCH(bool, alert);
        Panel p;
        p.fill(items);

        QCOMPARE(p.state->percentText(), percent);
        // Busy and an empty percentage are one condition seen from two sides; neither may occur
        // without the other.
        QCOMPARE(p.state->isBusy(), percent.isEmpty());
        QCOMPARE(p.state->doneCount(), done);
        QCOMPARE(p.state->itemCount(), items.size());
        QCOMPARE(p.state->stateLabel(), label);
        QCOMPARE(p.state->alert(), alert);
        // What a row draws is clamped as well.
        for (const DownloadPanelModel::Row &row : p.state->model()->rows()) {
            // A row of unknown length carries no progress and is skipped. NaN fails both
            // comparisons, so a NaN item passes only if its row has no progress either.
            if (row.progress)
                QVERIFY2(*row.progress >= 0.0 && *row.progress <= 1.0, qPrintable(QString::number(*row.progress)));
        }
    }

    void total_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("total");
        // A megabyte is 1048576 bytes here: 1572864 / 1048576 = 1.5. The next two cases fix the
        // digits: a whole number keeps one decimal ("3.0"), and 1234567 bytes, about 1.177, round
        // to "1.18".
        QTest::newRow("1572864") << QStringList{"book pause 0 1572864"} << "전체 1.5MB";
        QTest::newRow("3145728") << QStringList{"book pause 0 3145728"} << "전체 3.0MB";
        QTest::newRow("1234567") << QStringList{"book pause 0 1234567"} << "전체 1.18MB";
        // Items without a size count as 0 and do not hide the line.
        QTest::newRow("no sizes") << QStringList{"book pause", "episode done 1"} << "전체 0.0MB";
        QTest::newRow("summed") << QStringList{"book pause 0 1048576", "episode done 1 524288"} << "전체 1.5MB";
        // The negative size is dropped before summing, leaving 1572864 bytes. Added as it is, it
        // would pull the total down to -2427136.
        QTest::newRow("a negative size counts 0")
            << QStringList{"book pause 0 -4000000", "book done 1 1572864"} << "전체 1.5MB";
    }
    void total()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, total);
        Panel p;
        p.fill(items);
        QCOMPARE(p.state->totalText(), total);
    }

    void cancelAllShown_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty") << QStringList{} << false;
        // A single waiting item, or a single one downloading at a known fraction, can be stopped
        // by a tap on its row, so the button stays away. From two items on it shows whatever their
        // states are.
        QTest::newRow("one waiting") << QStringList{"book waiting"} << false;
        QTest::newRow("one downloading") << QStringList{"book downloading 0.3"} << false;
        QTest::newRow("one done") << QStringList{"book done 1"} << true;
        QTest::newRow("one paused") << QStringList{"book pause"} << true;
        QTest::newRow("one failed") << QStringList{"book error"} << true;
        QTest::newRow("two items") << QStringList{"book waiting", "book downloading 0.3"} << true;
        // Its row cannot show how far it is, so this stays the way out.
        QTest::newRow("only item indeterminate") << QStringList{"book downloading none"} << true;
    }
    void cancelAllShown()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, shown);
        Panel p;
        p.fill(items);
        QCOMPARE(p.state->cancelAllShown(), shown);
        // The empty queue is the one case where the panel must also report itself empty.
        QCOMPARE(p.state->isEmpty(), items.isEmpty());
    }

    void tap_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("tapped");
        QTest::addColumn<TapAction>("action");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("stateAfter");
        QTest::addColumn<double>("progressAfter");
        // A cancel does not remove the item: it stays in the queue, paused, with its progress back
        // at 0.
        QTest::newRow("waiting") << QStringList{"book waiting"} << 0 << TapAction::cancel << ""
                                 << "pause" << 0.0;
        // Just under the limit from which a download may be cancelled: 0.015 only brings the toast
        // and leaves the item running, while 0.02 in the next case is already enough to stop it.
        QTest::newRow("downloading 0.015") << QStringList{"book downloading 0.015"} << 0 << TapAction::toastInitialising
                                           << DownloadPanelState::kInitialisingToast << "downloading" << 0.015;
        QTest::newRow("downloading 0.02") << QStringList{"book downloading 0.02"} << 0 << TapAction::cancel << ""
                                          << "pause" << 0.0;
        QTest::newRow("downloading 0.3") << QStringList{"book downloading 0.3"} << 0 << TapAction::cancel << ""
                                         << "pause" << 0.0;
        // Unknown length counts as started: a tap stops it.
        QTest::newRow("only item indeterminate") << QStringList{"book downloading none"} << 0 << TapAction::cancel << ""
                                                 << "pause" << 0.0;
        // The tapped episode is in second place, behind a paused book, so the tap must find its
        // item by key and not take the first one.
        QTest::newRow("episode by its uuid")
            << QStringList{"book pause", "episode downloading 0.5"} << 1 << TapAction::cancel << ""
            << "pause" << 0.0;
        // A paused item resumes only when nothing else is active. Another item that is running
        // blocks it, and so does one that merely waits, as the next case shows; the tapped item
        // stays paused.
        QTest::newRow("pause, another running")
            << QStringList{"book pause", "book downloading 0.5"} << 0 << TapAction::toastBusy
            << DownloadPanelState::kBusyToast << "pause" << 0.0;
        QTest::newRow("pause, another waiting")
            << QStringList{"book pause", "book waiting"} << 0 << TapAction::toastBusy << DownloadPanelState::kBusyToast
            << "pause" << 0.0;
        QTest::newRow("done") << QStringList{"book done 1"} << 0 << TapAction::toastDone
                              << DownloadPanelState::kDoneToast << "done" << 1.0;
        // A failed item ignores the tap, without even a toast.
        QTest::newRow("error") << QStringList{"book error"} << 0 << TapAction::none << ""
                               << "error" << 0.0;
    }
    void tap()
    {
        QFETCH(QStringList, items);
        QFETCH(int, tapped);
        QFETCH(TapAction, action);
        QFETCH(QString, toast);
        QFETCH(QString, stateAfter);
        QFETCH(double, progressAfter);
        Panel p;
        const QList<DownloadItem> queued = p.fill(items);
        // A copy, because the tap changes the model's own rows and the order before it is needed
        // for the comparison at the end.
        const QList<DownloadPanelModel::Row> before(p.state->model()->rows().begin(), p.state->model()->rows().end());

        QCOMPARE(p.state->tap(p.keyOf(queued[tapped])), action);

        // Compares the whole list, so a second toast or an unexpected one fails as well.
        QCOMPARE(p.f.overlays.toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        // Looked up again by key: after a cancel the queue may hold a copy, and the object handed
        // in would no longer tell what the queue shows.
        const DownloadItem now = p.queued(queued[tapped]);
        QVERIFY(now);
        QCOMPARE(enumName(now->state.value_or(BookDownloadState::waiting)), stateAfter);
        // No case expects -1, so an item whose percentage is missing cannot pass as one at 0.
        QCOMPARE(now->loadPercentage.value_or(-1.0), progressAfter);
        // The others are untouched, and every row kept its place.
        for (int i = 0; i < queued.size(); ++i) {
            // Compares the pointers: the queue must still hold the very same object, not an equal
            // copy.
            if (i != tapped)
                QCOMPARE(p.queued(queued[i]), queued[i]);
        }
        QCOMPARE(p.state->model()->rowCount(), int(before.size()));
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(p.state->model()->rows()[std::size_t(i)].key, before[i].key);
    }

    // An episode row cancels by the episode's uuid: the queue removes what is stored under the id
    // it is given, and the episode's book, stored already, must stay.
    void cancellingAnEpisodeKeepsItsStoredBook()
    {
        Panel p;
        // The book is stored twice over, as a database record and as a file on disk, because
        // removing it would touch both; the episode then enters the queue with the same book id.
        const auto stored = makeBook(p.f.install(), FileTypeCode::epub);
        p.f.database().saveBook(*stored);
        plant(p.f.path(QStringLiteral("books/epub/B1/a.xhtml")));
        const auto episode = makeEpisode(p.f.install(), FileTypeCode::epub);
        p.f.queue().updateState(BookDownloadState::downloading, episode, 0.5);

        QCOMPARE(p.state->tap(p.keyOf(episode)), TapAction::cancel);
        // The checks below are about something that must not happen. Waiting for the stop and
        // running the pending events first keeps them from passing merely because a removal had
        // not run yet.
        awaitTask(p.f.queue().stopDownloads(QString()));
        QCoreApplication::processEvents();

        QCOMPARE(p.row(episode)->state, BookDownloadState::pause);
        QVERIFY(p.f.database().getBook(kBookId).has_value());
        QVERIFY(QFileInfo::exists(p.f.path(QStringLiteral("books/epub/B1/a.xhtml"))));
    }

    // An episode cancelled once and started again is held twice, a paused copy beside the running
    // item. A tap on the running row stops that one, whichever the queue holds first. The cancel
    // rebuilds the rows, the tapped one included, before the queue is done with the id: the id
    // stays the tapped row's, and the book of the row that moves into its place stays stored.
    void tapStopsTheRunningCopyOfAnEpisode_data()
    {
        QTest::addColumn<QStringList>("queued"); // in the order the items entered the queue
        QTest::newRow("paused copy first") << QStringList{"paused", "running", "book"};
        QTest::newRow("paused copy last") << QStringList{"running", "book", "paused"};
        QTest::newRow("book last") << QStringList{"running", "paused", "book"};
    }
    void tapStopsTheRunningCopyOfAnEpisode()
    {
        QFETCH(QStringList, queued);
        Panel p;
        // The bystander: a finished, stored book whose row can move into the place of the
        // cancelled one. If the cancel picked up its id by mistake, its record and its file would
        // be gone at the end.
        const auto other = makeBook(p.f.install(), FileTypeCode::epub, QStringLiteral("B3"));
        p.f.database().saveBook(*other);
        plant(p.f.path(QStringLiteral("books/epub/B3/a.xhtml")));
        const auto paused = makeEpisode(p.f.install(), FileTypeCode::epub);
        // A separate object with the same episode uuid, so the uuid alone does not say which of
        // the two is meant.
        const auto running = makeEpisode(p.f.install(), FileTypeCode::epub);
        // No real download runs here, so the token is made by hand. It is the proof of which item
        // was stopped, and it is kept in a local because the queue may replace the episode with a
        // copy.
        running->cancelToken = std::make_shared<CancelToken>();
        const std::shared_ptr<CancelToken> token = running->cancelToken;
        for (const QString &item : queued) {
            if (item == QLatin1String("paused"))
                p.f.queue().updateState(BookDownloadState::pause, paused, 0.0);
            else if (item == QLatin1String("running"))
                p.f.queue().updateState(BookDownloadState::downloading, running, 0.5);
            else
                p.f.queue().updateState(BookDownloadState::done, other, 1.0);
        }
        QCOMPARE(p.state->model()->rowCount(), 3);
        // Two rows of one episode: the running one is told apart by its own key.
        QString runningKey;
        // Searches by the item a row holds and not by keyOf(), which looks at one item alone and
        // knows nothing of its twin in the queue.
        for (const DownloadPanelModel::Row &row : p.state->model()->rows()) {
            if (row.item == running)
                runningKey = row.key;
        }
        QVERIFY(!runningKey.isEmpty());

        QCOMPARE(p.state->tap(runningKey), TapAction::cancel);

        QVERIFY(token->isCancelled());
        // The finished book is all that is left besides paused copies, so the queue as a whole no
        // longer counts as downloading.
        QCOMPARE(p.f.queue().downloadState(), BookDownloadState::done);
        // Both entries of the episode must remain, each of them paused: the cancel neither merges
        // them nor drops the older one.
        qsizetype pausedCopies = 0;
        for (const DownloadItem &held : p.f.queue().state()) {
            if (held->episodeUuid == kEpisodeUuid) {
                QCOMPARE(held->state, std::optional<BookDownloadState>(BookDownloadState::pause));
                ++pausedCopies;
            }
        }
        QCOMPARE(pausedCopies, 2);
        QCOMPARE(p.queued(other), other);
        awaitTask(p.f.queue().stopDownloads(QString()));
        QCoreApplication::processEvents();
        QVERIFY(p.f.database().getBook(QStringLiteral("B3")).has_value());
        QVERIFY(QFileInfo::exists(p.f.path(QStringLiteral("books/epub/B3/a.xhtml"))));
    }

    // A paused item with nothing else running resumes as a download only: stored, no viewer.
    void tapOnPausedResumesDownloadOnly()
    {
        Panel p;
        // Only one reply is scripted, and the request count at the end checks that the resume
        // fetched the package exactly once.
        p.f.scriptPackage(QStringLiteral("B1"), {FakeReply::stream(readFile(zips().generatedBook(4, 256)))});
        p.scriptCover();
        // The finished second book shows that a done item does not block a resume, unlike one that
        // runs or waits.
        const QList<DownloadItem> queued = p.fill({"book pause", "book done 1"});

        QCOMPARE(p.state->tap(p.keyOf(queued[0])), TapAction::resume);

        QTRY_VERIFY_WITH_TIMEOUT(p.f.database().getBook(QStringLiteral("B1")).has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.row(queued[0]), 10000); // a finished single download leaves the queue
        // Storing the book is where this ends: no viewer, no toast and no dialog may follow a
        // resume from the panel.
        QVERIFY(p.f.viewer.opened.isEmpty());
        QVERIFY(p.f.overlays.toasts.isEmpty());
        QVERIFY(p.presenter.textModals.isEmpty());
        QCOMPARE(p.f.service.requests(FakeHost::install, p.f.packagePath(QStringLiteral("B1"))).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(p.coverStored(), 10000);
    }

    void cancelAll_data()
    {
        QTest::addColumn<design::ModalResult>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("다운로드 취소") << design::ModalResult::confirmed << true;
        QTest::newRow("닫기") << design::ModalResult::cancelled << false;
        // A tap outside the dialog has its own result but must act like the close button and leave
        // the queue alone.
        QTest::newRow("barrier") << design::ModalResult::dismissed << false;
    }
    void cancelAll()
    {
        QFETCH(design::ModalResult, answer);
        QFETCH(bool, cleared);
        Panel p;
        // Four items of which one is done: the toast below counts the other three, although all
        // four leave the queue.
        p.fill({"book downloading 0.4", "book waiting", "episode pause", "book done 1"});
        // Opened first, or the check that cancelling closes the body would hold without anything
        // having happened.
        p.state->setExpanded(true);
        // The answer is queued before the call, since the presenter must have it ready when the
        // question comes up.
        p.presenter.textAnswers.push_back(answer);

        awaitTask(p.state->onTalAllCancel());

        QCOMPARE(p.presenter.textModals.size(), 1);
        const design::TextModalSpec &asked = p.presenter.textModals.first();
        QCOMPARE(asked.title, QStringLiteral("다운로드 전체 취소"));
        QCOMPARE(asked.subtitle,
                 QStringLiteral("전체 다운로드를 취소하시겠습니까?\n이미 다운로드한 도서는 취소되지 않습니다."));
        QCOMPARE(asked.type, design::ModalType::dangerTwoButton);
        QCOMPARE(asked.confirmButtonTitle, std::optional<QString>(QStringLiteral("다운로드 취소")));
        QCOMPARE(asked.cancelButtonTitle, std::optional<QString>(QStringLiteral("닫기")));
        QVERIFY(asked.barrierDismissible);

        if (cleared) {
            QCOMPARE(p.f.overlays.toasts, QStringList{QStringLiteral("3권의 도서를 다운로드를 취소했습니다.")});
            QVERIFY(p.f.queue().state().empty());
            QVERIFY(p.state->isEmpty());
            QCOMPARE(p.state->model()->rowCount(), 0);
            QVERIFY(!p.expanded());
        } else {
            // Refusing changes nothing: no toast, all four items and rows in place, and the body
            // still open.
            QVERIFY(p.f.overlays.toasts.isEmpty());
            QCOMPARE(int(p.f.queue().state().size()), 4);
            QCOMPARE(p.state->model()->rowCount(), 4);
            QVERIFY(p.expanded());
        }
    }

    // What a row shows of its item: the episode's title and its series book's badge, author and
    // adult flag; an episode without its series book has no content; the badge's first flag wins.
    void rowValues_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("badge"); // flags set: "a" audiobook, "c" chat book, "d" docent
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("badgeLabel");
        QTest::addColumn<QString>("badgeColor");
        QTest::addColumn<bool>("hasContent");
        QTest::newRow("book, no badge") << "book"
                                        << ""
                                        << "제목"
                                        << ""
                                        << "" << true;
        // Every flag is set and the audiobook one wins; the next two cases take away one flag at a
        // time, which gives the order audiobook, chat book, docent.
        QTest::newRow("audiobook first") << "book"
                                         << "acd"
                                         << "제목"
                                         << "오디오북"
                                         << "audio" << true;
        QTest::newRow("chat book before docent") << "book"
                                                 << "cd"
                                                 << "제목"
                                                 << "챗북"
                                                 << "chatbook" << true;
        QTest::newRow("docent") << "book"
                                << "d"
                                << "제목"
                                << "도슨트북"
                                << "text04" << true;
        // The title joins the series book's name and the episode's label with a space: "제목" and
        // "3화" become "제목 3화".
        QTest::newRow("episode") << "episode"
                                 << "a"
                                 << "제목 3화"
                                 << "오디오북"
                                 << "audio" << true;
        // Although the test gives this episode a label too, its title stays empty: without the
        // series book the row shows nothing of it.
        QTest::newRow("episode without its series book") << "episode without book"
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "" << false;
    }
    void rowValues()
    {
        QFETCH(QString, kind);
        QFETCH(QString, badge);
        QFETCH(QString, title);
        QFETCH(QString, badgeLabel);
        QFETCH(QString, badgeColor);
        QFETCH(bool, hasContent);
        Panel p;
        const DownloadItem item = makeItem(kind, p.f.install(), FileTypeCode::epub);
        // For a book this is the item itself. For an episode the cast gives null and the pointer
        // is turned to its series book, if it has one, so that one block below can fill in either.
        BookModel *book = dynamic_cast<BookModel *>(item.get());
        if (auto *episode = dynamic_cast<EpisodeModel *>(item.get())) {
            episode->episodeLabel = QStringLiteral("3화");
            book = episode->book ? &*episode->book : nullptr;
        }
        if (book) {
            book->contentName = QStringLiteral("제목");
            book->author = QStringLiteral("지은이");
            book->isAdult = true;
            BookBadgeModel flags;
            flags.isAudiobook = badge.contains(u'a');
            flags.isChatbook = badge.contains(u'c');
            flags.isDocent = badge.contains(u'd');
            book->badge = flags;
        }
        // The item enters the queue only after every field is set, so its row is made from the
        // finished values.
        p.f.queue().updateState(BookDownloadState::waiting, item, 0.0);

        const DownloadPanelModel::Row *row = p.row(item);
        QVERIFY(row);
        QCOMPARE(row->hasContent, hasContent);
        QCOMPARE(row->title, title);
        QCOMPARE(row->badgeLabel, badgeLabel);
        QCOMPARE(row->badgeColor, badgeColor);
        QCOMPARE(row->author, hasContent ? QStringLiteral("지은이") : QString());
        QCOMPARE(row->adult, hasContent);
        // An episode is identified by its own uuid and not by its book's id; a plain book has no
        // uuid and falls back to the book id.
        QCOMPARE(row->itemId, item->episodeUuid.value_or(kBookId));
        // A book shows its own cover thumbnail and an episode its own image, not the series
        // book's. An episode without that book shows no picture.
        QCOMPARE(row->thumbnail,
                 kind == QLatin1String("book") ? *dynamic_cast<BookModel &>(*item).contentThumbUrl
                     : hasContent              ? *dynamic_cast<EpisodeModel &>(*item).imageUrl
                                               : QString());
    }

    // A progress step changes its row in place; a new item is appended; a cancelled item (a copy
    // in the queue) keeps its row; a cleared one removes only its row.
    void rowsFollowTheQueueInPlace()
    {
        Panel p;
        const QList<DownloadItem> items = p.fill({"book downloading 0.1", "episode waiting", "book done 1"});
        DownloadPanelModel &model = *p.state->model();
        // The spies start after fill(), so the rows inserted there are not counted.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        p.f.queue().updateState(BookDownloadState::downloading, items[0], 0.5);
        // One step gives one change signal, for the first row alone; the two other rows must not
        // be redrawn.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(model.data(model.index(0), DownloadPanelModel::ProgressRole).toDouble(), 0.5);

        // The episode stands second in the list, hence E2. The queue swaps it for a copy, yet the
        // row keeps its place and its key.
        p.f.queue().cancelDownload(QStringLiteral("E2"));
        QCOMPARE(model.rows()[1].key, p.keyOf(items[1]));
        QCOMPARE(model.data(model.index(1), DownloadPanelModel::StateRole).toString(), QStringLiteral("pause"));

        const auto added = makeBook(p.f.install(), FileTypeCode::epub, QStringLiteral("B9"));
        p.f.queue().updateState(BookDownloadState::waiting, added, 0.0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rows().back().key, p.keyOf(added));

        // Cleared by book id, with no episode uuid. Four rows become three and the episode moves
        // up to the first place.
        p.f.queue().clear(QStringLiteral("B1"), std::nullopt);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.rows()[0].key, p.keyOf(items[1]));
        // Checked last, so it covers all four changes: a reset would make a view throw away every
        // delegate and build them anew.
        QCOMPARE(reset.size(), 0);
    }

    // The expanded flag is the process-wide one: the flows' error handling closes the body.
    void expandedFlagIsShared()
    {
        Panel p;
        p.fill({"book pause"});
        QSignalSpy spy(p.state.get(), &DownloadPanelState::expandedChanged);
        p.state->toggleExpanded();
        QVERIFY(p.expanded());
        QVERIFY(p.state->isExpanded());
        awaitTask(p.state->flow()->handleOpenError(QStringLiteral("-1")));
        QVERIFY(!p.state->isExpanded());
        // One signal for opening and one for closing: the panel also reports a change of the flag
        // that it did not make itself.
        QCOMPARE(spy.size(), 2);
        QVERIFY(p.f.queue().state().empty());
    }

    // --- Against the fake service with real downloads ---

    // A throttled archive shows as downloading; a tap cancels it (paused at 0); a tap resumes it,
    // and it runs to done before the finished download leaves the queue.
    void cancelAndResumeARealDownload()
    {
        Panel p;
        const QByteArray body = readFile(zips().generatedBook(200, 1024));
        // The first reply is slow, which leaves time to tap while it is running; the second goes
        // out at full speed for the resume.
        p.f.scriptPackage(kBookId, {FakeReply::stream(body, kThrottled), FakeReply::stream(body)});
        p.scriptCover();
        const auto book = makeBook(p.f.install(), FileTypeCode::epub);
        const QString key = p.keyOf(book);
        QStringList shown; // the row's state after each change, repeats folded
        // Records every state the row passes through. The steps after the resume may be too short
        // for a polling check to catch, "done" above all, which lasts only until the item leaves
        // the queue.
        connect(p.state->model(), &DownloadPanelModel::synced, this, [&] {
            const DownloadPanelModel::Row *row = p.state->model()->rowOf(key);
            const QString step = row ? enumName(row->state) : QStringLiteral("gone");
            if (shown.isEmpty() || shown.last() != step)
                shown.append(step);
        });

        const std::shared_ptr<Outcome> first = p.f.start(false, book);
        // Waits for enough progress as well as for the state: a tap below the limit would only
        // bring a toast and cancel nothing.
        QTRY_VERIFY_WITH_TIMEOUT(p.row(book) && p.row(book)->state == BookDownloadState::downloading
                                     && p.row(book)->progress.value_or(0) >= DownloadPanelState::kCancellableFrom,
                                 10000);
        QCOMPARE(p.state->stateLabel(), QStringLiteral("다운로드 중"));
        QVERIFY(p.state->percentText().endsWith(u'%'));
        QVERIFY(!p.state->cancelAllShown());

        QCOMPARE(p.state->tap(key), TapAction::cancel);
        // The row is paused as soon as the tap returns, before the download itself has ended.
        QCOMPARE(p.row(book)->state, BookDownloadState::pause);
        QCOMPARE(p.row(book)->progress, std::optional<double>(0.0));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, 10000);
        QVERIFY(first->wasCancelled());
        // Checked once more after the download has ended, because a late report from it must not
        // set the row back to downloading or to failed.
        QCOMPARE(p.row(book)->state, BookDownloadState::pause);

        QCOMPARE(p.state->tap(key), TapAction::resume);
        QTRY_VERIFY_WITH_TIMEOUT(shown.endsWith(QStringLiteral("gone")), 10000);
        QVERIFY2(shown.contains(QStringLiteral("done")), qPrintable(shown.join(u',')));
        // Only the first three steps are fixed; what comes between the resume and "done" is left
        // open.
        QCOMPARE(shown.mid(0, 3), (QStringList{"waiting", "downloading", "pause"}));
        QVERIFY(p.f.database().getBook(kBookId).has_value());
        // The files unpacked by the second attempt match the archive completely, with nothing
        // missing or left over from the cancelled one.
        QCOMPARE(storedTree(p.f.path(QStringLiteral("books/epub/B1"))), ZipFixtures::generatedBookFiles(200, 1024));
        QVERIFY(p.f.viewer.opened.isEmpty());
        // Stopping a download by hand is not a failure, so no notice may appear.
        QVERIFY(p.prompts.shown.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(p.coverStored(), 10000);
    }

    // The panel's flow hosts the resume for as long as the panel lives, so a failure that comes
    // after the queue has changed a hundred times (rows redrawn, delegates gone) still reaches its
    // dialog.
    void resumedFailureShowsItsDialog()
    {
        Panel p;
        p.f.scriptLibrary();
        QJsonObject error{{QStringLiteral("RESP_CD"), QStringLiteral("4001")},
                          {QStringLiteral("RESP_MSG"), QStringLiteral("다운로드 권한 없음")}};
        // Refuses the download with status 403 and a message in the body; that message must show
        // up in the dialog's text.
        p.f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/download/B1/"), FakeReply::json(error, 403));
        const QList<DownloadItem> items = p.fill({"book pause", "book done 1"});
        p.state->setExpanded(true);
        QSignalSpy queueChanges(&p.f.queue(), &BookDownloadStateNotifier::changed);

        QCOMPARE(p.state->tap(p.keyOf(items[0])), TapAction::resume);
        // The loop does not return to the event loop, so the refusal cannot arrive in between. The
        // check after it confirms that no dialog has been shown yet, and the failure therefore
        // comes after all hundred changes.
        for (int i = 0; i < 100; ++i)
            p.f.queue().updateState(BookDownloadState::done, items[1], 1.0);
        QVERIFY(p.prompts.shown.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(p.prompts.shown, QStringList{QStringLiteral("downloadError")}, 10000);
        // More than the hundred from the loop, as the resume and the final emptying change the
        // queue too.
        QVERIFY(queueChanges.size() > 100);
        QCOMPARE(p.prompts.notices.first().title, QStringLiteral("다운로드 안내"));
        QVERIFY2(p.prompts.notices.first().message.contains(QStringLiteral("다운로드 권한 없음")),
                 qPrintable(p.prompts.notices.first().message));
        // As every open flow's failure: the queue emptied, the body closed.
        QVERIFY(p.f.queue().state().empty());
        QVERIFY(!p.state->isExpanded());
    }
};

QTEST_MAIN(TestDownloadPanel)
#include "tst_download_panel.moc"
