#pragma once

// Draws a design asset in one colour (the icon factories' tint), as "image://designtint/…".

#include <QColor>
#include <QQuickImageProvider>
#include <QUrl>

namespace tindral::design {

class TintedImageProvider final : public QQuickImageProvider
{
public:
    static constexpr auto kProviderId = "designtint";

    TintedImageProvider();
    // id: "<AARRGGBB>/<asset path>".
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    [[nodiscard]] static QUrl url(const QString &assetPath, const QColor &tint);
    [[nodiscard]] static QImage tinted(const QImage &source, const QColor &tint);
};

} // namespace tindral::design
