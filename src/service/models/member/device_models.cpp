/*
 * Reads the member's registered devices from the service's upper-case keys and writes this
 * computer's own record for requests. DeviceModel and DeviceListModel are filled from key tables,
 * the list reaching its devices through a nested row. PCDeviceModel is only written, in a
 * snake-case and a camel-case form that differ in how they treat missing values. The text forms
 * redact device ids, while the JSON forms carry them whole.
 */
#include "service/models/member/device_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// The keys as the service sends them; the writer puts them in lower case.
constexpr Field<DeviceModel> kDeviceFields[] = {
    {u"UDID", &DeviceModel::udid},
    {u"DEVICE_TYPE", &DeviceModel::deviceType},
    {u"DEVICE_NAME", &DeviceModel::deviceName},
    {u"DEVICE_OS", &DeviceModel::deviceOs},
    {u"MODEL_NAME", &DeviceModel::modelName},
    {u"REG_DATE", &DeviceModel::regDate},
    {u"CURRRENT_DEVICE_YN", &DeviceModel::currrentDeviceYn, yn},
};

// These keys are written back in upper case as they stand; the lowering in DeviceModel::toJson
// applies to a device's own keys only.
constexpr Field<DeviceListModel> kDeviceListFields[] = {
    {u"DELETE_LIMIT", &DeviceListModel::deleteLimit},
    {u"DEVICE_COUNT", &DeviceListModel::deviceCount},
    {u"DEVICE_UDID", &DeviceListModel::deviceUdid},
    {u"DEVICES", nested<&DeviceListModel::devices>()},
};

} // namespace

DeviceModel DeviceModel::fromJson(const QJsonObject &json)
{
    DeviceModel device;
    fields::readJson(device, json, kDeviceFields);
    return device;
}

json::OrderedObject DeviceModel::toJson() const
{
    // The table holds the upper-case keys that reading needs, so the lower-case form is made in a
    // second pass: "DEVICE_TYPE" with "pc" becomes "device_type" with "pc". Going through keys()
    // keeps the order of the first object.
    const json::OrderedObject upperCase = fields::toJson(*this, kDeviceFields);
    json::OrderedObject json;
    for (const QString &key : upperCase.keys())
        json.insert(key.toLower(), upperCase.value(key));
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

// The braces follow the member order: both numbers are 0, the device id is none, and the device
// list is present but empty, so it can be walked without a null check.
DeviceListModel DeviceListModel::empty() { return {0, 0, std::nullopt, QList<DeviceModel>()}; }

DeviceListModel DeviceListModel::fromJson(const QJsonObject &json)
{
    DeviceListModel list;
    fields::readJson(list, json, kDeviceListFields);
    return list;
}

json::OrderedObject DeviceListModel::toJson() const { return fields::toJson(*this, kDeviceListFields); }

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
    // Derived from osType, which has a default, so this key is written even when the optional
    // values are empty.
    json.insert(u"os_ver"_s, deviceOsVersion(osType));
    json::putOrNull(json, u"app_ver"_s, appVer);
    // put leaves the key out when there is no value, whereas putOrNull above writes an explicit
    // null.
    json::put(json, u"uuid"_s, uuid);
    json::putOrNull(json, u"model_name"_s, modelName);
    json::put(json, u"device_company"_s, deviceCompany);
    return json;
}

json::OrderedObject PCDeviceModel::toMap() const
{
    json::OrderedObject map;
    json::putOrNull(map, u"chanCode"_s, chanCode);
    json::putOrNull(map, u"osDiv"_s, osDiv);
    map.insert(u"osVer"_s, deviceOsVersion(osType));
    json::putOrNull(map, u"appVer"_s, appVer);
    // Unlike toJson, this form keeps uuid and deviceCompany as null when they are empty, so the
    // set of keys stays fixed.
    json::putOrNull(map, u"uuid"_s, uuid);
    json::putOrNull(map, u"modelName"_s, modelName);
    json::putOrNull(map, u"deviceCompany"_s, deviceCompany);
    return map;
}

} // namespace tindral
