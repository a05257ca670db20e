/*
 * Checks stored window sizes and positions before they are used. Both parsers read the text as a
 * JSON object and take finite numbers from it, and one bad part rejects the whole value. No
 * function here keeps state.
 */
#include "shell/window/window_geometry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>

#include <cmath>

namespace tindral::shell {
namespace {

constexpr double kTabletFrom = 768.0;
constexpr double kDesktopFrom = 1024.0;

std::optional<QJsonObject> storedObject(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<double> finiteNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A missing key gives an undefined value and fails here as well; a number stored as text is
    // refused, not converted.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

QSizeF parseWindowSize(const std::optional<QString> &stored)
{
    const std::optional<QJsonObject> object = storedObject(stored);
    if (!object)
        return kDefaultWindowSize;
    const std::optional<double> width = finiteNumber(*object, QStringLiteral("width"));
    const std::optional<double> height = finiteNumber(*object, QStringLiteral("height"));
    // One bad side discards both: 1200 x 0 gives the default 900 x 700, not 1200 x 700.
    if (!width || !height || *width <= 0 || *height <= 0 || *width > kMaxWindowExtent || *height > kMaxWindowExtent)
        return kDefaultWindowSize;
    return {*width, *height};
}

// Each side is raised on its own: 400 x 800 opens at 500 x 800.
QSizeF openingWindowSize(const QSizeF &stored) { return stored.expandedTo(kMinimumWindowSize); }

std::optional<QPointF> parseWindowPosition(const std::optional<QString> &stored)
{
    const std::optional<QJsonObject> object = storedObject(stored);
    if (!object)
        return std::nullopt;
    const std::optional<double> x = finiteNumber(*object, QStringLiteral("x"));
    const std::optional<double> y = finiteNumber(*object, QStringLiteral("y"));
    // Negative values are valid, since a display can lie left of or above the primary one. The
    // limit is 131068 either way.
    if (!x || !y || std::abs(*x) > kMaxWindowExtent * 4 || std::abs(*y) > kMaxWindowExtent * 4)
        return std::nullopt;
    return QPointF(*x, *y);
}

bool isReachableOnDisplays(const QPointF &topLeft, const QSizeF &size, const QList<QRect> &displays)
{
    const QRectF grip(topLeft, QSizeF(size.width(), kTitleGripHeight));
    for (const QRect &display : displays) {
        // QRectF's bottom is top plus height, so a display 1080 high at 0 ends at 1080. A frame at
        // y 1048 passes the next test and one at 1049 does not.
        const QRectF area(display);
        // The top edge itself must be on this display, and enough of the strip beside it.
        if (topLeft.y() < area.top() || topLeft.y() + kTitleGripHeight > area.bottom())
            continue;
        // On a display 1920 wide, a frame 500 wide passes at x 1820 with 100 visible and fails at
        // 1821. Displays are judged singly, without adding up their parts; a frame narrower than
        // 100 must be visible across its full width.
        if (grip.intersected(area).width() >= std::min(kMinVisibleWidth, size.width()))
            return true;
    }
    return false;
}

QString breakpointName(double width)
{
    if (width < kTabletFrom)
        return QStringLiteral("MOBILE");
    if (width < kDesktopFrom)
        return QStringLiteral("TABLET");
    return QStringLiteral("DESKTOP");
}

} // namespace tindral::shell
