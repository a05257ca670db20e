#pragma once

#include "platform/reporting_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tindral::shell {

class EnvFile;
class RemoteSettings;

struct CrashReporterSetup
{
    QString dsn;
    platform::ReportingOptions options;
};

inline constexpr double kDefaultTracesSampleRate = 0.1;
inline constexpr double kListedTracesSampleRate = 1.0;
inline constexpr auto kDefaultEnvironment = "development";

// The key text of the crash-report member identifier: the environment file's entry, else the
// build setting.
[[nodiscard]] QString crashIdKey(const EnvFile &env);

// The event filter: drops an event when any of its exceptions' type names contains "_AssertionError".
[[nodiscard]] std::optional<platform::ReportEvent> dropAssertionErrors(platform::ReportEvent event);

// `configureSentryOptions`. None when the environment file has no crash-reporter address: crash
// reporting is then off and the start goes on. `hostSetName` is the chosen host set, none when no
// set was chosen; the sample rate is 1.0 only for members listed in the remote settings.
[[nodiscard]] QCoro::Task<std::optional<CrashReporterSetup>>
configureSentryOptions(const EnvFile &env, std::optional<QString> hostSetName, std::optional<QString> memberSeq,
                       RemoteSettings &remoteSettings, QString release);

} // namespace tindral::shell
