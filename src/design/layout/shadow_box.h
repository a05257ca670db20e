#pragma once

// The soft drop shadow of a rounded box, painted in software so that it looks the same on every
// scene-graph backend. The box lies `inset` inside the item on every side; the rest of the item
// is room for the shadow.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tindral::design {

class ShadowBox : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor shadowColor MEMBER m_color NOTIFY shadowChanged)
    Q_PROPERTY(double offsetX MEMBER m_offsetX NOTIFY shadowChanged)
    Q_PROPERTY(double offsetY MEMBER m_offsetY NOTIFY shadowChanged)
    Q_PROPERTY(double blur MEMBER m_blur NOTIFY shadowChanged)
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY shadowChanged)
    Q_PROPERTY(double inset MEMBER m_inset NOTIFY shadowChanged)

public:
    explicit ShadowBox(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void shadowChanged();

private:
    QColor m_color = QColor::fromRgba(0x28000000);
    double m_offsetX = 0;
    double m_offsetY = 4;
    double m_blur = 12;
    double m_radius = 0;
    double m_inset = 0;
};

} // namespace tindral::design
