#pragma once

// The colour tokens: 60 colours in a light and a dark set, and their interpolation for the
// theme animation. Values are 32-bit #AARRGGBB.

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace tindral::design {

// Declaration order of the sets; the first 39 are the named tokens the showcase lists.
enum class ColorToken {
    uiBackground,
    ui01,
    ui02,
    ui03,
    ui04,
    ui05,
    ui06,
    ui07,
    ui08,
    ui09,
    ui10,
    uiUp,
    uiUp01,
    uiUp02,
    uiUp03,
    uiUp04,
    primary,
    secondaryPress,
    secondary,
    tertiaryPress,
    tertiary,
    primaryPress,
    danger,
    dangerPress,
    cancel,
    cancelPress,
    success,
    error,
    textStrong,
    text01,
    text02,
    text03,
    text04,
    fieldReadonly,
    placeholder,
    audio,
    myaudio,
    chatbook,
    focus,
    fixed01,
    fixed02,
    fixed03,
    fixed04,
    fixed05,
    fixed06,
    fixed07,
    palette01,
    palette02,
    palette03,
    palette04,
    palette05,
    palette06,
    palette07,
    palette08,
    palette09,
    palette10,
    palette11,
    palette12,
    palette13,
    palette14,
};
inline constexpr int kColorTokenCount = 60;
inline constexpr int kNamedColorTokenCount = 39;

struct ColorTokenInfo
{
    ColorToken token;
    const char *field; // "uiBackground"
    const char *showcaseLabel; // "ui-background"; empty for the fixed colours
    QRgb light;
    QRgb dark;
};

// Every token in declaration order.
[[nodiscard]] std::span<const ColorTokenInfo> colorTokenTable();
[[nodiscard]] const ColorTokenInfo &colorTokenInfo(ColorToken token);
[[nodiscard]] std::optional<ColorToken> colorTokenByField(const QString &field);

// Each channel moves linearly from a (t = 0) to b (t = 1); fractions are cut toward zero.
[[nodiscard]] QRgb lerpColor(QRgb a, QRgb b, double t);

class CustomColors final
{
public:
    [[nodiscard]] static const CustomColors &light();
    [[nodiscard]] static const CustomColors &dark();

    [[nodiscard]] QRgb rgba(ColorToken token) const { return m_values[std::size_t(token)]; }
    [[nodiscard]] QColor color(ColorToken token) const { return QColor::fromRgba(rgba(token)); }

    // This set moved toward other by t; without another set, this set unchanged.
    [[nodiscard]] CustomColors lerp(const CustomColors *other, double t) const;

    bool operator==(const CustomColors &) const = default;

private:
    CustomColors() = default;
    std::array<QRgb, kColorTokenCount> m_values{};
};

} // namespace tindral::design
