#pragma once

// This computer as one of the member's reading devices: the PC-viewer report, the registered
// devices, and the rule run before every download.

#include "service/container/container.h"
#include "service/models/member/device_models.h"
#include "shell/session/member_state_tickets.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

namespace tindral::shell {

// The member may keep this many reading devices.
inline constexpr qint64 kDeviceSlots = 5;

// No stored session or no device uuid while connected.
class MissingSessionError final : public std::runtime_error
{
public:
    MissingSessionError();
};

// This computer's record: app_ver without the build number, the stored device uuid (left out
// when there is none) and the hardware model. Only the session refresh names the maker.
[[nodiscard]] PCDeviceModel buildPcDevice(Container &container, bool withDeviceCompany);

// `pcDeviceProvider`: reports this computer as the member's PC viewer. Its text never changes.
class PCDeviceStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit PCDeviceStateNotifier(Container &container);

    [[nodiscard]] const QString &state() const { return m_state; }
    // Failures are logged and swallowed; the answer is always the holder's text.
    QCoro::Task<QString> postPcDevice();

Q_SIGNALS:
    void changed();

private:
    Container &m_container;
    QString m_state;
};

// `myDevicesProvider`: the member's registered devices, from the empty list model.
class MyDevicesStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit MyDevicesStateNotifier(Container &container);

    [[nodiscard]] const DeviceListModel &state() const { return m_state; }
    // Failures reach the caller.
    QCoro::Task<void> getDevices();
    // Registers this computer, reports it as the PC viewer, then reloads the list.
    QCoro::Task<void> registerDevice(QString modelName, QString uuid);

Q_SIGNALS:
    void changed();

private:
    void setState(DeviceListModel state);

    Container &m_container;
    DeviceListModel m_state = DeviceListModel::empty();
    LoadTickets m_tickets;
};

// Whether this computer may download and read. Offline it always may (downloaded books stay
// readable); otherwise the service's list decides, and a free slot registers this computer.
// Throws MissingSessionError, and passes on the failures of the list and the registration.
[[nodiscard]] QCoro::Task<bool> checkDeviceRegistration(Container &container);

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::PCDeviceStateNotifier>
{
    static std::unique_ptr<shell::PCDeviceStateNotifier> create(Container &container)
    {
        return std::make_unique<shell::PCDeviceStateNotifier>(container);
    }
};
template<>
struct Provider<shell::MyDevicesStateNotifier>
{
    // Starts the first load without waiting for it.
    static std::unique_ptr<shell::MyDevicesStateNotifier> create(Container &container);
};
} // namespace tindral
