/*
 * Stateless bridge from QML to the width and modal layout functions, with text formatting for
 * design values beside it. It converts at the border: a QVariant becomes an optional padding, a
 * breakpoint its name, and a button layout a map.
 */
#include "design/layout/design_rules.h"

#include "design/layout/breakpoints.h"
#include "design/modal/modal_layout.h"
#include "service/json/json_fields.h"

#include <QColor>

#include <cmath>

namespace tindral::design {

int DesignRules::gridColumns(double windowWidth) const { return gridColumnCount(windowWidth); }

int DesignRules::gridRows(int itemCount, int columns) const { return gridRowCount(itemCount, columns); }

QString DesignRules::breakpoint(double windowWidth) const
{
    return QString::fromLatin1(breakpointName(activeBreakpoint(windowWidth)));
}

double DesignRules::sideMargin(double windowWidth, const QVariant &horizontalPadding) const
{
    bool ok = false;
    const double padding = horizontalPadding.toDouble(&ok);
    // An undefined value arrives as an invalid QVariant and null as a null one; both, like text
    // that is not a number, select the width rule, while 0 counts as given.
    const bool given = horizontalPadding.isValid() && !horizontalPadding.isNull() && ok;
    return maxWidthSideMargin(windowWidth, given ? std::optional<double>(padding) : std::nullopt);
}

QVariantMap DesignRules::modalButtons(int type) const
{
    // Only an index inside the enum is cast; any other number goes on as a bare position, so -1
    // gives the lone cancel button.
    const ModalButtonLayout layout = type >= 0 && type < kModalTypeCount
        ? modalButtonLayout(static_cast<ModalType>(type))
        : modalButtonLayout(type);
    return {
        {QStringLiteral("cancel"), layout.cancel},         {QStringLiteral("confirm"), layout.confirm},
        {QStringLiteral("cancelFlex"), layout.cancelFlex}, {QStringLiteral("confirmFlex"), layout.confirmFlex},
        {QStringLiteral("danger"), layout.danger},
    };
}

QString DesignRules::colorHex(const QColor &color) const
{
    // Alpha is the top byte, so black with alpha 10 gives the seven digits of "#a000000".
    return QLatin1Char('#') + QString::number(color.rgba(), 16);
}

QString DesignRules::letterSpacingText(double letterSpacing, double size) const
{
    // Keeps the division below from yielding inf or nan; a spacing of 0.5 at size 20 gives
    // "2.5px".
    if (size == 0)
        return QStringLiteral("0.0px");
    return QString::number(100 * letterSpacing / size, 'f', 1) + QStringLiteral("px");
}

QString DesignRules::pixelText(double value) const
{
    // Line heights such as 46 / 36 × 36 carry float noise.
    return json::formatDecimal(std::round(value * 1000) / 1000) + QStringLiteral("px");
}

} // namespace tindral::design
