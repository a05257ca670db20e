#pragma once

#include "platform/reporting_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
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

// `configureSentryOptions`, without waiting for the network: the sample rate starts at the default
// and applyListedSampleRate raises it once the remote settings arrive. None when the environment
// file has no crash-reporter address: crash reporting is then off and the start goes on.
// `hostSetName` is the chosen host set, none when no set was chosen.
[[nodiscard]] std::optional<CrashReporterSetup>
configureSentryOptions(const EnvFile &env, const std::optional<QString> &hostSetName, QString release);

// The trace sample rate of the member with crash-report identifier `identifier`: 1.0 when the
// remote settings list it under "mem_seq" (exact text), else the default.
[[nodiscard]] double tracesSampleRate(const QJsonObject &remoteSettings, const QString &identifier);

// The sample rate of the stored member, applied to the running reporter when the remote settings
// arrive: by this fetch or by any other caller's, whichever holds the document first, so no trace
// starts on the document before the rate does. Nothing to do without a member or a reporter.
QCoro::Task<void> applyListedSampleRate(RemoteSettings &remoteSettings, QPointer<platform::ReportingClient> reporter,
                                        const EnvFile &env, std::optional<QString> memberSeq);

} // namespace tindral::shell
