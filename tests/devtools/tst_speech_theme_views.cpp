// The speech test and the theme read-out of the developer screen: "Play TTS" reaches the
// process's one speech engine (a recording stand-in) with its fixed sentence and settings, a
// failing engine is caught and logged; the read-out shows the member's choice and the desktop's
// brightness as they were when the view was built. The views are drawn offscreen and tapped.

#include "design/theme/dark_mode_type.h"
#include "design/theme/theme_mode_notifier.h"
#include "devtools/devtools_registration.h"
#include "devtools/speech/tts_test_actions.h"
#include "devtools/theme/theme_readout.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/recording_speech_engine.h"
#include "support/render_fixture.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QPalette>

#include <memory>
#include <stdexcept>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using tindral::design::DarkModeType;
using tindral::devtools::ThemeReadout;
using tindral::devtools::TtsTestActions;

namespace {

// An engine whose every call fails, as a backend without voices may.
class FailingSpeechEngine final : public platform::SpeechEngine
{
    Q_OBJECT
public:
    QCoro::Task<void> speak(platform::SpeechRequest) override
    {
        throw std::runtime_error("no voice");
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
};

QPalette desktopPalette(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0));
    palette.setColor(QPalette::WindowText, dark ? QColor(0xf0, 0xf0, 0xf0) : QColor(0x20, 0x20, 0x20));
    return palette;
}

struct Fixture
{
    // `failing`: an engine that throws in place of the recording one.
    explicit Fixture(bool failing = false)
    {
        Container &container = r.container;
        auto owned = std::make_unique<storage::PrefHelper>();
        owned->init();
        container.put(std::move(owned));
        if (failing)
            container.put<platform::SpeechEngine>(std::make_unique<FailingSpeechEngine>());
        else
            engine = static_cast<RecordingSpeechEngine *>(
                &container.put<platform::SpeechEngine>(std::make_unique<RecordingSpeechEngine>()));
        devtools::registerDevtools(container);
    }

    TempAppDir appDir;
    DesignRenderer r;
    RecordingSpeechEngine *engine = nullptr;
};

QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

} // namespace

class TestSpeechThemeViews : public QObject
{
    Q_OBJECT

public:
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void cleanup() { QGuiApplication::setPalette(QPalette()); }

    // The sentence, the speaker and the settings, on the container's engine: no engine of its own.
    void playTtsReachesTheSharedEngine()
    {
        Fixture f;
        TtsTestActions actions(f.r.container);
        QCOMPARE(awaitTask(actions.onTapPlayTTS()), QStringList());
        QCOMPARE(f.engine->calls, QStringList{u"speak"_s});
        const platform::SpeechRequest &sent = f.engine->spoken.first();
        QCOMPARE(sent.speaker, u"Yujin"_s);
        QCOMPARE(sent.text,
                 u"안녕하세요! 이건 테스트에요. 잘되고 있나요? 제 목소리가 잘 들리시나요? 잘 들린다면 대답을 "
                 u"해주세요. 야호~"_s);
        QCOMPARE(sent.speed, 1.0);
        QCOMPARE(sent.volume, 1.0);
        QCOMPARE(sent.pitch, 1.0);
        QCOMPARE(sent.readBrackets, false);
    }

    // A failing engine is caught: one "error: " line, and the process goes on.
    void playTtsFailureIsLogged()
    {
        Fixture f(true);
        TtsTestActions actions(f.r.container);
        QCOMPARE(awaitTask(actions.onTapPlayTTS()), QStringList{u"error: no voice"_s});
    }

    // The drawn button taps the same engine; the log section's button does nothing.
    void viewsOnScreen()
    {
        Fixture f;
        QQuickItem *root = f.r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Devtools\n"
                                    "Rectangle {\n"
                                    "  color: Theme.colors.uiBackground\n"
                                    "  Column { width: parent.width; spacing: 8\n"
                                    "    ThemeView {}\n"
                                    "    TTSView {}\n"
                                    "    LogView { width: parent.width }\n"
                                    "  }\n"
                                    "}\n",
                                    QSize(480, 160));
        QVERIFY(root);
        f.r.click(u"devButton_Play TTS"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.engine->spoken.size(), 1, 10000);
        QCOMPARE(f.engine->spoken.first().speaker, u"Yujin"_s);
        f.r.click(u"devButton_viewerLog"_s);
        QCoreApplication::processEvents();
        QCOMPARE(f.engine->calls, QStringList{u"speak"_s});
        // The two texts of the read-out sit 8 apart in a row.
        QQuickItem *app = f.r.find(u"appThemeText"_s);
        QQuickItem *system = f.r.find(u"systemThemeText"_s);
        QVERIFY(app && system);
        QCOMPARE(system->x() - (app->x() + app->width()), 8.0);
        QCOMPARE(system->y(), app->y());
    }

    // The choice's stored text and the desktop's brightness, each on its own: "system" stays
    // "system" whatever the desktop shows.
    void themeTexts_data()
    {
        QTest::addColumn<DarkModeType>("mode");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("system");
        QTest::newRow("light on light") << DarkModeType::light << false << u"App theme : light"_s
                                        << u"System theme : light"_s;
        QTest::newRow("dark on light") << DarkModeType::dark << false << u"App theme : dark"_s
                                       << u"System theme : light"_s;
        QTest::newRow("system on dark") << DarkModeType::system << true << u"App theme : system"_s
                                        << u"System theme : dark"_s;
        QTest::newRow("light on dark") << DarkModeType::light << true << u"App theme : light"_s
                                       << u"System theme : dark"_s;
    }
    void themeTexts()
    {
        QFETCH(DarkModeType, mode);
        QFETCH(bool, desktopDark);
        QFETCH(QString, app);
        QFETCH(QString, system);
        QGuiApplication::setPalette(desktopPalette(desktopDark));
        Fixture f;
        f.r.container.read<design::ThemeModeNotifier>().select(mode);
        QCOMPARE(ThemeReadout::appThemeText(f.r.container), app);
        QCOMPARE(ThemeReadout::systemThemeText(f.r.container), system);

        QVERIFY(f.r.show("import QtQuick\nimport Tindral.Devtools\nThemeView {}\n", QSize(480, 40)));
        QCOMPARE(textOf(f.r.find(u"appThemeText"_s)), app);
        QCOMPARE(textOf(f.r.find(u"systemThemeText"_s)), system);

        // Built once: a later change of the choice is not followed.
        f.r.container.read<design::ThemeModeNotifier>().select(mode == DarkModeType::dark ? DarkModeType::light
                                                                                          : DarkModeType::dark);
        QCoreApplication::processEvents();
        QCOMPARE(textOf(f.r.find(u"appThemeText"_s)), app);
    }
};

QTEST_MAIN(TestSpeechThemeViews)
#include "tst_speech_theme_views.moc"
