#pragma once

// The theme read-out: the stored text of the member's appearance choice and the desktop's
// brightness, as they are when the view is built (it does not follow later changes).
//
// QML creates it as `ThemeReadout {}` and it reads the engine's container.

#include "service/container/container.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class ThemeReadout
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString appTheme READ appTheme NOTIFY read)
    Q_PROPERTY(QString systemTheme READ systemTheme NOTIFY read)

public:
    explicit ThemeReadout(QObject *parent = nullptr);

    // "App theme : " + "light", "dark" or "system".
    [[nodiscard]] static QString appThemeText(Container &container);
    // "System theme : " + "light" or "dark".
    [[nodiscard]] static QString systemThemeText(Container &container);

    [[nodiscard]] QString appTheme() const { return m_appTheme; }
    [[nodiscard]] QString systemTheme() const { return m_systemTheme; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    // Once, when the values have been read at build time.
    void read();

private:
    QString m_appTheme;
    QString m_systemTheme;
};

} // namespace tindral::devtools
