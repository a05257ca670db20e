// The splash screen as the running client draws it: the step line with its number, the progress
// line only for downloads and extractions, their places from the bottom, and the brand colours.
// Each state is also kept as a picture in the build folder's screenshots for a person to look at.

#include "held_splash.h"
#include "shell/startup/app_startup.h"
#include "shell/state/splash_progress.h"
#include "support/local_service.h"
#include "support/quick_items.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// Before the first use below: a later declaration would come after the type's first instantiation.
Q_DECLARE_METATYPE(tindral::shell::AppUpdateStatus)

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

// Distance from the item's bottom edge to the window's.
qreal fromBottom(QQuickItem *item, QQuickWindow *window)
{
    return window->height() - item->mapToScene(QPointF(0, item->height())).y();
}

} // namespace

class TestSplashScreen : public QObject
{
    Q_OBJECT

public:
    static void initMain() { qputenv("QT_QUICK_BACKEND", "software"); }

private:
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<test::LocalService> m_local;
    std::unique_ptr<AppStartup> m_startup;
    QQuickWindow *m_window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_local = std::make_unique<test::LocalService>();
        m_startup = std::make_unique<AppStartup>(m_argc, m_argv, EnvFile());
        test::holdSplash(m_startup->container());
        QVERIFY(QCoro::waitFor(m_startup->start()));
        m_window = m_startup->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(test::findQuickItem(m_window->contentItem(), u"splashStep"_s), 10000);
    }

    void cleanupTestCase()
    {
        m_startup.reset();
        m_local.reset();
    }

    void states_data()
    {
        QTest::addColumn<AppUpdateStatus>("status");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("progress"); // empty: no progress line
        QTest::newRow("idle") << AppUpdateStatus::idle << 0 << u"앱을 초기화 하는 중입니다. [1/10]"_s << QString();
        QTest::newRow("checkVersion") << AppUpdateStatus::checkVersion << 0
                                      << u"업데이트 버전을 확인하고 있습니다. [2/10]"_s << QString();
        QTest::newRow("pdfReaderUnZip") << AppUpdateStatus::pdfReaderUnZip << 37
                                        << u"뷰어 사용을 위한 프로그램을 다운로드중입니다. [4/10]"_s
                                        << u"PDF 리더 압축해제 중... 37%"_s;
        QTest::newRow("autoLogin") << AppUpdateStatus::autoLogin << 37
                                   << u"자동 로그인 여부를 확인하는 중입니다. [9/10]"_s << QString();
    }

    void states()
    {
        QFETCH(AppUpdateStatus, status);
        QFETCH(int, percent);
        QFETCH(QString, step);
        QFETCH(QString, progress);
        Container &container = m_startup->container();
        container.read<AppUpdateStatusState>().setValue(status);
        container.read<FileDownloadPercentState>().setValue(percent);

        QQuickItem *root = m_window->contentItem();
        QQuickItem *stepLine = test::findQuickItem(root, u"splashStep"_s);
        QQuickItem *progressLine = test::findQuickItem(root, u"splashProgress"_s);
        QQuickItem *build = test::findQuickItem(root, u"splashBuild"_s);
        QQuickItem *logo = test::findQuickItem(root, u"splashLogo"_s);
        QVERIFY(stepLine && progressLine && build && logo);
        QTRY_COMPARE_WITH_TIMEOUT(stepLine->property("text").toString(), step, 10000);
        QCOMPARE(progressLine->isVisible(), !progress.isEmpty());
        if (!progress.isEmpty())
            QCOMPARE(progressLine->property("text").toString(), progress);

        // The lines sit 54 above the bottom (with a 4-pixel gap below a progress line); the build 30.
        QQuickItem *lowest = progress.isEmpty() ? stepLine : progressLine;
        // Layout follows the change at the next polish.
        QTRY_COMPARE_WITH_TIMEOUT(fromBottom(lowest, m_window), progress.isEmpty() ? 54.0 : 58.0, 10000);
        QCOMPARE(fromBottom(build, m_window), 30.0);
        QCOMPARE(build->property("text").toString(), QStringLiteral(TINDRAL_VERSION));
        QCOMPARE(build->opacity(), 0.5);
        QCOMPARE(QSizeF(logo->width(), logo->height()), QSizeF(80, 80));
        const QPointF logoCentre = logo->mapToScene(QPointF(40, 40));
        QCOMPARE(logoCentre.x(), m_window->width() / 2.0);
        // 100 above the logo, 140 below: the logo's centre is 20 above the window's.
        QCOMPARE(logoCentre.y(), m_window->height() / 2.0 - 20);

        // The routed page fades in.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->grabWindow().pixel(5, 5), qRgb(0xFF, 0xEF, 0x00), 10000);
        const QImage image = m_window->grabWindow();
        QDir().mkpath(QStringLiteral(TINDRAL_SCREENSHOT_DIR));
        image.save(QStringLiteral(TINDRAL_SCREENSHOT_DIR "/splash-%1.png").arg(QLatin1String(QTest::currentDataTag())));
    }
};

QTEST_MAIN(TestSplashScreen)

#include "tst_splash_screen.moc"
