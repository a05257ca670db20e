// The one overlay slot: one overlay at a time, a hide clears it, the toast's 2-second timer
// on a manual clock, the session-expiry dialog that nothing else removes, and the slot as the
// DialogOverlay neighbour.

#include "design/design_system.h"
#include "design/overlay/overlay_slot.h"
#include "support/manual_clock.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace tindral;
using namespace tindral::design;

Q_DECLARE_METATYPE(tindral::design::OverlayKind)

namespace {

struct Fixture
{
    Fixture()
        : slot([this](std::chrono::milliseconds d) { return clock.wait(d); })
    {
        slot.attachView(true);
    }

    // Starts a show call and keeps it running; show calls other than the toast finish at once.
    void start(QCoro::Task<void> task) { running.push_back(std::move(task)); }

    test::ManualClock clock;
    OverlaySlot slot;
    std::vector<QCoro::Task<void>> running;
};

using ShowCall = std::function<QCoro::Task<void>(OverlaySlot &)>;

// Awaited inside a coroutine: QCoro::waitFor does not come back from a task that throws.
QCoro::Task<bool> throwsUnavailable(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const OverlayUnavailable &) {
        co_return true;
    }
    co_return false;
}

} // namespace

Q_DECLARE_METATYPE(ShowCall)

class TestOverlaySlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachKindTakesTheSlot_data()
    {
        QTest::addColumn<ShowCall>("show");
        QTest::addColumn<OverlayKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("spinner") << ShowCall([](OverlaySlot &s) { return s.showLoadingOverlay(); })
                                 << OverlayKind::loading << QString();
        QTest::newRow("text") << ShowCall([](OverlaySlot &s) { return s.showTextOverlay(QStringLiteral("처리 중")); })
                              << OverlayKind::text << QStringLiteral("처리 중");
        QTest::newRow("toast") << ShowCall(
            [](OverlaySlot &s) { return s.showDefaultToastOverlay(QStringLiteral("저장")); })
                               << OverlayKind::toast << QStringLiteral("저장");
        QTest::newRow("toast, escaped line break")
            << ShowCall([](OverlaySlot &s) { return s.showDefaultToastOverlay(QStringLiteral("첫 줄\\n둘째 줄")); })
            << OverlayKind::toast << QStringLiteral("첫 줄\n둘째 줄");
        QTest::newRow("toast, real line break")
            << ShowCall([](OverlaySlot &s) { return s.showDefaultToastOverlay(QStringLiteral("첫 줄\n둘째 줄")); })
            << OverlayKind::toast << QStringLiteral("첫 줄\n둘째 줄");
        QTest::newRow("download notice") << ShowCall([](OverlaySlot &s) { return s.showDownloadingOverlay(); })
                                         << OverlayKind::downloading << QStringLiteral("다운로드 진행 중입니다");
    }

    void eachKindTakesTheSlot()
    {
        QFETCH(ShowCall, show);
        QFETCH(OverlayKind, kind);
        QFETCH(QString, message);
        Fixture f;
        QSignalSpy changed(&f.slot, &OverlaySlot::changed);
        QCoro::waitFor(show(f.slot));
        QCOMPARE(f.slot.kind(), kind);
        QCOMPARE(f.slot.message(), message);
        QCOMPARE(changed.count(), 1);

        // Taken: a second show of any kind is refused and the first stays.
        QCoro::waitFor(f.slot.showTextOverlay(QStringLiteral("다른 안내")));
        QCoro::waitFor(f.slot.showLoadingOverlay());
        QCOMPARE(f.slot.kind(), kind);
        QCOMPARE(f.slot.message(), message);

        f.slot.hideLoadingOverlay();
        QCOMPARE(f.slot.kind(), OverlayKind::none);
        QVERIFY(!f.slot.isShowing());
    }

    void hideWithNothingShowingDoesNothing()
    {
        Fixture f;
        QSignalSpy changed(&f.slot, &OverlaySlot::changed);
        f.slot.hideLoadingOverlay();
        QCOMPARE(changed.count(), 0);
    }

    void toastHidesAfterTwoSeconds()
    {
        Fixture f;
        f.start(f.slot.showToast(QStringLiteral("복사되었습니다")));
        QCOMPARE(f.slot.kind(), OverlayKind::toast);
        QVERIFY(!f.running.back().isReady());
        f.clock.advance(1999ms);
        QCOMPARE(f.slot.kind(), OverlayKind::toast);
        f.clock.advance(1ms);
        QCOMPARE(f.slot.kind(), OverlayKind::none);
        QVERIFY(f.running.back().isReady());
    }

    void toastOverSpinnerIsRefusedAndItsTimerHidesTheSpinner()
    {
        Fixture f;
        QCoro::waitFor(f.slot.showLoadingOverlay());
        f.start(f.slot.showToast(QStringLiteral("복사되었습니다")));
        QCOMPARE(f.slot.kind(), OverlayKind::loading);
        f.clock.advance(2s);
        QCOMPARE(f.slot.kind(), OverlayKind::none);
    }

    void twoToastsWithinTwoSecondsShowOnlyTheFirst()
    {
        Fixture f;
        f.start(f.slot.showToast(QStringLiteral("첫째")));
        f.clock.advance(1s);
        f.start(f.slot.showToast(QStringLiteral("둘째")));
        QCOMPARE(f.slot.message(), QStringLiteral("첫째"));
        f.clock.advance(1s); // the first timer hides the first toast
        QCOMPARE(f.slot.kind(), OverlayKind::none);
        QCoro::waitFor(f.slot.showTextOverlay(QStringLiteral("긴 작업")));
        f.clock.advance(1s); // the second timer finds the slot taken and frees it
        QCOMPARE(f.slot.kind(), OverlayKind::none);
        QCOMPARE(f.clock.waiting(), 0);
    }

    void dialogConfirmHidesBeforeItsActionRuns()
    {
        Fixture f;
        bool slotFreeDuringAction = false;
        int runs = 0;
        QCoro::waitFor(f.slot.showDialogOverlay([&] {
            ++runs;
            slotFreeDuringAction = !f.slot.isShowing();
            // The action's own overlays can show.
            QCoro::waitFor(f.slot.showLoadingOverlay());
        }));
        // A second expiry notice while the first is up keeps the first one's action.
        QCoro::waitFor(f.slot.showDialogOverlay([&] { runs += 100; }));
        f.slot.confirmDialog();
        QCOMPARE(runs, 1);
        QVERIFY(slotFreeDuringAction);
        QCOMPARE(f.slot.kind(), OverlayKind::loading);
        // Confirm only acts on the dialog.
        f.slot.confirmDialog();
        QCOMPARE(runs, 1);
    }

    // The expiry notice carries the logout: whatever shows gives way to it, and neither the hide
    // of what it replaced nor a toast's timer takes it away. Only its confirm does.
    void dialogReplacesWhatShowsAndOutlivesItsHide_data()
    {
        QTest::addColumn<ShowCall>("show");
        QTest::addColumn<OverlayKind>("replaced");
        QTest::newRow("free slot") << ShowCall([](OverlaySlot &) -> QCoro::Task<void> { co_return; })
                                   << OverlayKind::none;
        QTest::newRow("spinner") << ShowCall([](OverlaySlot &s) { return s.showLoadingOverlay(); })
                                 << OverlayKind::loading;
        QTest::newRow("text cover") << ShowCall([](OverlaySlot &s) {
            return s.showTextOverlay(QStringLiteral("처리 중"));
        }) << OverlayKind::text;
        QTest::newRow("toast with its timer")
            << ShowCall([](OverlaySlot &s) { return s.showToast(QStringLiteral("저장")); }) << OverlayKind::toast;
        QTest::newRow("download notice") << ShowCall([](OverlaySlot &s) { return s.showDownloadingOverlay(); })
                                         << OverlayKind::downloading;
    }

    void dialogReplacesWhatShowsAndOutlivesItsHide()
    {
        QFETCH(ShowCall, show);
        QFETCH(OverlayKind, replaced);
        Fixture f;
        f.start(show(f.slot));
        QCOMPARE(f.slot.kind(), replaced);

        int runs = 0;
        QSignalSpy changed(&f.slot, &OverlaySlot::changed);
        QCoro::waitFor(f.slot.showDialogOverlay([&] { ++runs; }));
        QCOMPARE(f.slot.kind(), OverlayKind::dialog);
        QCOMPARE(f.slot.message(), QStringLiteral("로그인 권한이 만료되었습니다.\n다시 로그인해주세요."));
        QCOMPARE(changed.count(), 1);

        // The replaced overlay's owner hides it; a toast's timer runs out.
        f.slot.hideLoadingOverlay();
        f.clock.advance(OverlaySlot::kToastDuration);
        QCOMPARE(f.slot.kind(), OverlayKind::dialog);
        QCOMPARE(f.clock.waiting(), 0);
        // Other overlays stay refused, and so does a second notice: the first one's action stays.
        QCoro::waitFor(f.slot.showLoadingOverlay());
        QCoro::waitFor(f.slot.showDialogOverlay([&] { runs += 100; }));
        QCOMPARE(f.slot.kind(), OverlayKind::dialog);
        QCOMPARE(changed.count(), 1);

        f.slot.confirmDialog();
        QCOMPARE(runs, 1);
        QVERIFY(!f.slot.isShowing());
    }

    void withoutAViewAFreeSlotThrows()
    {
        Fixture f;
        f.slot.attachView(false);
        QVERIFY(QCoro::waitFor(throwsUnavailable(f.slot.showLoadingOverlay())));
        QVERIFY(!f.slot.isShowing());
        // The toast swallows it and still runs its timer.
        f.start(f.slot.showToast(QStringLiteral("안내")));
        QVERIFY(!f.slot.isShowing());
        f.clock.advance(2s);
        QVERIFY(f.running.back().isReady());
        // A taken slot refuses quietly even without a view.
        f.slot.attachView(true);
        QCoro::waitFor(f.slot.showLoadingOverlay());
        f.slot.attachView(false);
        QCoro::waitFor(f.slot.showTextOverlay(QStringLiteral("안내")));
        QCOMPARE(f.slot.kind(), OverlayKind::loading);
        // The dialog cannot take it over without a view to draw it.
        QVERIFY(QCoro::waitFor(throwsUnavailable(f.slot.showDialogOverlay([] {}))));
        QCOMPARE(f.slot.kind(), OverlayKind::loading);
    }

    void slotIsTheDialogOverlayNeighbour()
    {
        Container container;
        registerDesignServices(container);
        DialogOverlay *overlay = container.find<DialogOverlay>();
        QVERIFY(overlay);
        OverlaySlot &slot = container.read<OverlaySlot>();
        QCOMPARE(static_cast<DialogOverlay *>(&slot), overlay);
        slot.attachView(true);
        bool loggedOut = false;
        QCoro::waitFor(overlay->showDialogOverlay([&] { loggedOut = true; }));
        QCOMPARE(slot.kind(), OverlayKind::dialog);
        slot.confirmDialog();
        QVERIFY(loggedOut);
    }
};

QTEST_GUILESS_MAIN(TestOverlaySlot)
#include "tst_overlay_slot.moc"
