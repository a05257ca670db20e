#pragma once

// What the client knows about the signed-in member: ids, status flags, subscription flags and
// reviews. The login fills these holders, the logout clears them. Every load follows the
// newest-request-wins rule (LoadTickets).

#include "service/container/container.h"
#include "service/models/member/member_models.h"
#include "service/neighbours/neighbour_services.h"
#include "shell/session/device_registration.h"
#include "shell/session/member_state_tickets.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::shell {

// empty: no session stored, or logged out.
enum class MemberInfoStatus { empty, loading, error, loaded };

// `memberInfoProvider`: the member's number and library number.
class MemberInfoNotifier final
    : public QObject
    , public MemberInfoRefresh
{
    Q_OBJECT
public:
    explicit MemberInfoNotifier(Container &container);

    [[nodiscard]] MemberInfoStatus status() const { return m_status; }
    // Set only while loaded.
    [[nodiscard]] const std::optional<MemberInfoModel> &info() const { return m_info; }

    // Never fails to its caller: a failure becomes the error state.
    QCoro::Task<void> getMemberInfo() override;
    QCoro::Task<void> logout();

Q_SIGNALS:
    void changed();

private:
    void setState(MemberInfoStatus status, std::optional<MemberInfoModel> info = std::nullopt);

    Container &m_container;
    MemberInfoStatus m_status = MemberInfoStatus::loading;
    std::optional<MemberInfoModel> m_info;
    LoadTickets m_tickets;
};

// `memberStatusProvider`: the member's status flags; none before a load and after a failure.
class MemberStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit MemberStateNotifier(Container &container);

    [[nodiscard]] const std::optional<MemberStatusModel> &state() const { return m_state; }
    QCoro::Task<void> getMemberStatus();
    QCoro::Task<void> clear();

Q_SIGNALS:
    void changed();

private:
    void setState(std::optional<MemberStatusModel> state);

    Container &m_container;
    std::optional<MemberStatusModel> m_state;
    LoadTickets m_tickets;
};

// `memberPremiumProvider`: the subscription flags, every one empty at first.
class MemberPremiumStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit MemberPremiumStateNotifier(Container &container);

    [[nodiscard]] const MemberPremiumModel &state() const { return m_state; }
    // The state after the load: a failure keeps the previous one; a reply dropped by a newer
    // load or a reset answers the empty model.
    QCoro::Task<MemberPremiumModel> getMemberPremium();
    // Back to every flag empty; loads running now are dropped.
    void reset();

Q_SIGNALS:
    void changed();

private:
    void setState(MemberPremiumModel state);

    Container &m_container;
    MemberPremiumModel m_state;
    LoadTickets m_tickets;
};

// `reviewPointProvider`.
class ReviewPointStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit ReviewPointStateNotifier(Container &container);

    // Any failure, an error status included, reads as no review.
    QCoro::Task<bool> hasReview(QString bookId);

private:
    Container &m_container;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::MemberInfoNotifier>
{
    // Loading, with the first load started and not awaited.
    static std::unique_ptr<shell::MemberInfoNotifier> create(Container &container);
};
template<>
struct Provider<shell::MemberStateNotifier>
{
    static std::unique_ptr<shell::MemberStateNotifier> create(Container &container)
    {
        return std::make_unique<shell::MemberStateNotifier>(container);
    }
};
template<>
struct Provider<shell::MemberPremiumStateNotifier>
{
    static std::unique_ptr<shell::MemberPremiumStateNotifier> create(Container &container)
    {
        return std::make_unique<shell::MemberPremiumStateNotifier>(container);
    }
};
template<>
struct Provider<shell::ReviewPointStateNotifier>
{
    static std::unique_ptr<shell::ReviewPointStateNotifier> create(Container &container)
    {
        return std::make_unique<shell::ReviewPointStateNotifier>(container);
    }
};
} // namespace tindral
