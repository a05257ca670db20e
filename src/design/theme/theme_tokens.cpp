/*
 * Swaps the current colour and asset sets, and answers lookups by name from them and from the text
 * styles.
 */
#include "design/theme/theme_tokens.h"

#include "service/log/pagora_log.h"

namespace tindral::design {

void ThemeColors::setCurrent(const CustomColors &colors)
{
    // An equal set sends no signal, which spares the bound views a needless update.
    if (colors == m_colors)
        return;
    m_colors = colors;
    Q_EMIT changed();
}

QColor ThemeColors::byField(const QString &field) const
{
    const auto token = colorTokenByField(field);
    return token ? m_colors.color(*token) : QColor();
}

void ThemeAssets::setCurrent(const CustomAssets &assets)
{
    if (assets == m_assets)
        return;
    m_assets = assets;
    Q_EMIT changed();
}

QString ThemeAssets::byField(const QString &field) const
{
    const auto token = assetTokenByField(field);
    return token ? m_assets.path(*token) : QString();
}

ThemeText::ThemeText(QObject *parent)
    : QObject(parent)
{
    std::size_t i = 0;
    // Rows are copied in table order, which the getters' fixed indices rely on; there must be no
    // more rows than m_styles has places, and each factory name must resolve.
    for (const TextStyleInfo &info : textStyleTable())
        m_styles[i++] = *textStyle(QLatin1String(info.factory));
}

TextStyle ThemeText::byName(const QString &factory) const
{
    if (auto style = textStyle(factory))
        return *style;
    PagoraLog::error(QStringLiteral("Unknown text style ") + factory);
    return *textStyle(QStringLiteral("body1"));
}

} // namespace tindral::design
