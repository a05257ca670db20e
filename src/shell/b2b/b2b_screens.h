#pragma once

// The two certification screens' state: the e-mail screen (`_BtoBEmailScreenState`) and the code
// screen with its 30-minute countdown (`_BtoBCertificationScreenState`). The views bind to them;
// the module's singleton `B2B` makes one per screen.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tindral::shell::b2b {

// Kept apart from the screens: neither the address nor the code may reach a log line.
[[nodiscard]] QString withoutSecrets(QString text, const QStringList &secrets);

class B2BEmailScreenState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString idText READ idText WRITE setIdText NOTIFY changed)
    Q_PROPERTY(QStringList domains READ domains CONSTANT)
    Q_PROPERTY(QString selectedDomain READ selectedDomain WRITE setSelectedDomain NOTIFY changed)
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
public:
    static constexpr auto kTermsPath = "/v3/terms/privacy";

    explicit B2BEmailScreenState(Container &container, QObject *parent = nullptr);

    [[nodiscard]] QString idText() const { return m_idText; }
    void setIdText(const QString &text);
    [[nodiscard]] QStringList domains() const { return m_domains; }
    [[nodiscard]] QString selectedDomain() const { return m_selectedDomain; }
    void setSelectedDomain(const QString &domain);
    [[nodiscard]] bool agreed() const { return m_agreed; }
    void setAgreed(bool agreed);
    [[nodiscard]] bool busy() const { return m_busy; }
    // Consent given and an id typed, and no request running: a second tap would push a second
    // code screen, which the success would leave behind.
    [[nodiscard]] bool canSend() const { return m_agreed && !m_idText.isEmpty() && !m_busy; }

    // The privacy terms of the production web host for the selected company.
    [[nodiscard]] QString termsAddress() const;
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void onConfirm();
    QCoro::Task<void> confirm();

Q_SIGNALS:
    void changed();

private:
    void setBusy(bool busy);

    Container &m_container;
    QStringList m_domains;
    QString m_idText;
    QString m_selectedDomain;
    bool m_agreed = false;
    bool m_busy = false;
};

class B2BCertificationScreenState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(int elapsed READ elapsed NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
public:
    static constexpr int kLimitSeconds = 1800;
    static constexpr int kCodeLength = 6;
    static constexpr std::chrono::milliseconds kTick{1000};
    static constexpr auto kResendTitle = "인증번호 재발송";

    // Starts the countdown.
    explicit B2BCertificationScreenState(Container &container, QObject *parent = nullptr);

    [[nodiscard]] QString code() const { return m_code; }
    // Longer input is cut to six characters.
    void setCode(const QString &code);
    [[nodiscard]] int elapsed() const { return m_elapsed; }
    // m:ss of what is left.
    [[nodiscard]] QString remainingText() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool canConfirm() const { return m_code.size() == kCodeLength && !m_busy; }

    // A fresh countdown; elapsed keeps its value until the first tick.
    void startTimer();
    // One tick: elapsed becomes the whole seconds since the countdown started, at most the limit.
    void tick();
    [[nodiscard]] bool counting() const { return m_timer.isActive(); }

    // "재발송": empties the field, restarts the countdown and sends the mail again.
    Q_INVOKABLE void resend();
    Q_INVOKABLE void onConfirm();
    QCoro::Task<void> confirm();

Q_SIGNALS:
    void changed();
    void focusCodeField();

private:
    void setBusy(bool busy);
    // Touches nothing of the screen: the dialog and its resend need only the container.
    static QCoro::Task<void> showFailure(Container &container, QString title, QString message);

    Container &m_container;
    QTimer m_timer;
    std::chrono::milliseconds m_startedAt{0};
    QString m_code;
    int m_elapsed = 0;
    bool m_busy = false;
};

// `B2B` in QML: makes each screen's state, owned by the screen's item.
class B2BScreens final : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(B2B)
    QML_SINGLETON
public:
    static constexpr auto kEmailScreen = "qrc:/qt/qml/Tindral/Shell/B2BEmailScreen.qml";
    static constexpr auto kCertificationScreen = "qrc:/qt/qml/Tindral/Shell/B2BCertificationScreen.qml";

    explicit B2BScreens(Container &container, QObject *parent = nullptr);
    static B2BScreens *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE tindral::shell::b2b::B2BEmailScreenState *emailState(QObject *screen);
    Q_INVOKABLE tindral::shell::b2b::B2BCertificationScreenState *certificationState(QObject *screen);

private:
    Container &m_container;
};

} // namespace tindral::shell::b2b
