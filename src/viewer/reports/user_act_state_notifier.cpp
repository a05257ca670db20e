/*
 * Builds user-action records and posts them through the repository taken from the container. The
 * four senders differ in the record or text they prepare; each then awaits post(), which counts
 * the request while it runs and turns a thrown exception into a debug line. A failed send
 * therefore ends like a good one for the coroutine awaiting it. Clock and member are read anew for
 * each record that carries them, so a change of member shows in the next one.
 */
#include "viewer/reports/user_act_state_notifier.h"

#include "service/json/literal.h"
#include "service/log/pagora_log.h"
#include "service/models/base/text_form.h"
#include "service/neighbours/session_preferences.h"
#include "shell/state/window_system_state.h"
#include "viewer/reports/report_text.h"

#include <QStringList>

namespace tindral::viewer {
namespace {

constexpr auto kConnectEvent = "connect";
constexpr auto kActError = "POST user act err : ";
constexpr auto kConnectError = "POST user act connect err : ";

} // namespace

UserActStateNotifier::UserActStateNotifier(Container &container, ReportClock clock, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_clock(std::move(clock))
{
}

// Gives an empty string both when the container has no preferences and when they hold no member.
// No sender here stops on it: the empty value goes into the record.
QString UserActStateNotifier::memberSeq() const
{
    const SessionPreferences *prefs = m_container.find<SessionPreferences>();
    return prefs ? prefs->getMemberSeq().value_or(QString()) : QString();
}

// Entries follow the order of map.keys(), and nothing is quoted or escaped here: brand = X and
// model = Y give "{brand: X, model: Y}", an empty map "{}".
QString UserActStateNotifier::plainMapText(const json::OrderedObject &map)
{
    QStringList entries;
    for (const QString &key : map.keys())
        entries << key + QStringLiteral(": ") + textOf(map.value(key));
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QCoro::Task<void> UserActStateNotifier::post(Send send, QString errorPrefix)
{
    const QPointer<UserActStateNotifier> self(this);
    ++m_postsInFlight;
    try {
        // Made inside the try, so that a failure to build the repository is logged like a failed
        // request.
        const UserActRepository repository = userActRepositoryProvider(m_container);
        QCoro::Task<QJsonValue> posting = send(repository);
        co_await std::move(posting);
    } catch (const std::exception &e) {
        // Uses only this coroutine's own values and static calls, because the notifier may have
        // been destroyed during the await.
        PagoraLog::debug(errorPrefix + describeFailure(e));
    }
    // Reached after success and after a logged failure, so each post lowers the count once; a
    // destroyed notifier has no count left to lower.
    if (self)
        --self->m_postsInFlight;
}

QCoro::Task<void> UserActStateNotifier::userAct(QString event, QueryModel query, std::optional<QString> url)
{
    UserActModel act;
    act.clientDate = m_clock.now();
    act.event = std::move(event);
    act.memSeq = memberSeq();
    act.url = std::move(url);
    act.query = std::move(query);
    QCoro::Task<void> posting
        = post([act](const UserActRepository &r) { return r.postUserAct(act); }, QString::fromLatin1(kActError));
    co_await std::move(posting);
}

QCoro::Task<void> UserActStateNotifier::userActMap(QString event, QJsonObject trackingData)
{
    PagoraLog::debug(QStringLiteral("userActMap event : %1, trackingData : %2").arg(event, textOf(trackingData)));
    UserActMapModel act;
    act.clientDate = m_clock.now();
    act.div = QString::fromLatin1(UserActMapModel::kPageDiv);
    act.event = std::move(event);
    act.memSeq = memberSeq();
    act.query = std::move(trackingData);
    act.url = QString();
    QCoro::Task<void> posting
        = post([act](const UserActRepository &r) { return r.postUserActMap(act); }, QString::fromLatin1(kActError));
    co_await std::move(posting);
}

QCoro::Task<void> UserActStateNotifier::userActConnect(QString trackingId, std::optional<QString> previousId)
{
    const WindowSystemInfoModel &system = m_container.read<shell::WindowSystemStateNotifier>().state();
    UserActMapModel act;
    act.clientDate = m_clock.now();
    act.div = QString::fromLatin1(UserActMapModel::kConnectDiv);
    act.event = QString::fromLatin1(kConnectEvent);
    act.memSeq = memberSeq();
    act.url = webHost(m_container);
    json::OrderedObject map = act.toJson();
    map.insert(QStringLiteral("brand"), system.modelNameRaw);
    map.insert(QStringLiteral("model"), system.modelName);
    // An unknown system version stays in the text as a null value; the key is not left out.
    map.insert(QStringLiteral("version"), system.osVersion ? QJsonValue(*system.osVersion) : QJsonValue());
    const QString body = plainMapText(map);
    PagoraLog::debug(QStringLiteral("userActConnect trackingData : ") + body);
    // Header values from a link are checked when the request is built: a value that is not
    // printable ASCII fails the post before anything is sent.
    QCoro::Task<void> posting
        = post([&](const UserActRepository &r) { return r.postUserActConnect(body, trackingId, previousId); },
               QString::fromLatin1(kConnectError));
    // The lambda refers to body, trackingId and previousId in this frame. Awaiting here keeps them
    // alive until the post has finished.
    co_await std::move(posting);
}

QCoro::Task<void> UserActStateNotifier::userActMa(QJsonValue trackingData)
{
    const QString body = json::literal(trackingData);
    PagoraLog::debug(QStringLiteral("userActMa trackingData : ") + body);
    QCoro::Task<void> posting
        = post([body](const UserActRepository &r) { return r.postUserActMa(body); }, QString::fromLatin1(kActError));
    co_await std::move(posting);
}

} // namespace tindral::viewer
