/*
 * Prepares crash reporting from the environment file, filters out assertion errors and raises the
 * trace sample rate for listed members. `configureSentryOptions` sets the default rate without
 * touching the network. `applyListedSampleRate` later encrypts the stored member number into an
 * identifier and leaves a listener with the remote settings, which looks the identifier up and
 * adjusts the running reporter.
 */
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
    // A missing key gives an undefined value, which is no array, so nobody is listed. Entries that
    // are not strings are passed over: in ["a1", 7] the identifier "a1" is found, but "7" is not.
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
    // `value` also gives none for an empty entry, so an empty key in the file falls back to the
    // build setting too.
    return env.value(QLatin1String(EnvFile::kSentryEncryptionKey))
        .value_or(QStringLiteral(TINDRAL_CRASH_ID_FALLBACK_KEY));
}

std::optional<platform::ReportEvent> dropAssertionErrors(platform::ReportEvent event)
{
    for (const platform::ReportException &exception : event.exceptions) {
        // Part of the name is enough, so "_AssertionErrorImpl" is dropped as well. An event
        // without exceptions passes unchanged.
        if (exception.type.contains(QLatin1String(kAssertionTypeMarker)))
            return std::nullopt;
    }
    return event;
}

std::optional<CrashReporterSetup> configureSentryOptions(const EnvFile &env, const std::optional<QString> &hostSetName,
                                                         QString release)
{
    CrashReporterSetup setup;
    setup.options.environment = hostSetName.value_or(QLatin1String(kDefaultEnvironment));
    const std::optional<QString> dsn = env.value(QLatin1String(EnvFile::kSentryDsn));
    if (!dsn) {
        PagoraLog::info(QStringLiteral("Crash reporting is off: the environment file has no SENTRY_DSN"));
        return std::nullopt;
    }
    setup.dsn = *dsn;
    setup.options.release = release;
    setup.options.tracesSampleRate = kDefaultTracesSampleRate;
    setup.options.debug = false;
    setup.options.beforeSend = dropAssertionErrors;
    return setup;
}

double tracesSampleRate(const QJsonObject &remoteSettings, const QString &identifier)
{
    if (!listsMember(remoteSettings, identifier))
        return kDefaultTracesSampleRate;
    PagoraLog::debug(QStringLiteral("encrypted memSeq ") + identifier
                     + QStringLiteral(" is in high sampling list, setting tracesSampleRate to 1.0"));
    return kListedTracesSampleRate;
}

QCoro::Task<void> applyListedSampleRate(RemoteSettings &remoteSettings, QPointer<platform::ReportingClient> reporter,
                                        const EnvFile &env, std::optional<QString> memberSeq)
{
    if (!reporter || !memberSeq)
        co_return;
    // `env` is only a reference, so it is used up here, before the first wait; the listener holds
    // copies.
    const QString identifier = encryptSentryId(*memberSeq, crashIdKey(env));
    // Registered before the fetch starts, so that the fetch's own success reaches it. With a
    // document already held it runs at once.
    remoteSettings.whenHeld([reporter, identifier](const QJsonObject &document) {
        const double rate = tracesSampleRate(document, identifier);
        // The reporter may have gone since registration, and the `QPointer` is null then. A rate
        // of 0.1 against 0.1 changes nothing; 1.0 against 0.1 is applied.
        if (reporter && rate != reporter->options().tracesSampleRate)
            reporter->setTracesSampleRate(rate);
    });
    // Asked for here, so that the rate does not hang on someone else needing the document. A
    // failure leaves the default; nothing here is touched after the wait.
    auto fetching = remoteSettings.fetchRemoteSettings();
    co_await fetching;
}

} // namespace tindral::shell
