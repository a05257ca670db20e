/*
 * Assembles a crash report from the caller's texts, the stored session and the package version,
 * then posts it through the log repository. The fire-and-forget call only wraps the awaitable one
 * in a detached run, so both send the same body.
 */
#include "viewer/reports/log_state_notifier.h"

#include "service/log/pagora_log.h"
#include "service/models/member/member_models.h"
#include "service/neighbours/session_preferences.h"
#include "service/rest/log_repository.h"
#include "service/util/detached.h"
#include "shell/window/package_info.h"
#include "viewer/reports/report_text.h"

namespace tindral::viewer {

LogStateNotifier::LogStateNotifier(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

void LogStateNotifier::sendCrashLog(const QString &bookId, const QString &message, const QString &stateCode,
                                    const QString &error, const QString &stackTrace)
{
    runDetached(postCrashLog(bookId, message, stateCode, error, stackTrace), QStringLiteral("crash log"));
}

// Takes its texts by value: they live in the coroutine frame, so the caller's references may end
// while the post is suspended.
QCoro::Task<void> LogStateNotifier::postCrashLog(QString bookId, QString message, QString stateCode, QString error,
                                                 QString stackTrace)
{
    // Without SessionPreferences the report still goes out, with an empty memSeq and no stored
    // session to mask.
    const SessionPreferences *prefs = m_container.find<SessionPreferences>();
    const std::optional<QString> session = prefs ? prefs->getSessionId() : std::nullopt;
    // The report reaches the service's logs and its people: no secret in its free texts.
    CrashBodyModel body;
    body.message = maskedText(message, session);
    if (!stateCode.isEmpty())
        body.statusCode = stateCode;
    body.memSeq = prefs ? prefs->getMemberSeq().value_or(QString()) : QString();
    body.bookId = bookId;
    body.os = QString::fromLatin1(kOs);
    body.version = shell::PackageInfo::current().version;
    body.error = maskedText(error, session);
    body.stackTrace = maskedText(stackTrace, session);
    // Covers the repository lookup as well as the post, so a std::exception from either ends as a
    // log line instead of reaching the awaiting caller.
    try {
        const LogRepository repository = logRepositoryProvider(m_container);
        QCoro::Task<QJsonValue> posting = repository.postCrashLog(QString::fromUtf8(body.toJson().toText()));
        co_await std::move(posting);
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Crash log upload failed"), LogDetails{describeFailure(e, session), {}, {}});
    }
}

} // namespace tindral::viewer
