#pragma once

// `b2bCertificationProvider`: the business-member e-mail certification's service calls, and the
// address between the two screens. Lives as long as the container.

#include "service/container/container.h"
#include "service/models/base/envelopes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::shell::b2b {

inline constexpr auto kSuccess = "S000";
inline constexpr auto kWrongCode = "E007";
inline constexpr auto kExpiredCode = "E008";

class B2BCertificationStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit B2BCertificationStateNotifier(Container &container, QObject *parent = nullptr);

    [[nodiscard]] QString email() const { return m_email; }

    // Each answers the service's result code: of the reply, or of an error reply's body. None
    // without a session, on a network failure and for an error reply without a code; a reply
    // body that is not a JSON object, and other failures, throw.
    // Remembers `email` before its request, so a later check uses the address typed last.
    QCoro::Task<std::optional<QString>> sendAuthEmail(QString email);
    QCoro::Task<std::optional<QString>> resendAuthEmail();
    QCoro::Task<std::optional<QString>> checkAuthCode(QString code);

private:
    enum class Call { send, check };
    QCoro::Task<std::optional<QString>> request(Call call, QJsonObject body);

    Container &m_container;
    QString m_email;
};

} // namespace tindral::shell::b2b

namespace tindral {
template<>
struct Provider<shell::b2b::B2BCertificationStateNotifier>
{
    static std::unique_ptr<shell::b2b::B2BCertificationStateNotifier> create(Container &container)
    {
        return std::make_unique<shell::b2b::B2BCertificationStateNotifier>(container);
    }
};
} // namespace tindral
