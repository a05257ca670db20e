/*
 * Makes sure this computer is registered for the signed-in member. checkDeviceRegistration loads
 * the device list through MyDevicesStateNotifier, looks for this computer in it and, if a slot is
 * free, has registerDevice post it. That in turn reports the PC through PCDeviceStateNotifier and
 * reloads the list. The work runs in coroutines whose notifiers can be destroyed during an await,
 * so guards are tested before members are used again.
 */
#include "shell/session/device_registration.h"

#include "platform/device_info.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "service/rest/device_repository.h"
#include "service/rest/member_info_repository.h"
#include "service/util/detached.h"
#include "shell/window/package_info.h"
#include "storage/pref_helper.h"

#include <QPointer>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::shell {
namespace {

constexpr auto kChanCode = "38";
constexpr auto kOsDiv = "F";
constexpr auto kDeviceCompany = "Apple";
constexpr auto kDeviceType = "pc";

// Treats a stored empty string like a missing value, so callers have one case to test.
[[nodiscard]] std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// One text field per written entry, in the writer's order.
[[nodiscard]] HttpFormData formOf(const json::OrderedObject &record)
{
    HttpFormData form;
    for (const QString &key : record.keys()) {
        const QJsonValue value = record.value(key);
        if (json::isNone(value))
            continue;
        // QJsonValue::toString gives an empty string for anything but a string, so numbers and
        // booleans go through QVariant: true becomes "true".
        form.add(key, value.isString() ? value.toString() : value.toVariant().toString());
    }
    return form;
}

} // namespace

MissingSessionError::MissingSessionError()
    : std::runtime_error("Session 정보가 없습니다.")
{
}

PCDeviceModel buildPcDevice(Container &container, bool withDeviceCompany)
{
    PCDeviceModel device;
    device.chanCode = QString::fromLatin1(kChanCode);
    device.osDiv = QString::fromLatin1(kOsDiv);
    device.osType = kHostOsType;
    device.appVer = PackageInfo::current().version;
    // Without preferences the uuid simply stays unset; the model is still built.
    if (storage::PrefHelper *prefs = container.find<storage::PrefHelper>())
        device.uuid = nonEmpty(prefs->getUUID());
    device.modelName = platform::DeviceInfo::modelIdentifier();
    if (withDeviceCompany)
        device.deviceCompany = QString::fromLatin1(kDeviceCompany);
    return device;
}

PCDeviceStateNotifier::PCDeviceStateNotifier(Container &container)
    : m_container(container)
{
}

QCoro::Task<QString> PCDeviceStateNotifier::postPcDevice()
{
    // Copied before the request and returned whether it succeeds or fails; the reply itself is not
    // used. No member is touched after the await, so the notifier may disappear meanwhile.
    const QString result = m_state;
    try {
        const HttpFormData form = formOf(buildPcDevice(m_container, false).toJson());
        const MemberInfoRepository repository = memberInfoRepositoryProvider(m_container);
        QCoro::Task<QString> sent = repository.postPcViewerDevice(form);
        co_await std::move(sent);
    } catch (const std::exception &e) {
        // A failed report is only logged, so registerDevice still goes on to reload the list.
        PagoraLog::debug(u"getData error : "_s + QString::fromUtf8(e.what()));
    }
    co_return result;
}

MyDevicesStateNotifier::MyDevicesStateNotifier(Container &container)
    : m_container(container)
{
}

void MyDevicesStateNotifier::setState(DeviceListModel state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<void> MyDevicesStateNotifier::getDevices()
{
    // The ticket is taken before the request so that overlapping loads can be told apart: a reply
    // whose ticket is no longer current is dropped instead of overwriting the state. A request
    // that throws leaves the state unchanged and passes the error to the caller.
    const LoadTickets::Ticket ticket = m_tickets.take();
    QPointer<MyDevicesStateNotifier> guard(this);
    const DeviceRepository repository = deviceRepositoryProvider(m_container);
    QCoro::Task<BaseResponseModel<DeviceListModel>> request = repository.getDeviceList();
    BaseResponseModel<DeviceListModel> reply = co_await std::move(request);
    if (!guard || !m_tickets.isCurrent(ticket))
        co_return;
    // A reply without data stores the empty list, so an earlier list does not linger.
    setState(reply.respData.value_or(DeviceListModel::empty()));
}

QCoro::Task<void> MyDevicesStateNotifier::registerDevice(QString modelName, QString uuid)
{
    QPointer<MyDevicesStateNotifier> guard(this);
    DeviceModel device;
    device.udid = std::move(uuid);
    device.deviceType = QString::fromLatin1(kDeviceType);
    device.deviceOs = deviceOsVersion(kHostOsType);
    device.modelName = std::move(modelName);
    {
        const DeviceRepository repository = deviceRepositoryProvider(m_container);
        // If this post throws, neither the report nor the reload below runs, and the caller
        // receives the error.
        QCoro::Task<QJsonValue> posted = repository.postDevice(device);
        co_await std::move(posted);
    }
    // Tested before m_container is read, since that reference belongs to this object.
    if (!guard)
        co_return;
    QCoro::Task<QString> reported = m_container.read<PCDeviceStateNotifier>().postPcDevice();
    co_await std::move(reported);
    if (!guard)
        co_return;
    // Fetches the list again so that the state includes the service's view of the new device.
    QCoro::Task<void> reloaded = getDevices();
    co_await std::move(reloaded);
}

QCoro::Task<bool> checkDeviceRegistration(Container &container)
{
    // Offline there is no list to ask for, so the check passes without registering anything.
    if (container.read<NetworkStateNotifier>().state() != NetworkState::connected)
        co_return true;

    storage::PrefHelper *prefs = container.find<storage::PrefHelper>();
    const std::optional<QString> session = prefs ? nonEmpty(prefs->getSessionId()) : std::nullopt;
    const std::optional<QString> uuid = prefs ? nonEmpty(prefs->getUUID()) : std::nullopt;
    // Missing preferences, session or uuid all end here as an exception, not as false; callers
    // have to handle both outcomes.
    if (!session || !uuid)
        throw MissingSessionError();

    MyDevicesStateNotifier &devices = container.read<MyDevicesStateNotifier>();
    QPointer<MyDevicesStateNotifier> guard(&devices);
    // The load begun in Provider::create is detached and cannot be waited for, so the list is
    // loaded again here and awaited before the state is read.
    QCoro::Task<void> loaded = devices.getDevices();
    co_await std::move(loaded);
    if (!guard)
        co_return false;

    // The service marks this computer when it knows it; its UDID is never compared here.
    const DeviceListModel list = devices.state();
    const QList<DeviceModel> registered = list.devices.value_or(QList<DeviceModel>());
    // An entry without the flag counts as another computer.
    if (std::ranges::any_of(registered,
                            [](const DeviceModel &device) { return device.currrentDeviceYn.value_or(false); }))
        co_return true;
    // Uses the service's count, not the list's length, and a missing count is taken as 0. At
    // exactly kDeviceSlots the answer is false; one below, this computer is registered.
    if (list.deviceCount.value_or(0) >= kDeviceSlots)
        co_return false;

    // Reached only with a uuid that is present and not empty. An error while posting or reloading
    // goes to the caller, so true is not returned for a failed post.
    QCoro::Task<void> registering = devices.registerDevice(platform::DeviceInfo::computerName(), *uuid);
    co_await std::move(registering);
    co_return true;
}

} // namespace tindral::shell

namespace tindral {

std::unique_ptr<shell::MyDevicesStateNotifier> Provider<shell::MyDevicesStateNotifier>::create(Container &container)
{
    auto holder = std::make_unique<shell::MyDevicesStateNotifier>(container);
    // The first load starts with the holder but is not waited for, so creation returns at once and
    // the list arrives later through changed().
    runDetached(holder->getDevices(), u"getDevices"_s);
    return holder;
}

} // namespace tindral
