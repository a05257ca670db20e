#pragma once

// The width rules and the modal button layouts for the views, so that QML and the tests use
// the same functions.

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tindral::design {

class DesignRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE int gridColumns(double windowWidth) const;
    Q_INVOKABLE int gridRows(int itemCount, int columns) const;
    Q_INVOKABLE QString breakpoint(double windowWidth) const;
    // horizontalPadding: a number, or undefined/null for the width rule.
    Q_INVOKABLE double sideMargin(double windowWidth, const QVariant &horizontalPadding) const;
    // {cancel, confirm, cancelFlex, confirmFlex, danger} for a ModalType index.
    Q_INVOKABLE QVariantMap modalButtons(int type) const;
    // "#ffffffff": the 32-bit value in lower-case hexadecimal without leading zeros.
    Q_INVOKABLE QString colorHex(const QColor &color) const;
    // 100 × letter spacing ÷ size with one decimal, as the showcase lists it.
    Q_INVOKABLE QString letterSpacingText(double letterSpacing, double size) const;
    Q_INVOKABLE QString pixelText(double value) const;
};

} // namespace tindral::design
