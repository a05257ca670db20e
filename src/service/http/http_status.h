#pragma once

// HTTP statuses the client decides on by number, shared by the transfer and the chain's steps.

namespace tindral::httpstatus {

inline constexpr int kOk = 200;
inline constexpr int kFirstRedirect = 300; // the end of the 2xx range
inline constexpr int kServiceUnavailable = 503;
inline constexpr int kFirstServerError = 500;
inline constexpr int kLastServerError = 599;

// 2xx: the only replies that complete a request.
[[nodiscard]] constexpr bool isSuccess(int status) { return status >= kOk && status < kFirstRedirect; }

[[nodiscard]] constexpr bool isServerError(int status)
{
    return status >= kFirstServerError && status <= kLastServerError;
}

} // namespace tindral::httpstatus
