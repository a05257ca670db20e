#pragma once

#include "service/enums/shared_enums.h"

#include <QObject>

namespace tindral::shell {

// The process-wide network state as the shell reads and watches it.
class NetworkStateSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual NetworkState state() const = 0;

Q_SIGNALS:
    // Only on a real change.
    void stateChanged(tindral::NetworkState state);
};

} // namespace tindral::shell
