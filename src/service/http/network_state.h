#pragma once

// Whether the service can be reached.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral {

enum class NetworkState { connected, disconnected, serviceUnavailable };
inline constexpr int kNetworkStateCount = enums::countOf<NetworkState>();

[[nodiscard]] QString enumName(NetworkState v);

} // namespace tindral
