#pragma once

// The handlers behind the developer screen's member sections: the member view (logout call,
// signed-in product link, local logout, subscription flags, the subscription prompt, the
// crash-report id tool) and the member-info view (device registration and the two subscription
// replies). Each handler reports to the debug log only, and hands the same lines back so that
// a caller can see them; the views ignore them. No handler lets a failure escape: a throw out of
// a tap would end the process.
//
// QML creates it as `MemberTestActions {}` and it takes the engine's container; C++ makes it with
// the container.

#include "devtools/common/test_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class MemberTestActions : public TestActions
{
    Q_OBJECT
    QML_ELEMENT
    // The buttons of each view, in their order on screen.
    Q_PROPERTY(QStringList memberButtons READ memberButtons CONSTANT)
    Q_PROPERTY(QStringList memberInfoButtons READ memberInfoButtons CONSTANT)

public:
    // The signed-in link leads to this page of the production web host.
    static constexpr auto kProductPath = "/v3/product";
    static constexpr auto kSentryDecryptDialogSource = "qrc:/qt/qml/Tindral/Devtools/SentryDecryptDialog.qml";

    explicit MemberTestActions(QObject *parent = nullptr);
    explicit MemberTestActions(Container &container, QObject *parent = nullptr);

    [[nodiscard]] static QStringList memberButtons();
    [[nodiscard]] static QStringList memberInfoButtons();

    // A tap on the button of that label: its handler runs on without anyone waiting for it.
    Q_INVOKABLE void press(const QString &label);
    // The handler of a label, awaited; an unknown label does nothing.
    QCoro::Task<QStringList> run(QString label);

    // The member view.
    QCoro::Task<QStringList> onLogout();
    QCoro::Task<QStringList> onSsoUrl();
    QCoro::Task<QStringList> logout();
    QCoro::Task<QStringList> memberPremium();
    QCoro::Task<QStringList> showDialog();
    QCoro::Task<QStringList> onVersionTest();
    QCoro::Task<QStringList> onTapFontFile();
    QCoro::Task<QStringList> onSentryDecrypt();

    // The member-info view.
    QCoro::Task<QStringList> onTapMemberInfoPCViewerDevice();
    QCoro::Task<QStringList> onTapMemberInfoGetMemberPremium();
    QCoro::Task<QStringList> onTapMemberInfoFirstFreeSubscribe();
};

} // namespace tindral::devtools
