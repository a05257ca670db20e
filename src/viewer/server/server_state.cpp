/*
 * Turns a server state into its text; the names stand in the enumerators' order.
 */
#include "viewer/server/server_state.h"

namespace tindral::viewer {
namespace {

constexpr std::array kServerStateNames{"running", "killed"};
static_assert(enums::covers(kServerStateNames, kServerStateCount));

} // namespace

QString enumName(ServerState v) { return enums::nameFrom(kServerStateNames, v); }

} // namespace tindral::viewer
