/*
 * Takes the application's name from Qt and its version and build number from compile-time macros,
 * and joins the last two as in 1.2.0+45.
 */
#include "shell/window/package_info.h"

#include <QCoreApplication>

#ifndef TINDRAL_BUILD_NUMBER
#error "TINDRAL_BUILD_NUMBER is a build setting"
#endif

namespace tindral::shell {

PackageInfo PackageInfo::current()
{
    return {QCoreApplication::applicationName(), QStringLiteral(TINDRAL_VERSION), QStringLiteral(TINDRAL_BUILD_NUMBER)};
}

QString buildString(const PackageInfo &info, bool internalNetwork)
{
    return internalNetwork ? info.version + QLatin1Char('+') + info.buildNumber : info.version;
}

} // namespace tindral::shell
