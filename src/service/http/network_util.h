#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace tindral {

// Whether the client runs on the service operator's internal network, which allows the stage
// and development environments and the developer tools.
class NetworkUtil final
{
public:
    // The probe runs once, awaited, at start-up: it must not hold start-up forever.
    static constexpr std::chrono::milliseconds kProbeTimeout{10'000};
    static constexpr auto kProbePath = "/request-info";

    [[nodiscard]] static bool isDevCheck();
    static void setDevCheck(bool value);

    // Asks "/request-info" of production's second API host with a plain client (no
    // interceptor, no retry, no session) and sets isDevCheck from the "request_ip" it sees.
    // A failure is logged and leaves the flag as it is.
    [[nodiscard]] static QCoro::Task<void> checkNetwork(std::chrono::milliseconds timeout = kProbeTimeout);
};

} // namespace tindral
