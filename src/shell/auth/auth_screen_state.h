#pragma once

// What the sign-in screen and its terms dialog ask of the client (the singleton `Auth` of the
// module Tindral.Shell).

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tindral::shell::auth {

class AuthScreenState final : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Auth)
    QML_SINGLETON

public:
    static constexpr auto kBrowserToast = "웹브라우저를 통해\n로그인/회원가입 페이지로 이동합니다";
    static constexpr auto kAgreeScreen = "qrc:/qt/qml/Tindral/Shell/AgreeScreen.qml";
    static constexpr auto kAuthScreen = "qrc:/qt/qml/Tindral/Shell/AuthScreen.qml";

    explicit AuthScreenState(Container &container, QObject *parent = nullptr);
    static AuthScreenState *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Read when a screen is made: the probe has answered long before the sign-in screen shows.
    [[nodiscard]] Q_INVOKABLE bool isInternalNetwork() const;
    [[nodiscard]] Q_INVOKABLE bool agreementDue() const;

    // Both actions of the screen: the web login in the browser, and a toast saying so.
    Q_INVOKABLE void startBrowserLogin();
    // The terms dialog over the screen when the agreement is still due; a tap beside it does
    // not close it.
    Q_INVOKABLE void showAgreementIfDue();
    // The dialog's buttons.
    Q_INVOKABLE void agree();
    Q_INVOKABLE void disagree();

private:
    QCoro::Task<void> showAgreement();

    Container &m_container;
};

} // namespace tindral::shell::auth
