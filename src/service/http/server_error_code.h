#pragma once

// The error codes the interceptor recognises in the service's error bodies.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral {

enum class ServerErrorCode { sessionExpiry };
inline constexpr int kServerErrorCodeCount = enums::countOf<ServerErrorCode>();

[[nodiscard]] QString enumName(ServerErrorCode v);
// The code as the service sends it (sessionExpiry: 700).
[[nodiscard]] int code(ServerErrorCode v);

} // namespace tindral
