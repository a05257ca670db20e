#include "shell/startup/crash_reporter_setup.h"

#include "service/log/pagora_log.h"
#include "shell/startup/env_file.h"
#include "shell/startup/remote_settings.h"
#include "shell/startup/sentry_id.h"

#include <QJsonArray>

#ifndef TINDRAL_CRASH_ID_FALLBACK_KEY
#error "TINDRAL_CRASH_ID_FALLBACK_KEY is a build setting"
#endif

namespace tindral::shell {
namespace {

constexpr auto kAssertionTypeMarker = "_AssertionError";

bool listsMember(const QJsonObject &document, const QString &identifier)
{
    const QJsonValue list = document.value(QLatin1String(RemoteSettings::kMemSeqKey));
    if (!list.isArray())
        return false;
    for (const QJsonValue &entry : list.toArray()) {
        if (entry.isString() && entry.toString() == identifier)
            return true;
    }
    return false;
}

} // namespace

QString crashIdKey(const EnvFile &env)
{
    return env.value(QLatin1String(EnvFile::kSentryEncryptionKey)).value_or(QStringLiteral(TINDRAL_CRASH_ID_FALLBACK_KEY));
}

std::optional<platform::ReportEvent> dropAssertionErrors(platform::ReportEvent event)
{
    for (const platform::ReportException &exception : event.exceptions) {
        if (exception.type.contains(QLatin1String(kAssertionTypeMarker)))
            return std::nullopt;
    }
    return event;
}

QCoro::Task<std::optional<CrashReporterSetup>>
configureSentryOptions(const EnvFile &env, std::optional<QString> hostSetName, std::optional<QString> memberSeq,
                       RemoteSettings &remoteSettings, QString release)
{
    CrashReporterSetup setup;
    setup.options.environment = hostSetName.value_or(QLatin1String(kDefaultEnvironment));
    const std::optional<QString> dsn = env.value(QLatin1String(EnvFile::kSentryDsn));
    if (!dsn) {
        PagoraLog::info(QStringLiteral("Crash reporting is off: the environment file has no SENTRY_DSN"));
        co_return std::nullopt;
    }
    setup.dsn = *dsn;
    setup.options.release = release;

    setup.options.tracesSampleRate = kDefaultTracesSampleRate;
    if (memberSeq) {
        const QString identifier = encryptSentryId(*memberSeq, crashIdKey(env));
        const std::optional<QJsonObject> document = co_await remoteSettings.fetchRemoteSettings();
        if (document && listsMember(*document, identifier)) {
            PagoraLog::debug(QStringLiteral("encrypted memSeq ") + identifier
                             + QStringLiteral(" is in high sampling list, setting tracesSampleRate to 1.0"));
            setup.options.tracesSampleRate = kListedTracesSampleRate;
        }
    }
    setup.options.debug = false;
    setup.options.beforeSend = dropAssertionErrors;
    co_return setup;
}

} // namespace tindral::shell
