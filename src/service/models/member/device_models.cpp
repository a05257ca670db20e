#include "service/models/member/device_models.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

using namespace Qt::StringLiterals;

namespace tindral {

DeviceModel DeviceModel::fromJson(const QJsonObject &json)
{
    DeviceModel device;
    device.udid = json::readString(json, u"UDID"_s);
    device.deviceType = json::readString(json, u"DEVICE_TYPE"_s);
    device.deviceName = json::readString(json, u"DEVICE_NAME"_s);
    device.deviceOs = json::readString(json, u"DEVICE_OS"_s);
    device.modelName = json::readString(json, u"MODEL_NAME"_s);
    device.regDate = json::readString(json, u"REG_DATE"_s);
    device.currrentDeviceYn = json::readYn(json, u"CURRRENT_DEVICE_YN"_s);
    return device;
}

json::OrderedObject DeviceModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"udid"_s, udid);
    json::put(json, u"device_type"_s, deviceType);
    json::put(json, u"device_name"_s, deviceName);
    json::put(json, u"device_os"_s, deviceOs);
    json::put(json, u"model_name"_s, modelName);
    json::put(json, u"reg_date"_s, regDate);
    json::putYn(json, u"currrent_device_yn"_s, currrentDeviceYn);
    return json;
}

QString DeviceModel::toString() const
{
    return TextForm(u"DeviceModel"_s)
        .add("udid", redactedTextOf(udid))
        .add("deviceType", deviceType)
        .add("deviceName", deviceName)
        .add("deviceOs", deviceOs)
        .add("modelName", modelName)
        .add("regDate", regDate)
        .add("currrentDeviceYn", currrentDeviceYn)
        .str();
}

DeviceListModel DeviceListModel::empty()
{
    return {0, 0, std::nullopt, QList<DeviceModel>()};
}

DeviceListModel DeviceListModel::fromJson(const QJsonObject &json)
{
    DeviceListModel list;
    list.deleteLimit = json::readInt(json, u"DELETE_LIMIT"_s);
    list.deviceCount = json::readInt(json, u"DEVICE_COUNT"_s);
    list.deviceUdid = json::readString(json, u"DEVICE_UDID"_s);
    list.devices = json::readModels<DeviceModel>(json, u"DEVICES"_s);
    return list;
}

json::OrderedObject DeviceListModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"DELETE_LIMIT"_s, deleteLimit);
    json::put(json, u"DEVICE_COUNT"_s, deviceCount);
    json::put(json, u"DEVICE_UDID"_s, deviceUdid);
    json::putModels(json, u"DEVICES"_s, devices);
    return json;
}

QString DeviceListModel::toString() const
{
    return TextForm(u"DeviceListModel"_s)
        .add("deleteLimit", deleteLimit)
        .add("deviceCount", deviceCount)
        .add("deviceUdid", redactedTextOf(deviceUdid))
        .add("devices", devices)
        .str();
}

json::OrderedObject PCDeviceModel::toJson() const
{
    json::OrderedObject json;
    json::putOrNull(json, u"chan_code"_s, chanCode);
    json::putOrNull(json, u"os_div"_s, osDiv);
    json.insert(u"os_ver"_s, deviceOsVersion(osType));
    json::putOrNull(json, u"app_ver"_s, appVer);
    json::put(json, u"uuid"_s, uuid);
    json::putOrNull(json, u"model_name"_s, modelName);
    json::put(json, u"device_company"_s, deviceCompany);
    return json;
}

} // namespace tindral
