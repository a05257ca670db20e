#include "platform/device_info.h"

#include <QFile>
#include <QSysInfo>

namespace tindral::platform {
namespace {

// The DMI name is one short line; anything longer is not a model name.
constexpr qint64 kMaxModelFileBytes = 256;

std::optional<DeviceInfo::Values> &overrideValues()
{
    static std::optional<DeviceInfo::Values> values;
    return values;
}

} // namespace

QString DeviceInfo::modelIdentifier()
{
    if (const auto &values = overrideValues())
        return values->modelIdentifier;
    return readTrimmedFile(QString::fromLatin1(kModelFile));
}

QString DeviceInfo::computerName()
{
    if (const auto &values = overrideValues())
        return values->computerName;
    return QSysInfo::machineHostName();
}

QString DeviceInfo::readTrimmedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(kMaxModelFileBytes)).trimmed();
}

void DeviceInfo::setOverride(std::optional<Values> values) { overrideValues() = std::move(values); }

} // namespace tindral::platform
