#pragma once

#include <QString>

#include <functional>

namespace tindral::storage {
class PrefHelper;
}

namespace tindral::shell {

// "ma2.<epoch millis>.<device uuid without dashes>"; ends in "." without a uuid.
[[nodiscard]] QString formatUserActId(qint64 millis, const QString &uuidWithoutDashes);

// Builds the user-action id of this start from the clock (epoch microseconds) and the stored
// device uuid, and stores it as user_act_id.
QString createUserActId(storage::PrefHelper &prefs, const std::function<qint64()> &nowMicros);

} // namespace tindral::shell
