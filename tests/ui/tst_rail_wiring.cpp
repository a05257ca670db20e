// The rail screen in the client as main() assembles it: after the sign-in the router shows the
// registered rail screen around the routed page (the main web view screen with the view), its tabs
// select, its toggle opens the drawer and a queued download brings the panel in.

#include "library/download/book_download_state_notifier.h"
#include "service/models/book/book_model.h"
#include "shell/router/route_notifier.h"
#include "shell/state/main_rail_state.h"
#include "shell/window/key_util.h"
#include "support/quick_items.h"
#include "support/running_client.h"
#include "ui/web_view/web_view_controller_state_notifier.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

class TestRailWiring : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void railInTheRunningClient()
    {
        RunningClient client;
        QVERIFY(client.start());
        QVERIFY(client.signIn());
        QQuickWindow *window = client.window();
        Container &container = client.container();
        shell::AppRouter &router = *container.read<shell::RouteNotifier>().router();

        QTRY_COMPARE_WITH_TIMEOUT(router.location(), shell::routes::mainWebview, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"mainRailScreen"_s), 10000);
        // The stand-in is not used, and the hot keys are the rail screen's.
        QVERIFY(!container.read<shell::KeyUtil>().registered().isEmpty());
        // The rail reads the location as it is when it loads: the sign-in screen is not made again
        // inside it (its terms dialog would come back over the rail). A screen made there asks for
        // the terms through a call queued as it completes; a call queued now runs after that one.
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"viewArea"_s), 10000);
        const auto turned = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            window, [turned] { *turned = true; }, Qt::QueuedConnection);
        QVERIFY(QTest::qWaitFor([turned] { return *turned; }, 5000));
        QVERIFY(container.read<design::ModalHost>().dialogs().isEmpty());
        QVERIFY(!client.find(u"authScreen"_s));
        // The routed page is the main web view screen, showing the controller's one view.
        auto *controller = container.find<ui::webview::WebViewControllerStateNotifier>();
        QVERIFY(controller);
        QQuickItem *view = controller->view();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->parentItem(), client.find(u"viewArea"_s), 10000);
        QVERIFY(view->isVisible());

        clickCentre(window, client.find(u"railTab_%1"_s.arg(int(GnbTab::search))));
        QTRY_COMPARE_WITH_TIMEOUT(container.read<shell::MainRailState>().tab(), GnbTab::search, 10000);
        QCOMPARE(router.location(), shell::routes::mainWebview);

        clickCentre(window, client.find(u"drawerToggle"_s));
        QTRY_VERIFY_WITH_TIMEOUT(container.read<shell::MainRailDrawerVisibilityState>().visible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"mainRailDrawer"_s), 10000);
        clickCentre(window, client.find(u"drawerToggle"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!client.find(u"mainRailDrawer"_s), 10000);

        auto book = std::make_shared<BookModel>(u"B1"_s);
        book->contentName = u"다 받은 책"_s;
        container.read<library::BookDownloadStateNotifier>().updateState(BookDownloadState::done, book, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"downloadPanelBox"_s), 10000);
        QQuickItem *box = client.find(u"downloadPanelBox"_s);
        QTRY_COMPARE_WITH_TIMEOUT(box->mapToScene(QPointF(0, box->height())).y(), window->height() - 16.0, 10000);
    }
};

QTEST_MAIN(TestRailWiring)
#include "tst_rail_wiring.moc"
