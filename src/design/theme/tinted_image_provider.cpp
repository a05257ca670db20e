/*
 * Serves design assets recoloured in a single tint to Qt Quick. The static url() packs tint and
 * asset path into an image URL, and requestImage() later receives everything after the provider
 * id, splits it again, loads the resource and passes it to tinted(). No state is kept between
 * requests.
 */
#include "design/theme/tinted_image_provider.h"

#include "design/tokens/custom_assets.h"
#include "service/log/pagora_log.h"

#include <QPainter>

namespace tindral::design {

TintedImageProvider::TintedImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QUrl TintedImageProvider::url(const QString &assetPath, const QColor &tint)
{
    // Padding keeps the colour at eight digits: alpha 0x0a gives "a112233" unpadded, "0a112233"
    // here.
    const QString argb = QString::number(tint.rgba(), 16).rightJustified(8, QLatin1Char('0'));
    return QUrl(QStringLiteral("image://%1/%2/%3").arg(QLatin1String(kProviderId), argb, assetPath));
}

QImage TintedImageProvider::tinted(const QImage &source, const QColor &tint)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn replaces the colour but multiplies the alphas, so the shape survives: a half-opaque
    // pixel under a half-opaque tint ends up about a quarter opaque.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    return image;
}

QImage TintedImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    bool ok = false;
    // With no slash, or a leading one, ok stays false and the request is rejected below.
    const QRgb argb = slash > 0 ? id.left(slash).toUInt(&ok, 16) : 0;
    const QString path = id.mid(slash + 1);
    // Only our own resources: the id never reaches the file system.
    QImage source(assetResourcePath(path));
    if (!ok || !path.startsWith(QLatin1String(kAssetRoot)) || path.contains(QLatin1String("..")) || source.isNull()) {
        PagoraLog::error(QStringLiteral("Tinted asset not found: ") + id);
        return {};
    }
    QImage image = tinted(source, QColor::fromRgba(argb));
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

} // namespace tindral::design
