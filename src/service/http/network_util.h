#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <chrono>
#include <optional>

namespace tindral {

class Container;

// Whether the client runs on the service operator's internal network, which allows the stage
// and development environments and the developer tools; and the addresses under which a page
// of the web host opens with the member already signed in.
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

    static constexpr auto kRedirectPath = "/v3/oauth/redirect?token=";

    // A web-host address that signs the member in and then leads to `redirectUrl`: the member
    // service issues the sign-on address, the content service stores it under a new key.
    // Never throws: any failure, or a reply without a sign-on address, gives none.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> getSsoUrl(Container &ref, QString redirectUrl);
    // Stores `ssoUrl` under a new UUID key and returns the web host's redirect address for
    // that key; none on failure.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> getContentDeepUrl(Container &ref, QString ssoUrl);
};

} // namespace tindral
