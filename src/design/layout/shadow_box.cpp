/*
 * Paints a blurred, tinted rounded rectangle into the item. paint draws the shape as an opaque
 * mask, blurs the mask's alpha on the CPU, then cuts a plain sheet of the shadow colour with it
 * and draws the result. Nothing is cached between paints, and a change to a shadow property
 * schedules a new one.
 */
#include "design/layout/shadow_box.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tindral::design {

namespace {

// Three box blurs approximate a Gaussian of the given blur radius (alpha channel only).
void boxBlurAlpha(QImage &image, int radius)
{
    // The default blur of 12 arrives as 6, a window of 13 pixels; a blur under 1 arrives as 0 and
    // leaves the mask sharp.
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> tmp(alpha.size());
    const auto pass = [&](std::vector<int> &src, std::vector<int> &dst, bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            int sum = 0;
            const auto at = [&](int i) -> int & {
                // Indexes past an edge reuse the edge pixel, so each window holds exactly 2 *
                // radius + 1 samples.
                const int c = std::clamp(i, 0, inner - 1);
                return horizontal ? src[std::size_t(o) * w + c] : src[std::size_t(c) * w + o];
            };
            for (int i = -radius; i <= radius; ++i)
                sum += at(i);
            for (int i = 0; i < inner; ++i) {
                (horizontal ? dst[std::size_t(o) * w + i] : dst[std::size_t(i) * w + o]) = sum / (2 * radius + 1);
                // One sample enters and one leaves, so the cost per pixel does not grow with the
                // radius. With radius 1, moving from pixel 4 to 5 adds pixel 6 and drops pixel 3.
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        // Each pass needs a separate target, because the window still reads source pixels whose
        // results are already written. The vertical pass brings the round's result back into
        // alpha.
        pass(alpha, tmp, true);
        pass(tmp, alpha, false);
    }
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[std::size_t(y) * w + x]);
    }
}

} // namespace

ShadowBox::ShadowBox(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &ShadowBox::shadowChanged, this, [this] { update(); });
}

void ShadowBox::paint(QPainter *painter)
{
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    const QRectF box(m_inset, m_inset, width() - 2 * m_inset, height() - 2 * m_inset);
    // Also keeps the blur from an empty image, where the clamp would have no valid range.
    if (size.isEmpty() || box.isEmpty())
        return;
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(box.translated(m_offsetX, m_offsetY), m_radius, m_radius);
        p.fillPath(path, Qt::black);
    }
    // Three box passes of r give a Gaussian of sigma about r; a blur radius is about 2 sigma.
    boxBlurAlpha(mask, int(std::round(m_blur / 2)));
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(m_color);
    {
        QPainter p(&shadow);
        // Multiplies the sheet by the mask's alpha: a colour alpha of 40 under a mask alpha of 128
        // ends at about 20.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    painter->drawImage(QPointF(0, 0), shadow);
}

} // namespace tindral::design
