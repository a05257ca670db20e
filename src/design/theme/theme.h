#pragma once

// The one theme object of the views: the current colour set, asset set and type scale, the
// appearance choice, and the 200 ms linear animation between the light and the dark set.
// QML reaches it as the singleton Theme of Tindral.Design; C++ owns it (in the container).

#include "design/theme/dark_mode_type.h"
#include "design/theme/theme_tokens.h"
#include "service/container/container.h"

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tindral::design {

class SystemAppearance;
class ThemeModeNotifier;

class Theme final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(tindral::design::dark_mode::DarkModeType mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(tindral::design::ThemeColors *colors READ colors CONSTANT)
    Q_PROPERTY(tindral::design::ThemeAssets *assets READ assets CONSTANT)
    Q_PROPERTY(tindral::design::ThemeText *text READ text CONSTANT)
    Q_PROPERTY(tindral::design::ThemeFixed *fixed READ fixed CONSTANT)

public:
    static constexpr int kAnimationMs = 200;

    Theme(ThemeModeNotifier &mode, SystemAppearance &system, QObject *parent = nullptr);
    ~Theme() override;

    // QML singleton factory: the theme of the container installed for that engine.
    static Theme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The appearance the theme is heading for (the end of a running animation).
    [[nodiscard]] bool isDark() const { return m_dark; }
    [[nodiscard]] DarkModeType mode() const;
    [[nodiscard]] ThemeColors *colors() { return &m_colors; }
    [[nodiscard]] ThemeAssets *assets() { return &m_assets; }
    [[nodiscard]] ThemeText *text() { return &m_text; }
    [[nodiscard]] ThemeFixed *fixed() { return &m_fixed; }
    [[nodiscard]] const CustomColors &currentColors() const { return m_colors.current(); }
    [[nodiscard]] const CustomAssets &currentAssets() const { return m_assets.current(); }
    [[nodiscard]] QVariantAnimation &animation() { return m_animation; }

    // An asset path → its resource URL; with a visible tint, a tinted copy.
    Q_INVOKABLE QUrl assetUrl(const QString &path, const QColor &tint = QColor()) const;
    // The dark-mode setting: choose and store (a DarkModeType value; others are ignored).
    Q_INVOKABLE void selectMode(int mode);
    Q_INVOKABLE QString modeTitle(int mode) const;
    Q_INVOKABLE QString modeDescription(int mode) const;
    // A token's value in the light or the dark set, whatever the current theme.
    Q_INVOKABLE QColor lightColor(const QString &field) const;
    Q_INVOKABLE QColor darkColor(const QString &field) const;

Q_SIGNALS:
    void darkChanged();
    void modeChanged();

private:
    void applyBrightness();
    void onAnimationValue(const QVariant &value);

    ThemeModeNotifier &m_mode;
    SystemAppearance &m_system;
    ThemeColors m_colors;
    ThemeAssets m_assets;
    ThemeText m_text;
    ThemeFixed m_fixed;
    QVariantAnimation m_animation;
    CustomColors m_from = CustomColors::light();
    bool m_dark = false;
};

} // namespace tindral::design

template<>
struct tindral::Provider<tindral::design::Theme>
{
    static std::unique_ptr<design::Theme> create(Container &container);
};
