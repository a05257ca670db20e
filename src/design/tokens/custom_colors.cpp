/*
 * Supplies the theme colours and blends one set into another, channel by channel. A single
 * constant table feeds everything: lookups by token or field name read its rows, and the light and
 * dark sets each copy one colour column into an array indexed by token. Blending walks two such
 * arrays in step and returns a new set, leaving the shared ones untouched. Row order matters,
 * because the lookup by token uses the token's value as the row number.
 */
#include "design/tokens/custom_colors.h"

#include <algorithm>
#include <cmath>

namespace tindral::design {

namespace {

using enum ColorToken;

// Rows must stay in the order of ColorToken, since colorTokenInfo indexes this array directly; a
// swapped pair would return the wrong row there while the light and dark sets still came out
// right. The fixed and palette rows repeat one colour in both columns, which keeps them steady
// during a theme blend.
constexpr std::array<ColorTokenInfo, kColorTokenCount> kTable{{
    {uiBackground, "uiBackground", "ui-background", 0xFFFFFFFF, 0xFF171717},
    {ui01, "ui01", "ui-01", 0xFFFBFBFB, 0xFF242424},
    {ui02, "ui02", "ui-02", 0xFFF7F7F7, 0xFF333333},
    {ui03, "ui03", "ui-03", 0xFFF2F2F2, 0xFF3D3D3D},
    {ui04, "ui04", "ui-04", 0xFFEFEFEF, 0xFF555555},
    {ui05, "ui05", "ui-05", 0xFFECECEC, 0xFF6F6F6F},
    {ui06, "ui06", "ui-06", 0xFFDFDFDF, 0xFF8B8B8B},
    {ui07, "ui07", "ui-07", 0xFFC1C1C1, 0xFFA5A5A5},
    {ui08, "ui08", "ui-08", 0xFF555555, 0xFFC1C1C1},
    {ui09, "ui09", "ui-09", 0xFF333333, 0xFFECECEC},
    {ui10, "ui10", "ui-10", 0xFF242424, 0xFFF2F2F2},
    {uiUp, "uiUp", "ui-up", 0xFFFFFFFF, 0xFF242424},
    {uiUp01, "uiUp01", "ui-up-01", 0xFFFFFFFF, 0xFF333333},
    {uiUp02, "uiUp02", "ui-up-02", 0xFFFFFFFF, 0xFF3D3D3D},
    {uiUp03, "uiUp03", "ui-up-03", 0xFFFFFFFF, 0xFF555555},
    {uiUp04, "uiUp04", "ui-up-04", 0xFFFFFFFF, 0xFF6F6F6F},
    {primary, "primary", "primary", 0xFFFFEB60, 0xFFFEF08C},
    {secondaryPress, "secondaryPress", "secondary-press", 0xFF242424, 0xFFFFFFFF},
    {secondary, "secondary", "secondary", 0xFF333333, 0xFFFBFBFB},
    {tertiaryPress, "tertiaryPress", "tertiary-press", 0xFFF7F7F7, 0xFF333333},
    {tertiary, "tertiary", "tertiary", 0xFFFFFFFF, 0xFF171717},
    {primaryPress, "primaryPress", "primary-press", 0xFFFFE04B, 0xFFFFF7BF},
    {danger, "danger", "danger", 0xFFDF1D1D, 0xFFF5511D},
    {dangerPress, "dangerPress", "dangerPress", 0xFFBC1A1A, 0xFFEB683F},
    {cancel, "cancel", "cancel", 0xFFC1C1C1, 0xFF6F6F6F},
    {cancelPress, "cancelPress", "cancel-press", 0xFFA5A5A5, 0xFF8B8B8B},
    {success, "success", "success", 0xFF0073CB, 0xFF469FE3},
    {error, "error", "error", 0xFFF05C2E, 0xFFFF784D},
    {textStrong, "textStrong", "text-strong", 0xFF000000, 0xFFFFFFFF},
    {text01, "text01", "text-01", 0xFF242424, 0xFFFBFBFB},
    {text02, "text02", "text-02", 0xFF555555, 0xFFDFDFDF},
    {text03, "text03", "text-03", 0xFF6F6F6F, 0xFFC1C1C1},
    {text04, "text04", "text-04", 0xFF8B8B8B, 0xFFA5A5A5},
    {fieldReadonly, "fieldReadonly", "field-readonly", 0xFFECECEC, 0xFF333333},
    {placeholder, "placeholder", "placeholder", 0xFFC1C1C1, 0xFF8B8B8B},
    {audio, "audio", "audio", 0xFFA451F7, 0xFFB773FB},
    {myaudio, "myaudio", "myaudio", 0xFF533670, 0xFF6E5784},
    {chatbook, "chatbook", "chatbook", 0xFFEB683F, 0xFFEB683F},
    {focus, "focus", "focus", 0xFF469FE3, 0xFF81BFEF},
    {fixed01, "fixed01", "", 0xFFFF7A5A, 0xFFFF7A5A},
    {fixed02, "fixed02", "", 0xFF171717, 0xFF171717},
    {fixed03, "fixed03", "", 0xFFA7A39A, 0xFFA7A39A},
    {fixed04, "fixed04", "", 0xFFF7F7F7, 0xFFF7F7F7},
    {fixed05, "fixed05", "", 0xFFFFFFFF, 0xFFFFFFFF},
    {fixed06, "fixed06", "", 0xB2B0B3BC, 0xB2B0B3BC},
    {fixed07, "fixed07", "", 0xFFFFFFFF, 0xFFFFFFFF},
    {palette01, "palette01", "", 0xFFD9D6CE, 0xFFD9D6CE},
    {palette02, "palette02", "", 0xFFAFA6C6, 0xFFAFA6C6},
    {palette03, "palette03", "", 0xFFE6AFB7, 0xFFE6AFB7},
    {palette04, "palette04", "", 0xFFC9ACC6, 0xFFC9ACC6},
    {palette05, "palette05", "", 0xFFE9C761, 0xFFE9C761},
    {palette06, "palette06", "", 0xFF7BC282, 0xFF7BC282},
    {palette07, "palette07", "", 0xFF9AD1D9, 0xFF9AD1D9},
    {palette08, "palette08", "", 0xFF96BEE2, 0xFF96BEE2},
    {palette09, "palette09", "", 0xFF6D9FCD, 0xFF6D9FCD},
    {palette10, "palette10", "", 0xFF85A372, 0xFF85A372},
    {palette11, "palette11", "", 0xFFDCAD70, 0xFFDCAD70},
    {palette12, "palette12", "", 0xFFA78B78, 0xFFA78B78},
    {palette13, "palette13", "", 0xFFC77C7C, 0xFFC77C7C},
    {palette14, "palette14", "", 0xFFAA8525, 0xFFAA8525},
}};

// With a = 251, b = 36 and t = 0.5 the sum is 251 - 107.5 = 143.5, which is cut to 143. The clamp
// covers a t slightly outside 0 to 1, as an overshooting animation curve gives: t = 1.2 yields -7,
// which becomes 0 instead of spilling into the neighbouring channels when the colour is packed.
int lerpChannel(int a, int b, double t)
{
    const double v = a + (b - a) * t;
    return std::clamp(int(std::trunc(v)), 0, 255);
}

} // namespace

std::span<const ColorTokenInfo> colorTokenTable() { return kTable; }

// No range check: the token must be one of the declared enumerators.
const ColorTokenInfo &colorTokenInfo(ColorToken token) { return kTable[std::size_t(token)]; }

// Compares with the field column only, so "uiBackground" is found but its showcase label
// "ui-background" is not.
std::optional<ColorToken> colorTokenByField(const QString &field)
{
    for (const ColorTokenInfo &info : kTable) {
        if (field == QLatin1String(info.field))
            return info.token;
    }
    return std::nullopt;
}

// Alpha is blended like the other three channels, without premultiplying. Where both colours agree
// on a channel the difference is 0, so that channel keeps its exact value for every finite t.
QRgb lerpColor(QRgb a, QRgb b, double t)
{
    return qRgba(lerpChannel(qRed(a), qRed(b), t), lerpChannel(qGreen(a), qGreen(b), t),
                 lerpChannel(qBlue(a), qBlue(b), t), lerpChannel(qAlpha(a), qAlpha(b), t));
}

const CustomColors &CustomColors::light()
{
    static const CustomColors set = [] {
        CustomColors c;
        // The token value picks the slot, the same index that rgba() reads and lerp() walks.
        for (const ColorTokenInfo &info : kTable)
            c.m_values[std::size_t(info.token)] = info.light;
        return c;
    }();
    return set;
}

const CustomColors &CustomColors::dark()
{
    static const CustomColors set = [] {
        CustomColors c;
        for (const ColorTokenInfo &info : kTable)
            c.m_values[std::size_t(info.token)] = info.dark;
        return c;
    }();
    return set;
}

// At t = 0 the result equals this set and at t = 1 it equals other, with no rounding left over, so
// operator== can recognise either end of a blend.
CustomColors CustomColors::lerp(const CustomColors *other, double t) const
{
    if (!other)
        return *this;
    CustomColors result;
    // One index can serve both arrays because each set stores a given token in the same slot.
    for (std::size_t i = 0; i < m_values.size(); ++i)
        result.m_values[i] = lerpColor(m_values[i], other->m_values[i], t);
    return result;
}

} // namespace tindral::design
