#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tindral {

// Links a new user-action tracking id (from a deep link) to the one stored before it,
// implemented by the viewer subsystem. Completes once the record is sent or has failed; never
// fails to its caller.
class UserActConnect
{
public:
    virtual ~UserActConnect() = default;
    virtual QCoro::Task<void> userActConnect(QString trackingId, std::optional<QString> previousId) = 0;
};

} // namespace tindral
