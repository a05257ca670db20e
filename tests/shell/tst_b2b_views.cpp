// The certification screens and the two information dialogs as QML draws them: each loads
// without errors over its C++ state, the buttons follow that state (disabled until an id and the
// consent, or six digits), a filled screen sends through its button, and the update history
// shows a single entry without its list. Each look is kept as a picture in the screenshots.

#include "design/design_system.h"
#include "platform/folder_opener.h"
#include "service/neighbours/overlays.h"
#include "shell/about/about_dialogs.h"
#include "shell/about/update_list_state.h"
#include "shell/about/version_info.h"
#include "shell/b2b/b2b_certification_state_notifier.h"
#include "shell/b2b/b2b_screen_support.h"
#include "shell/b2b/b2b_screens.h"
#include "shell/router/route_notifier.h"
#include "shell/shell_context.h"
#include "storage/app_database.h"
#include "storage/pref_helper.h"
#include "support/quick_items.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

// Draws the window once more through grabWindow and writes what it shows as a PNG. Neither the
// folder nor the save is checked, so the pictures are for looking at and a missing one does not
// fail a test.
void saveScreenshot(QQuickWindow &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(TINDRAL_SCREENSHOT_DIR));
    window.grabWindow().save(QStringLiteral(TINDRAL_SCREENSHOT_DIR "/%1.png").arg(name));
}

// One engine and one window over a container with fresh stores. Members go in reverse order of
// declaration: the window before the engine, the engine before the container its context was
// given, and the temporary folder last, after the stores that keep files in it. Moving a member
// can break that.
struct ViewFixture
{
    ViewFixture()
    {
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        prefs->init(std::make_unique<storage::AppDatabase>(dir.filePath(u"db.sqlite"_s)),
                    std::make_unique<platform::SettingsKeyValueStore>(dir.filePath(u"store.ini"_s)));
        container.put(std::make_unique<b2b::B2BDomains>(
            b2b::B2BDomains{{u"@hanbit-partners.co.kr"_s, u"@seorin-group.com"_s, u"@nuri-works.kr"_s}}));
        // Registered by reference, so the monitor is declared above the container and outlives it.
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        design::installDesignSystem(engine, container);
        ShellContext::attach(engine, container);
        window.resize(640, 720);
        window.show();
    }
    // The shown item has a parent item but no owner: it goes before the window and the engine.
    ~ViewFixture() { delete current; }

    // Creates `component` (an address, or QML text) as the window's only content.
    QQuickItem *show(const QString &source, const QVariantMap &properties = {}, bool inlineText = false)
    {
        // Deleting clears the QPointer, so a failure further down leaves nothing shown and the
        // destructor nothing to delete.
        delete current;
        QQmlComponent component(&engine);
        if (inlineText)
            component.setData(source.toUtf8(), QUrl(u"qrc:/b2b_views_test.qml"_s));
        else
            component.loadUrl(QUrl(source));
        // The load has to finish at once: a component still loading is not ready either and gives
        // null here.
        if (!component.isReady()) {
            qWarning() << component.errorString();
            return nullptr;
        }
        QObject *created = component.createWithInitialProperties(properties, engine.rootContext());
        current = qobject_cast<QQuickItem *>(created);
        if (!current)
            return nullptr;
        current->setParentItem(window.contentItem());
        // A view without a size of its own fills the window, 640 by 720. One missing dimension
        // replaces both, while a modal that sizes itself keeps its width, which is how the tests
        // can compare it with 400.
        if (current->width() <= 0 || current->height() <= 0) {
            current->setWidth(window.width());
            current->setHeight(window.height());
        }
        return current;
    }

    // Searches afresh on each call, from the window's content down, so a retrying check finds an
    // item that the view creates later.
    QQuickItem *item(const QString &name) { return test::findQuickItem(window.contentItem(), name); }

    test::TempAppDir dir;
    test::FakeConnectivityMonitor monitor;
    Container container;
    storage::PrefHelper *prefs = nullptr;
    QQmlEngine engine;
    QQuickWindow window;
    QPointer<QQuickItem> current;
};

} // namespace

class TestB2BViews : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls this before the application object exists, early enough for Qt Quick to pick
    // its software renderer, which needs no graphics hardware.
    static void initMain() { qputenv("QT_QUICK_BACKEND", "software"); }

private Q_SLOTS:
    // A script error in a view is a failure, not a line in the output.
    void init() { QTest::failOnWarning(QRegularExpression(u"Error|Cannot read|is not a function|Unable to assign"_s)); }

    void emailScreen()
    {
        ViewFixture f;
        QQuickItem *screen = f.show(QString::fromLatin1(b2b::B2BScreens::kEmailScreen));
        QVERIFY(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QQuickItem *button = f.item(u"sendButton"_s);
        QVERIFY(button);
        QCOMPARE(button->property("isEnabled").toBool(), false);
        saveScreenshot(f.window, u"b2b_email_empty"_s);

        // The QML root exposes its C++ state as a property; value() gives null when the object is
        // of another type.
        auto *state = screen->property("state").value<b2b::B2BEmailScreenState *>();
        QVERIFY(state);
        state->setIdText(u"member"_s);
        // An id without the consent is not enough. The binding has run by the time the setter
        // returns, so the button is compared at once.
        QCOMPARE(button->property("isEnabled").toBool(), false);
        state->setAgreed(true);
        QCOMPARE(button->property("isEnabled").toBool(), true);
        // The field is given time to take the text, so that the picture below shows it filled in.
        QTRY_COMPARE_WITH_TIMEOUT(f.item(u"idField"_s)->property("text").toString(), u"member"_s, 10000);
        saveScreenshot(f.window, u"b2b_email_filled"_s);
    }

    void certificationScreen()
    {
        ViewFixture f;
        QQuickItem *screen = f.show(QString::fromLatin1(b2b::B2BScreens::kCertificationScreen));
        QVERIFY(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The countdown stands at its full 30 minutes when the screen appears, the same span the
        // expiry dialog names.
        QCOMPARE(f.item(u"remainingTime"_s)->property("text").toString(), u"30:00"_s);
        QCOMPARE(f.item(u"confirmButton"_s)->property("isEnabled").toBool(), false);
        saveScreenshot(f.window, u"b2b_certification_empty"_s);

        auto *state = screen->property("state").value<b2b::B2BCertificationScreenState *>();
        QVERIFY(state);
        state->setCode(u"493817"_s);
        QCOMPARE(f.item(u"confirmButton"_s)->property("isEnabled").toBool(), true);
        saveScreenshot(f.window, u"b2b_certification_filled"_s);
    }

    void failureDialogs_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("picture");
        // The doubled backslash leaves a backslash and an n in the text; the QML string literal it
        // is pasted into turns them into the line break.
        QTest::newRow("wrong code") << u"인증 실패"_s << u"올바르지 않은 인증번호입니다\\n다시 확인 후 입력해주세요."_s
                                    << u"b2b_dialog_wrong_code"_s;
        QTest::newRow("expired") << u"인증 시간 만료"_s
                                 << u"30분 지나 인증 시간이 만료되었습니다.\\n인증번호를 재발송 받아서 인증해 주세요."_s
                                 << u"b2b_dialog_expired"_s;
    }

    void failureDialogs()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, picture);
        ViewFixture f;
        // Title and message are pasted in unescaped, so a double quote in a row would end the QML
        // string early.
        const QString qml = u"import QtQuick\nimport Tindral.Design\nTextModal { x: 156; y: 200; title: \""_s + title
            + u"\"; subtitle: \""_s + message
            + u"\"; type: Modal.ModalType.primaryTwoButton; confirmButtonTitle: \"인증번호 재발송\" }"_s;
        QVERIFY(f.show(qml, {}, true));
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        saveScreenshot(f.window, picture);
    }

    void updateListModal_data()
    {
        QTest::addColumn<QByteArray>("asset");
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("single");
        QTest::newRow("one entry") << QByteArray(R"({"data":[{"version":"1.0.0","contentList":["처음 선보입니다."]}]})")
                                   << false << true;
        QTest::newRow("two entries") << QByteArray(
            R"({"data":[{"version":"1.1.0","contentList":["a","b"]},{"version":"1.0.0"}]})")
                                     << true << false;
        QTest::newRow("none") << QByteArray(R"({"data":[]})") << false << false;
    }

    void updateListModal()
    {
        QFETCH(QByteArray, asset);
        QFETCH(bool, list);
        QFETCH(bool, single);
        ViewFixture f;
        QTemporaryDir dir;
        QFile file(dir.filePath(u"u.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(asset);
        file.close();
        // Reads the file written above, which is closed first so that the whole text is on disk.
        about::UpdateListModalState state{storage::UpdateRepository(file.fileName())};
        state.loadUpdateList();

        // The state goes in as an initial property, before the bindings run; were it set
        // afterwards, they would first run without it, and a "Cannot read" warning fails the test.
        QQuickItem *modal = f.show(QString::fromLatin1(about::kUpdateListModal),
                                   {{u"state"_s, QVariant::fromValue<QObject *>(&state)}});
        QVERIFY(modal);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QCOMPARE(modal->width(), 400.0);
        // isVisible() counts the parents too: an item inside a hidden one reads false. At most one
        // of the two is visible, and with no entries neither is.
        QCOMPARE(f.item(u"updateList"_s)->isVisible(), list);
        QCOMPARE(f.item(u"singleEntry"_s)->isVisible(), single);
        if (list)
            QCOMPARE(f.item(u"updateList"_s)->height(), 200.0);
        // One row keeps the picture, as the file name is the same for all of them.
        if (QByteArray(QTest::currentDataTag()) == "two entries")
            saveScreenshot(f.window, u"update_list_modal"_s);
    }

    void versionListModal()
    {
        ViewFixture f;
        about::VersionListModalState state(f.container, u"1.2.3"_s, f.dir.path());
        QVERIFY(QDir().mkpath(f.dir.filePath(u"pspdf_reader"_s)));
        const QJsonObject set{{u"pspdf"_s, QJsonObject{{u"version"_s, u"2.1.0"_s}}},
                              {u"epub"_s, QJsonObject{{u"version"_s, u"3.0.1"_s}}}};
        state.applyManifest(TindralReaderVersionModel::fromJson(QJsonObject{{u"release"_s, set}}));
        QCOMPARE(state.entries().size(), 14);
        QQuickItem *modal = f.show(QString::fromLatin1(about::kVersionListModal),
                                   {{u"state"_s, QVariant::fromValue<QObject *>(&state)}});
        QVERIFY(modal);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QCOMPARE(modal->width(), 400.0);
        // The lines may be created after the window is exposed, so the first one is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(f.item(u"versionLine"_s), 10000);
        saveScreenshot(f.window, u"version_list_modal"_s);
    }
};

// Makes a GUI application, which a QQuickWindow needs, and runs initMain ahead of it.
QTEST_MAIN(TestB2BViews)
#include "tst_b2b_views.moc"
