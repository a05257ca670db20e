/*
 * Joins the appearance choice and the desktop's brightness into one dark flag and moves the colour
 * and asset sets towards it. A change of either source runs applyBrightness, which starts the
 * animation; its values then arrive in onAnimationValue, which pushes blended colours and, at the
 * end, the complete target sets.
 */
#include "design/theme/theme.h"

#include "design/design_system.h"
#include "design/theme/system_appearance.h"
#include "design/theme/theme_mode_notifier.h"
#include "design/theme/tinted_image_provider.h"

#include <QEasingCurve>
#include <QJSEngine>
#include <QQmlEngine>

namespace tindral::design {

namespace {

std::optional<DarkModeType> modeFromIndex(int index)
{
    // Relies on light being the first enumerator and system the last: 0 to 2 pass, -1 and 3 give
    // nullopt.
    if (index < int(DarkModeType::light) || index > int(DarkModeType::system))
        return std::nullopt;
    return static_cast<DarkModeType>(index);
}

} // namespace

Theme::Theme(ThemeModeNotifier &mode, SystemAppearance &system, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_system(system)
{
    loadDesignFonts();
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &Theme::onAnimationValue);

    // The first sets are put in place directly, before the sources are connected, so the theme
    // starts in its final colours without an animation.
    m_dark = m_system.drawsDark(m_mode.value());
    m_colors.setCurrent(m_dark ? CustomColors::dark() : CustomColors::light());
    m_assets.setCurrent(m_dark ? CustomAssets::dark() : CustomAssets::light());

    connect(&m_mode, &ThemeModeNotifier::changed, this, [this] {
        // Sent even if the brightness stays, as when dark becomes system on a dark desktop: the
        // setting changed although the colours did not.
        Q_EMIT modeChanged();
        applyBrightness();
    });
    connect(&m_system, &SystemAppearance::changed, this, [this] { applyBrightness(); });
}

Theme::~Theme() = default;

Theme *Theme::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    Container *container = containerForEngine(qmlEngine);
    Q_ASSERT_X(container, "Theme", "installDesignSystem was not called for this engine");
    if (!container)
        return nullptr;
    Theme *theme = &container->read<Theme>();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

DarkModeType Theme::mode() const { return m_mode.value(); }

QUrl Theme::assetUrl(const QString &path, const QColor &tint) const
{
    // A fully transparent tint counts as no tint, like an invalid colour.
    if (tint.isValid() && tint.alpha() > 0)
        return TintedImageProvider::url(path, tint);
    return design::assetUrl(path);
}

void Theme::selectMode(int mode)
{
    if (const auto value = modeFromIndex(mode))
        m_mode.select(*value);
}

QString Theme::modeTitle(int mode) const
{
    const auto value = modeFromIndex(mode);
    // The unqualified title is found in dark_mode through its argument's namespace.
    return value ? title(*value) : QString();
}

QString Theme::modeDescription(int mode) const
{
    const auto value = modeFromIndex(mode);
    return value ? description(*value) : QString();
}

QColor Theme::lightColor(const QString &field) const
{
    const auto token = colorTokenByField(field);
    return token ? CustomColors::light().color(*token) : QColor();
}

QColor Theme::darkColor(const QString &field) const
{
    const auto token = colorTokenByField(field);
    return token ? CustomColors::dark().color(*token) : QColor();
}

void Theme::applyBrightness()
{
    const bool dark = m_system.drawsDark(m_mode.value());
    if (dark == m_dark)
        return;
    // Set before the animation starts, because onAnimationValue chooses its target by this flag.
    m_dark = dark;
    Q_EMIT darkChanged();
    // A change during a running animation starts from the colours on screen now.
    m_from = m_colors.current();
    // start() does nothing on a running animation, so stopping first is what restarts the full 200
    // ms from 0.
    m_animation.stop();
    m_animation.start();
}

void Theme::onAnimationValue(const QVariant &value)
{
    const double t = value.toDouble();
    const CustomColors &target = m_dark ? CustomColors::dark() : CustomColors::light();
    if (t >= 1.0) {
        // The target set itself, paths included: paths only switch once the animation ends.
        m_colors.setCurrent(target);
        m_assets.setCurrent(m_dark ? CustomAssets::dark() : CustomAssets::light());
        return;
    }
    // Paths do not interpolate: the outgoing set stays until the end.
    m_colors.setCurrent(m_from.lerp(&target, t));
}

} // namespace tindral::design

std::unique_ptr<tindral::design::Theme> tindral::Provider<tindral::design::Theme>::create(Container &container)
{
    return std::make_unique<design::Theme>(container.read<design::ThemeModeNotifier>(),
                                           container.read<design::SystemAppearance>());
}
