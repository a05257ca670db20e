#pragma once

// The state of the local content server worker, as it reports it.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral::viewer {

enum class ServerState { running, killed };
inline constexpr int kServerStateCount = enums::countOf<ServerState>();

[[nodiscard]] QString enumName(ServerState v);

} // namespace tindral::viewer
