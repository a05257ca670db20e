#pragma once

// The API-environment switch of the internal network: three radios (LIVE, STG, DEV) over the
// stored environment. A new choice is stored with the developer-network mark, the three reader
// versions that differ per environment are emptied so that the next start installs them again,
// the web pages get the domain cookie, and the client closes after the restart notice: the
// hosts change only at the next start.
//
// QML creates it as `DevApiToggleState {}` and it takes the engine's container; C++ makes it
// with the container.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class DevApiToggleState
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int selectedValue READ selectedValue NOTIFY selectedValueChanged)

public:
    // The radios' values, in their order on screen.
    static constexpr int kLive = 1;
    static constexpr int kStage = 2;
    static constexpr int kDevelopment = 3;

    static constexpr auto kRestartTitle = "망 변경";
    static constexpr auto kRestartMessage = "망 변경을 위해 프로그램을 종료합니다. 다시 시작해주세요.";
    static constexpr auto kRestartButton = "닫기";

    // The environment a radio stands for, and the radio of a stored environment (LIVE for
    // anything but stage and development).
    [[nodiscard]] static QString envName(int value);
    [[nodiscard]] static int valueOf(const QString &env);

    // For QML: attaches to the engine's container once the component is complete.
    explicit DevApiToggleState(QObject *parent = nullptr);
    explicit DevApiToggleState(Container &container, QObject *parent = nullptr);

    [[nodiscard]] int selectedValue() const { return m_selectedValue; }

    // A tap on a radio: a new choice is shown at once and `onChanged` starts without anyone
    // waiting for it; the selected radio, or a value no radio has, does nothing.
    Q_INVOKABLE void select(int value);

    // Stores the environment, prepares the next start and closes the client after the notice.
    QCoro::Task<void> onChanged(QString name);
    // Returns once the restart notice has closed, however it was closed.
    QCoro::Task<void> showRestartNotice();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void selectedValueChanged();

private:
    void attach(Container &container);

    Container *m_container = nullptr;
    int m_selectedValue = kLive;
};

} // namespace tindral::devtools
