/*
 * Maps an OSType to its service texts: enumName goes through the name table, while the other two
 * treat whatever is not mac as windows.
 */
#include "service/models/member/os_type.h"

namespace tindral {
namespace {

constexpr std::array kOsTypeNames{"mac", "windows"};
static_assert(enums::covers(kOsTypeNames, kOSTypeCount));

} // namespace

QString enumName(OSType v) { return enums::nameFrom(kOsTypeNames, v); }

QString crashOsName(OSType v)
{
    return v == OSType::mac ? QStringLiteral("tindral-mac") : QStringLiteral("tindral-windows");
}
QString deviceOsVersion(OSType v) { return v == OSType::mac ? QStringLiteral("mac") : QStringLiteral("windows"); }

} // namespace tindral
