#pragma once

// What the certification screens reach outside themselves: the router's stack, the countdown's
// clock and the offered company domains. Each a container entry, so tests can put their own.

#include "service/container/container.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace tindral::shell::b2b {

struct B2BNavigation
{
    std::function<void(const QString &)> push;
    std::function<bool()> canPop;
    std::function<void()> pop;

    // Over the main window's router.
    [[nodiscard]] static B2BNavigation router(Container &container);
};

// Time since an arbitrary start, only ever growing.
struct B2BCountdownClock
{
    std::function<std::chrono::milliseconds()> now;

    [[nodiscard]] static B2BCountdownClock steady();
};

// The company e-mail domains offered, each beginning with "@"; a setting of the build.
struct B2BDomains
{
    static constexpr auto kSettingPath = ":/assets/json/b2b_domains.json";

    QStringList domains;

    // The setting's "domains"; entries without a leading "@" are left out.
    [[nodiscard]] static B2BDomains fromSetting(const QString &path = QString::fromLatin1(kSettingPath));
};

} // namespace tindral::shell::b2b

namespace tindral {
template<>
struct Provider<shell::b2b::B2BNavigation>
{
    static std::unique_ptr<shell::b2b::B2BNavigation> create(Container &container)
    {
        return std::make_unique<shell::b2b::B2BNavigation>(shell::b2b::B2BNavigation::router(container));
    }
};
template<>
struct Provider<shell::b2b::B2BCountdownClock>
{
    static std::unique_ptr<shell::b2b::B2BCountdownClock> create(Container &)
    {
        return std::make_unique<shell::b2b::B2BCountdownClock>(shell::b2b::B2BCountdownClock::steady());
    }
};
template<>
struct Provider<shell::b2b::B2BDomains>
{
    static std::unique_ptr<shell::b2b::B2BDomains> create(Container &)
    {
        return std::make_unique<shell::b2b::B2BDomains>(shell::b2b::B2BDomains::fromSetting());
    }
};
} // namespace tindral
