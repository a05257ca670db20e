#pragma once

#include <QJsonValue>
#include <QString>

namespace tindral::json {

// Any JSON value as compact JSON text, scalars too ("\"text\"", 3, true, null): safe to splice
// into a script or a log line as a literal.
[[nodiscard]] QString literal(const QJsonValue &value);

} // namespace tindral::json
