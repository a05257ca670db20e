// The device prompt over the real main web view: "내 기기 관리 >" closes the dialog first, and
// only then does the web view load the device page from the web host.

#include "design/design_system.h"
#include "design/modal/modal_host.h"
#include "dialog_render_fixture.h"
#include "ui/dialogs/prompt_modals.h"
#include "web_view_fixture.h"

#include <QCoroTask>
#include <QQuickView>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;

// Runs one end-to-end case in a real window: a fixture supplies the engine, container, web view
// controller and fake web host, and a QML page on that same engine draws the dialogs. The click on
// the confirm button ends the modal, and the host's request log then shows when the page was asked
// for.
class TestPromptDialogsWeb : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it builds the application object, which is when Qt WebEngine
    // has to be initialized.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void deviceRegisterClosesBeforeThePageLoads()
    {
        WebViewFixture f;
        design::installDesignSystem(f.engine, f.container);
        design::registerDesignServices(f.container);
        f.container.registerRef<MainWebviewController>(*f.controller);
        QVERIFY(f.start());

        // Declared after the fixture, so it is destroyed before the engine it borrows.
        QQuickView view(&f.engine, nullptr);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(900, 700);
        QQmlComponent component(&f.engine);
        component.setData(DialogRenderer::kPageQml, QUrl(QStringLiteral("qrc:/prompt_web_test.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        view.setContent(component.url(), &component, component.create());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The task is kept, not awaited here: it finishes only once the dialog is answered.
        design::ModalHost &host = f.container.read<design::ModalHost>();
        auto answer = host.showModal(ui::deviceRegisterModalSpec());
        QTRY_VERIFY_WITH_TIMEOUT(DialogRenderer::findIn(view.rootObject(), QStringLiteral("deviceRegisterModal")),
                                 10000);
        QQuickItem *confirm = DialogRenderer::findIn(view.rootObject(), QStringLiteral("confirmButton"));
        QVERIFY(confirm);
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          confirm->mapToScene({confirm->width() / 2, confirm->height() / 2}).toPoint());

        // Neither check waits, and both must precede waitFor, which spins the event loop and could
        // let the page request through.
        QVERIFY(host.dialogs().isEmpty());
        QCOMPARE(f.service.requests(FakeHost::web, QStringLiteral("/v3/device")).size(), 0);
        QVERIFY(!QCoro::waitFor(std::move(answer)).isValid());
        QTRY_VERIFY_WITH_TIMEOUT(f.loads(QStringLiteral("/v3/device")) >= 1, WebViewFixture::kPageTimeoutMs);
        QCOMPARE(f.controller->webUri(), f.web(QStringLiteral("/v3/device")));
        QVERIFY(f.idle());
    }
};

QTEST_MAIN(TestPromptDialogsWeb)
#include "tst_prompt_dialogs_web.moc"
