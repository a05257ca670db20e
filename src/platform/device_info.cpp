/*
 * Reads the computer's model, host name and a keyed identifier from the system, each replaced by a
 * fixed value while its override is set.
 */
#include "platform/device_info.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>
#include <QUuid>

namespace tindral::platform {
namespace {

// The DMI name is one short line; anything longer is not a model name.
constexpr qint64 kMaxModelFileBytes = 256;

std::optional<DeviceInfo::Values> &overrideValues()
{
    static std::optional<DeviceInfo::Values> values;
    return values;
}

std::optional<QString> &overrideGuid()
{
    static std::optional<QString> guid;
    return guid;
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

QString DeviceInfo::systemGuid()
{
    // Tests the optional, not the text, so an override of "" stands for a machine without an id.
    if (const std::optional<QString> &guid = overrideGuid())
        return *guid;
    return systemGuidOf(QString::fromLatin1(kMachineIdFile), QByteArrayLiteral(TINDRAL_SYSTEM_GUID_KEY));
}

QString DeviceInfo::systemGuidOf(const QString &machineIdPath, const QByteArray &key)
{
    const QString machineId = readTrimmedFile(machineIdPath);
    // Stops before hashing: the MAC of an empty text would be the same on every such machine under
    // one key.
    if (machineId.isEmpty())
        return {};
    // SHA-256 yields 32 bytes, so taking the first 16 is within bounds; the same id and key give
    // the same text each time.
    const QByteArray mac = QMessageAuthenticationCode::hash(machineId.toUtf8(), key, QCryptographicHash::Sha256);
    // The first 16 bytes in the form of a UUID; upper case, as a system GUID is written.
    return QUuid::fromRfc4122(mac.first(16)).toString(QUuid::WithoutBraces).toUpper();
}

QString DeviceInfo::readTrimmedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming matters for the machine id too, since a trailing newline would change its MAC. The
    // read is bounded at 256 bytes, whatever the file holds.
    return QString::fromUtf8(file.read(kMaxModelFileBytes)).trimmed();
}

void DeviceInfo::setOverride(std::optional<Values> values) { overrideValues() = std::move(values); }

void DeviceInfo::setSystemGuidOverride(std::optional<QString> guid) { overrideGuid() = std::move(guid); }

} // namespace tindral::platform
