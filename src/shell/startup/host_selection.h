#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tindral::shell {

// What start-up needs of the service hosts: the internal-network probe, the choice of the host set
// for the stored environment, and what that choice gives. Registered in the container by whoever
// wires the service layer's hosts; without one, start-up goes on with no host set chosen.
class HostSelection
{
public:
    virtual ~HostSelection() = default;
    // `NetworkUtil.checkNetwork`: logs its own failures; never throws.
    virtual QCoro::Task<void> checkNetwork() = 0;
    // `flavorInitialize`: chooses the set and stores its name as the environment.
    virtual void flavorInitialize() = 0;
    // The chosen set's name ("production", "stage", "development"); none when none was chosen.
    [[nodiscard]] virtual std::optional<QString> chosenSetName() const = 0;
    [[nodiscard]] virtual bool isInternalNetwork() const = 0;
    // Base URL of the install host (version files, remote settings).
    [[nodiscard]] virtual QString installHost() const = 0;
};

} // namespace tindral::shell
