/*
 * Loads what the service knows about the signed-in member into holders that emit changed() on each
 * state write. A state load takes a ticket, waits for the service, then writes only if the holder
 * still exists and the ticket is current; logout, clear and reset invalidate tickets, so a late
 * reply cannot refill the state. The info and status loads send nothing without a stored session
 * id, while the premium load does not check for one. The review lookup keeps no state and so needs
 * no ticket.
 */
#include "shell/session/member_state.h"

#include "service/json/json_fields.h"
#include "service/log/pagora_log.h"
#include "service/rest/member_info_repository.h"
#include "service/rest/member_repository.h"
#include "service/rest/review_repository.h"
#include "service/util/detached.h"
#include "storage/pref_helper.h"

#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::shell {
namespace {

// A missing preference holder, an absent id and an empty id all count as no session.
[[nodiscard]] bool hasSession(Container &container)
{
    const storage::PrefHelper *prefs = container.find<storage::PrefHelper>();
    const std::optional<QString> session = prefs ? prefs->getSessionId() : std::nullopt;
    return session && !session->isEmpty();
}

[[nodiscard]] QString textOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The member-info reply carries the ids in its "data" object; anything else is a failure,
// never an empty state.
[[nodiscard]] MemberInfoModel memberInfoOf(const QJsonValue &reply)
{
    const QJsonValue data = reply.toObject().value(u"data"_s);
    // toObject() turns a non-object reply into an empty object, whose "data" is undefined, so that
    // case ends in this throw too.
    if (!data.isObject())
        throw RestReplyError(std::string("the member info reply has no data object, got ") + json::typeName(data));
    return MemberInfoModel::fromJson(data.toObject());
}

[[nodiscard]] MemberStatusModel memberStatusOf(const QJsonValue &reply)
{
    // The status fields sit at the top level of the reply, not under "data". Without this check
    // toObject() would turn an array or null into an empty object, and it would be read as a
    // status.
    if (!reply.isObject())
        throw RestReplyError(std::string("expected a JSON object in the member status reply, got ")
                             + json::typeName(reply));
    return MemberStatusModel::fromJson(reply.toObject());
}

} // namespace

// ---- MemberInfoNotifier ----

MemberInfoNotifier::MemberInfoNotifier(Container &container)
    : m_container(container)
{
}

// A call that passes only a status drops the earlier info through the default argument; that keeps
// info() set only while loaded.
void MemberInfoNotifier::setState(MemberInfoStatus status, std::optional<MemberInfoModel> info)
{
    m_status = status;
    m_info = info;
    Q_EMIT changed();
}

QCoro::Task<void> MemberInfoNotifier::getMemberInfo()
{
    // Taken before the session check, so a call that finds no session also outdates a load still
    // running. With loads A (serial 1) and B (serial 2), A's reply finds 1 != 2 and is dropped,
    // even if it arrives last.
    const LoadTickets::Ticket ticket = m_tickets.take();
    if (!hasSession(m_container)) {
        setState(MemberInfoStatus::empty);
        co_return;
    }
    QPointer<MemberInfoNotifier> guard(this);
    std::optional<MemberInfoModel> info;
    try {
        const MemberRepository repository = memberRepositoryProvider(m_container);
        QCoro::Task<QJsonValue> request = repository.getMyInfo();
        const QJsonValue reply = co_await std::move(request);
        info = memberInfoOf(reply);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"member info e "_s + textOf(e));
    } catch (...) {
        PagoraLog::debug(u"member info e unknown failure"_s);
    }
    // The guard is tested first because m_tickets belongs to the holder, which may have been
    // destroyed during the wait.
    if (!guard || !m_tickets.isCurrent(ticket))
        co_return;
    if (info)
        setState(MemberInfoStatus::loaded, info);
    else
        setState(MemberInfoStatus::error);
}

QCoro::Task<void> MemberInfoNotifier::logout()
{
    PagoraLog::debug(u"logout()"_s);
    // Invalidated before the state is written: a slot on changed() may start a new load, and
    // bumping the generation after that would drop its reply.
    m_tickets.invalidate();
    setState(MemberInfoStatus::empty);
    co_return;
}

// ---- MemberStateNotifier ----

MemberStateNotifier::MemberStateNotifier(Container &container)
    : m_container(container)
{
}

void MemberStateNotifier::setState(std::optional<MemberStatusModel> state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<void> MemberStateNotifier::getMemberStatus()
{
    const LoadTickets::Ticket ticket = m_tickets.take();
    if (!hasSession(m_container)) {
        setState(std::nullopt);
        co_return;
    }
    QPointer<MemberStateNotifier> guard(this);
    std::optional<MemberStatusModel> status;
    try {
        const MemberRepository repository = memberRepositoryProvider(m_container);
        QCoro::Task<QJsonValue> request = repository.getMemberStatus();
        const QJsonValue reply = co_await std::move(request);
        status = memberStatusOf(reply);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"member status e "_s + textOf(e));
    }
    if (!guard || !m_tickets.isCurrent(ticket))
        co_return;
    // After a logged failure status is still empty, so this clears the earlier flags instead of
    // keeping them.
    setState(std::move(status));
}

QCoro::Task<void> MemberStateNotifier::clear()
{
    m_tickets.invalidate();
    setState(std::nullopt);
    co_return;
}

// ---- MemberPremiumStateNotifier ----

MemberPremiumStateNotifier::MemberPremiumStateNotifier(Container &container)
    : m_container(container)
{
}

void MemberPremiumStateNotifier::setState(MemberPremiumModel state)
{
    m_state = state;
    Q_EMIT changed();
}

void MemberPremiumStateNotifier::reset()
{
    m_tickets.invalidate();
    setState({});
}

// Builds one model from two requests made in turn, the second only after the first brought data. A
// std::exception from either leaves `loaded` empty, so half a result is never stored.
QCoro::Task<MemberPremiumModel> MemberPremiumStateNotifier::getMemberPremium()
{
    const LoadTickets::Ticket ticket = m_tickets.take();
    QPointer<MemberPremiumStateNotifier> guard(this);
    std::optional<MemberPremiumModel> loaded;
    try {
        const MemberInfoRepository repository = memberInfoRepositoryProvider(m_container);
        QCoro::Task<BaseResponseModel<MemberPremiumModel>> premiumRequest = repository.getMemberPremium();
        const BaseResponseModel<MemberPremiumModel> premium = co_await std::move(premiumRequest);
        if (!premium.respData)
            throw RestReplyError("the member premium reply has no data");
        QCoro::Task<BaseResponseModel<MemberPremiumModel>> firstFreeRequest = repository.getFirstFreeSubscribe();
        const BaseResponseModel<MemberPremiumModel> firstFree = co_await std::move(firstFreeRequest);
        MemberPremiumModel model = *premium.respData;
        // This flag comes from the second reply alone: it replaces the first reply's value, even
        // with none when the second has no data.
        model.isFreeUnsubscribe = firstFree.respData ? firstFree.respData->isFreeUnsubscribe : std::nullopt;
        loaded = model;
    } catch (const std::exception &e) {
        PagoraLog::debug(textOf(e));
    }
    if (!guard)
        co_return MemberPremiumModel{};
    // Tested before the ticket, so a failed load answers with whatever the state is now, without
    // changed(); after a reset that is the empty model.
    if (!loaded) {
        const MemberPremiumModel kept = m_state;
        co_return kept;
    }
    // A reply that lost to a newer load or a reset writes nothing, the preference included.
    if (!m_tickets.isCurrent(ticket))
        co_return MemberPremiumModel{};
    if (storage::PrefHelper *prefs = m_container.find<storage::PrefHelper>()) {
        try {
            // A missing adult flag is stored as true, while the state keeps it missing. A failure
            // to store is only logged, and the state is still updated.
            prefs->setAdultValid(loaded->adultValid.value_or(true));
        } catch (const std::exception &e) {
            PagoraLog::error(u"adult_valid could not be stored"_s, {.error = textOf(e)});
        }
    }
    setState(*loaded);
    // Read back after changed() was emitted, so a directly connected slot that resets the holder
    // shows in the result.
    const MemberPremiumModel result = m_state;
    co_return result;
}

// ---- ReviewPointStateNotifier ----

ReviewPointStateNotifier::ReviewPointStateNotifier(Container &container)
    : m_container(container)
{
}

// Only the request's completion counts: the returned model is dropped, whatever it holds.
QCoro::Task<bool> ReviewPointStateNotifier::hasReview(QString bookId)
{
    try {
        const ReviewRepository repository = reviewRepositoryProvider(m_container);
        QCoro::Task<ReviewPointModel> request = repository.getReviewPoint(bookId);
        co_await std::move(request);
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

} // namespace tindral::shell

namespace tindral {

std::unique_ptr<shell::MemberInfoNotifier> Provider<shell::MemberInfoNotifier>::create(Container &container)
{
    auto holder = std::make_unique<shell::MemberInfoNotifier>(container);
    PagoraLog::debug(u"member info notifier getMemberInfo before"_s);
    // QCoro tasks start at the call, so without a session the holder is already empty here and its
    // changed() has fired before anyone could connect. Users must read status() as well as listen.
    runDetached(holder->getMemberInfo(), u"getMemberInfo"_s);
    return holder;
}

} // namespace tindral
