#pragma once

#include <QString>

namespace tindral::shell {

// `packageInfoProvider`: the application's name, version and build number.
struct PackageInfo
{
    QString appName;
    QString version;
    QString buildNumber;

    [[nodiscard]] static PackageInfo current();
};

// `buildStringProvider`: the version, with "+<build number>" on the internal network.
[[nodiscard]] QString buildString(const PackageInfo &info, bool internalNetwork);

} // namespace tindral::shell
