#pragma once

// The handlers of the developer screen's database section: the read-only database browser, and
// the delete, clear and read calls of the database holder for the fixed test book. Each reports
// to the debug log and hands its lines back. A database failure is caught and logged at error
// level (the crash reporter still gets it): a throw out of a tap would end the process.
//
// QML creates it as `DatabaseTestActions {}` and it takes the engine's container; C++ makes it
// with the container.

#include "devtools/common/test_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class DatabaseTestActions : public TestActions
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList buttons READ buttons CONSTANT)

public:
    static constexpr auto kBrowserSource = "qrc:/qt/qml/Tindral/Devtools/DatabaseBrowser.qml";
    static constexpr auto kClearedToast = "All data deleted.";

    explicit DatabaseTestActions(QObject *parent = nullptr);
    explicit DatabaseTestActions(Container &container, QObject *parent = nullptr);

    [[nodiscard]] static QStringList buttons();

    Q_INVOKABLE void press(const QString &label);
    QCoro::Task<QStringList> run(QString label);

    QCoro::Task<QStringList> onTapDbViewer();
    QCoro::Task<QStringList> onTapDeleteBook();
    QCoro::Task<QStringList> onTapClearAllDb();
    QCoro::Task<QStringList> onTapCallJoin();
};

} // namespace tindral::devtools
