// The download panel in the client as main() assembles it: the rail screen's view type from the
// ui module, made in the client's own engine, shows the client's queue, and its taps reach the
// client's overlay slot.

#include "design/overlay/overlay_slot.h"
#include "library/download/book_download_state_notifier.h"
#include "library/download/download_info_body_state.h"
#include "service/models/book/book_model.h"
#include "support/running_client.h"
#include "ui/downloads/download_panel_state.h"

#include <QQmlComponent>

#include <memory>

using namespace tindral;
using namespace tindral::test;

// One queue item is followed from an empty panel to the toast its tap raises; each step builds on
// the state left by the one before, so the order matters.
class TestDownloadPanelWiring : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it constructs the application object, early enough for the
    // rendering choice to apply to the client's window.
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void panelInTheRunningClient()
    {
        RunningClient client;
        QVERIFY(client.start());
        QQuickWindow *window = client.window();
        Container &container = client.container();

        QQmlComponent component(client.engine());
        // The QML is compiled from this string; the URL only serves as its base address and as the
        // name in error messages.
        component.setData("import Tindral.Ui\nDownloadInfoView { objectName: \"wiredPanel\" }\n",
                          QUrl(QStringLiteral("qrc:/download_panel_wiring_test.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The caller owns what create() returns. Declared after the client, the view is destroyed
        // before the client and its engine.
        std::unique_ptr<QObject> created(component.create());
        auto *view = qobject_cast<QQuickItem *>(created.get());
        QVERIFY(view);
        // This sets the visual parent only; ownership stays with the unique_ptr.
        view->setParentItem(window->contentItem());
        auto *panel = view->property("panelState").value<ui::DownloadPanelState *>();
        QVERIFY(panel);
        QVERIFY(panel->isEmpty());
        QCOMPARE(view->implicitHeight(), 0.0);

        auto done = std::make_shared<BookModel>(QStringLiteral("B1"));
        done->contentName = QStringLiteral("다 받은 책");
        // The view already exists, so its height going from 0 to 44 shows that it follows the
        // queue live. Both checks run without waiting, so the update has to arrive synchronously.
        container.read<library::BookDownloadStateNotifier>().updateState(BookDownloadState::done, done, 1.0);
        QCOMPARE(panel->itemCount(), 1);
        QCOMPARE(view->implicitHeight(), 44.0);

        // The expanded flag is the client's one.
        panel->toggleExpanded();
        QVERIFY(container.read<library::DownloadInfoBodyOpenState>().value());

        QCOMPARE(panel->tap(panel->model()->rows().front().key), ui::DownloadPanelState::TapAction::toastDone);
        auto &slot = container.read<design::OverlaySlot>();
        // The tap's result is compared at once, while the slot's message is polled for up to 10
        // seconds with events running.
        QTRY_COMPARE_WITH_TIMEOUT(slot.message(), QStringLiteral("다운로드가 완료된 책입니다."), 10000);
        QCOMPARE(slot.kind(), design::OverlayKind::toast);
    }
};

QTEST_MAIN(TestDownloadPanelWiring)
#include "tst_download_panel_wiring.moc"
