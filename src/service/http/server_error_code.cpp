/*
 * Maps the server error codes to their names and numbers; the static_assert keeps the name table
 * in step with the enum.
 */
#include "service/http/server_error_code.h"

namespace tindral {
namespace {

constexpr std::array kServerErrorCodeNames{"sessionExpiry"};
static_assert(enums::covers(kServerErrorCodeNames, kServerErrorCodeCount));

} // namespace

QString enumName(ServerErrorCode v) { return enums::nameFrom(kServerErrorCodeNames, v); }

// Ignores its argument, so an added enumerator would also give 700.
int code(ServerErrorCode) { return 700; }

} // namespace tindral
