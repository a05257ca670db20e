/*
 * Turns a NetworkState into its text name through a table whose order follows the enum's
 * declaration.
 */
#include "service/http/network_state.h"

namespace tindral {
namespace {

constexpr std::array kNetworkStateNames{"connected", "disconnected", "serviceUnavailable"};
static_assert(enums::covers(kNetworkStateNames, kNetworkStateCount));

} // namespace

QString enumName(NetworkState v) { return enums::nameFrom(kNetworkStateNames, v); }

} // namespace tindral
