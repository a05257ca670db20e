/*
 * Looks up a named text style in a constant table and turns a style into a QFont. The lookup
 * copies the row's numbers into a TextStyle and leaves the family at its default; an unknown name
 * gives no value. A QFont has no line height, so views must take that from the style separately.
 */
#include "design/tokens/text_styles.h"

#include <array>

namespace tindral::design {

namespace {

// Letter spacing is in pixels. Heights written as fractions keep a whole line height: 36 × 46/36
// gives 46 pixels.
constexpr std::array<TextStyleInfo, 17> kTable{{
    {"display5", "Display 5", 40, 700, -0.08, 1.3},
    {"display4", "Display 4", 36, 700, -0.072, 46.0 / 36},
    {"display3", "Display 3", 32, 700, -0.064, 1.3125},
    {"display2", "Display 2", 28, 700, -0.056, 38.0 / 28},
    {"display1", "Display 1", 24, 700, -0.048, 34.0 / 24},
    {"headline", "Headline", 20, 700, -0.04, 1.4},
    {"subhead3", "Subhead 3", 16, 700, -0.032, 1.5},
    {"subhead2", "Subhead 2", 14, 700, -0.028, 20.0 / 14},
    {"subhead1", "Subhead 1", 12, 700, -0.024, 1.5},
    {"bodyLong2", "Body-long 2", 16, 400, -0.032, 1.75},
    {"body2", "Body 2", 16, 400, -0.032, 1.5},
    {"bodyLong1", "Body-long 1", 14, 400, -0.032, 24.0 / 14},
    {"body1", "Body 1", 14, 400, -0.036, 20.0 / 14},
    {"caption2", "Caption 2", 12, 400, -0.024, 1.5},
    {"caption1", "Caption 1", 10, 400, -0.02, 1.4},
    {"headlineRegular", "", 20, 400, -0.04, 1.4},
    {"display1Regular", "", 24, 400, -0.048, 34.0 / 24},
}};

} // namespace

QFont TextStyle::font() const
{
    QFont f(family);
    // Qt rejects pixel sizes of 0 or less, so a size that rounds to 0 becomes 1.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

std::span<const TextStyleInfo> textStyleTable() { return kTable; }

std::optional<TextStyle> textStyle(const QString &factory)
{
    for (const TextStyleInfo &info : kTable) {
        if (factory == QLatin1String(info.factory)) {
            TextStyle style;
            style.name = factory;
            style.size = info.size;
            style.weight = info.weight;
            style.letterSpacing = info.letterSpacing;
            style.height = info.height;
            return style;
        }
    }
    return std::nullopt;
}

} // namespace tindral::design
