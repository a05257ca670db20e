#pragma once

#include "service/container/container.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tindral {

// Whether the client runs on the service operator's internal network, which allows the stage
// and development environments and the developer tools. False until the start-up probe says so.
class InternalNetwork final
{
public:
    [[nodiscard]] bool isDevCheck() const { return m_devCheck; }
    void setDevCheck(bool value) { m_devCheck = value; }

private:
    bool m_devCheck = false;
};

template<>
struct Provider<InternalNetwork> : DefaultProvider<InternalNetwork>
{
};

// The probe of the internal network, and the addresses under which a page of the web host
// opens with the member already signed in.
class NetworkUtil final
{
public:
    // The probe runs once, awaited, at start-up: it must not hold start-up forever.
    static constexpr std::chrono::milliseconds kProbeTimeout{10'000};
    static constexpr auto kProbePath = "/request-info";

    // Asks "/request-info" of production's second API host with a plain client (no
    // interceptor, no retry, no session) and sets `network`'s flag from the "request_ip" it
    // sees. A failure is logged and leaves the flag as it is. `network` must outlive the task.
    [[nodiscard]] static QCoro::Task<void> checkNetwork(InternalNetwork &network,
                                                        std::chrono::milliseconds timeout = kProbeTimeout);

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
