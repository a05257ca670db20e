// The appearance choice, its preference and the theme that follows it: the 200 ms linear
// animation between the sets, paths switching at its end, and "system" following the palette.

#include "design/design_system.h"
#include "design/theme/system_appearance.h"
#include "design/theme/theme.h"
#include "design/theme/theme_mode_notifier.h"
#include "storage/pref_helper.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::design;

// Follows an appearance choice from the stored text through ThemeModeNotifier to Theme, and on to
// QML bindings. Fixture fills a container with an opened store before anything reads the theme,
// since the starting mode comes from that store. Tests move the theme's animation with
// setCurrentTime instead of waiting, so colours can be compared at exact points. The application
// palette is shared by the whole process and is therefore reset before each test.
Q_DECLARE_METATYPE(tindral::design::DarkModeType)

namespace {

// Dark here means a window colour (0x20) darker than its text (0xEE); systemFollowsThePalette
// expects SystemAppearance to report dark for it.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    return palette;
}

// The reverse relation, window 0xF0 behind text 0x10, under which "system" has to give the light
// theme.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    return palette;
}

// A container with a real preference store in the test's folder.
struct Fixture
{
    // `stored` is written before any notifier or theme is read. Without a value the preference
    // stays missing, which is a different case from a stored empty string.
    explicit Fixture(std::optional<QString> stored = std::nullopt)
    {
        // The container owns the store; `prefs` only points at it and is valid as long as the
        // container lives.
        auto &store = container.put(std::make_unique<storage::PrefHelper>());
        store.init();
        if (stored)
            store.setThemeMode(*stored);
        prefs = &store;
    }
    // Tests call this repeatedly and rely on getting the same Theme each time, for example to move
    // the animation that a QML binding follows.
    Theme &theme() { return container.read<Theme>(); }
    ThemeModeNotifier &mode() { return container.read<ThemeModeNotifier>(); }

    // Declared before the container so that the folder exists when the store opens and is removed
    // only after the store is gone.
    test::TempAppDir dir;
    Container container;
    storage::PrefHelper *prefs = nullptr;
};

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and data row, so the dark palette left by
    // systemFollowsThePalette cannot reach the next test.
    void init() { QGuiApplication::setPalette(lightPalette()); }

    void initialModeFromPreference_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<DarkModeType>("mode");
        QTest::newRow("absent") << std::optional<QString>() << DarkModeType::system;
        QTest::newRow("empty") << std::optional<QString>(QString()) << DarkModeType::system;
        QTest::newRow("light") << std::optional<QString>(QStringLiteral("light")) << DarkModeType::light;
        QTest::newRow("dark") << std::optional<QString>(QStringLiteral("dark")) << DarkModeType::dark;
        QTest::newRow("system") << std::optional<QString>(QStringLiteral("system")) << DarkModeType::system;
        // The match is case-sensitive: "Light" is treated like any unknown text and gives system.
        QTest::newRow("capitalised") << std::optional<QString>(QStringLiteral("Light")) << DarkModeType::system;
        QTest::newRow("unknown") << std::optional<QString>(QStringLiteral("sepia")) << DarkModeType::system;
    }

    void initialModeFromPreference()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(DarkModeType, mode);
        // The mapping is checked alone first, then through a real store, which tells a wrong
        // mapping from a wrong read.
        QCOMPARE(ThemeModeNotifier::modeFromStored(stored), mode);
        Fixture f(stored);
        QCOMPARE(f.mode().value(), mode);
        // An unknown text stays stored until the member picks an option.
        QCOMPARE(f.prefs->getThemeMode(), stored);
    }

    void storedDarkStartsDarkWithoutAnimation()
    {
        Fixture f(QStringLiteral("dark"));
        QVERIFY(f.theme().isDark());
        QVERIFY(f.theme().currentColors() == CustomColors::dark());
        QVERIFY(f.theme().currentAssets() == CustomAssets::dark());
        // Starting dark is not a change of theme, so there is nothing to animate from.
        QCOMPARE(f.theme().animation().state(), QAbstractAnimation::Stopped);
    }

    void selectingStoresTheTextEvenWhenUnchanged()
    {
        Fixture f;
        QSignalSpy changed(&f.mode(), &ThemeModeNotifier::changed);
        f.mode().select(DarkModeType::dark);
        QCOMPARE(f.prefs->getThemeMode(), std::optional<QString>(QStringLiteral("dark")));
        // Changes the store behind the notifier's back. Without this the next check would pass
        // even if the second select wrote nothing.
        f.prefs->setThemeMode(QStringLiteral("stale"));
        f.mode().select(DarkModeType::dark);
        QCOMPARE(f.prefs->getThemeMode(), std::optional<QString>(QStringLiteral("dark")));
        // System to dark counts once; dark to dark writes the text again but gives no signal.
        QCOMPARE(changed.count(), 1);
        // The choice survives a restart: a new store over the same folder reads it back.
        storage::PrefHelper reopened;
        // The first store is still open here, so the choice must already be in the folder and not
        // wait for the store's destruction.
        reopened.init();
        QCOMPARE(ThemeModeNotifier::modeFromStored(reopened.getThemeMode()), DarkModeType::dark);
    }

    void themeChangeAnimatesLinearlyOver200ms()
    {
        Fixture f(QStringLiteral("light"));
        Theme &theme = f.theme();
        QSignalSpy darkChanged(&theme, &Theme::darkChanged);
        theme.selectMode(int(DarkModeType::dark));
        // The signal and isDark() report the target at once, while the colours are still on their
        // way.
        QCOMPARE(darkChanged.count(), 1);
        QVERIFY(theme.isDark());
        QVariantAnimation &animation = theme.animation();
        QCOMPARE(animation.state(), QAbstractAnimation::Running);
        QCOMPARE(animation.duration(), 200);
        QCOMPARE(animation.easingCurve().type(), QEasingCurve::Linear);

        // No event loop runs between these steps, so the animation stands where it is put: 100 of
        // 200 ms on a linear curve is a factor of 0.5.
        animation.setCurrentTime(100);
        QVERIFY(theme.currentColors() == CustomColors::light().lerp(&CustomColors::dark(), 0.5));
        QCOMPARE(theme.colors()->text02(), QColor(0x9A, 0x9A, 0x9A));
        // Paths stay on the outgoing set until the animation ends.
        QVERIFY(theme.currentAssets() == CustomAssets::light());

        // Reaching the full duration stops the animation within this call, which also moves the
        // paths to the dark set.
        animation.setCurrentTime(200);
        QCOMPARE(animation.state(), QAbstractAnimation::Stopped);
        QVERIFY(theme.currentColors() == CustomColors::dark());
        QVERIFY(theme.currentAssets() == CustomAssets::dark());
        QCOMPARE(theme.assets()->share16(), QStringLiteral("assets/images/icon-share-16_1-white.png"));
    }

    void changeDuringAnimationStartsFromTheColoursOnScreen()
    {
        Fixture f(QStringLiteral("light"));
        Theme &theme = f.theme();
        theme.selectMode(int(DarkModeType::dark));
        theme.animation().setCurrentTime(100);
        // A copy, so it keeps the blended colours while the theme moves on.
        const CustomColors halfway = theme.currentColors();
        theme.selectMode(int(DarkModeType::light));
        QCOMPARE(theme.animation().state(), QAbstractAnimation::Running);
        // At time 0 the second animation must show the halfway blend; starting from the full dark
        // set would make the colours jump.
        theme.animation().setCurrentTime(0);
        QVERIFY(theme.currentColors() == halfway);
        theme.animation().setCurrentTime(200);
        QVERIFY(theme.currentColors() == CustomColors::light());
    }

    void systemFollowsThePalette()
    {
        Fixture f(QStringLiteral("system"));
        Theme &theme = f.theme();
        QVERIFY(!theme.isDark());
        QGuiApplication::setPalette(darkPalette());
        QVERIFY(f.container.read<SystemAppearance>().isDark());
        QVERIFY(theme.isDark());
        // A change that comes from the palette is animated too, so it is taken to its end before
        // the colours are compared.
        theme.animation().setCurrentTime(200);
        QVERIFY(theme.currentColors() == CustomColors::dark());
        // An explicit choice ignores the palette.
        theme.selectMode(int(DarkModeType::light));
        QVERIFY(!theme.isDark());
        // The palette is already dark at this point. Going through light first makes both calls
        // real changes that the explicit choice has to withstand.
        QGuiApplication::setPalette(lightPalette());
        QGuiApplication::setPalette(darkPalette());
        QVERIFY(!theme.isDark());
    }

    void withoutPreferenceStoreTheChoiceStillWorks()
    {
        Container container;
        // No store was put into this container, so the mode falls back to system and select has
        // only the running mode to change.
        ThemeModeNotifier &mode = container.read<ThemeModeNotifier>();
        QCOMPARE(mode.value(), DarkModeType::system);
        mode.select(DarkModeType::dark);
        QVERIFY(container.read<Theme>().isDark());
    }

    void qmlSeesTheContainersTheme()
    {
        Fixture f(QStringLiteral("dark"));
        QQmlEngine engine;
        // Has to come before the component is created, so that Theme in QML resolves to the
        // fixture's container.
        installDesignSystem(engine, f.container);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tindral.Design\nQtObject {\n"
                          "  property color background: Theme.colors.uiBackground\n"
                          "  property string share: Theme.assets.share16\n"
                          "  property real bodySize: Theme.text.body1.size\n"
                          "  property int mode: Theme.mode\n"
                          "  function choose(m) { Theme.selectMode(m) }\n}\n",
                          QUrl(QStringLiteral("qrc:/theme_test.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("background").value<QColor>(), QColor(0x17, 0x17, 0x17));
        QCOMPARE(object->property("share").toString(), QStringLiteral("assets/images/icon-share-16_1-white.png"));
        QCOMPARE(object->property("bodySize").toDouble(), 14.0);
        QCOMPARE(object->property("mode").toInt(), int(DarkModeType::dark));
        // An untyped QML function parameter is a QVariant, so the argument must be passed as one
        // for the call to match.
        QMetaObject::invokeMethod(object.get(), "choose", Q_ARG(QVariant, int(DarkModeType::light)));
        // The background binding follows the animated colour and is white only once the change has
        // run to its end.
        f.theme().animation().setCurrentTime(200);
        QCOMPARE(object->property("background").value<QColor>(), QColor(Qt::white));
        QCOMPARE(f.prefs->getThemeMode(), std::optional<QString>(QStringLiteral("light")));
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
