#pragma once

// Scope guards the open flows share: the client's one open flow held until a flow ends, and a
// check's loading overlay taken down on every way out of the check.

#include "library/open/open_book_flow.h"
#include "service/container/container.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/overlays.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace tindral::library {

// Holds the client's one open flow until the flow ends, however it ends.
class GateHold
{
public:
    explicit GateHold(OpenFlowGate &gate)
        : m_gate(gate)
    {
    }
    GateHold(const GateHold &) = delete;
    GateHold &operator=(const GateHold &) = delete;
    ~GateHold() { m_gate.leave(); }

private:
    OpenFlowGate &m_gate;
};

// The loading overlay of a check: taken down on every way out of the check, a throw included.
class LoadingOverlay
{
public:
    explicit LoadingOverlay(Container &container)
        : m_overlays(container.find<Overlays>())
    {
    }
    LoadingOverlay(const LoadingOverlay &) = delete;
    LoadingOverlay &operator=(const LoadingOverlay &) = delete;
    ~LoadingOverlay()
    {
        if (m_overlays)
            m_overlays->hideLoadingOverlay();
    }

    QCoro::Task<void> show()
    {
        if (!m_overlays)
            co_return;
        try {
            QCoro::Task<void> showing = m_overlays->showLoadingOverlay();
            co_await std::move(showing);
        } catch (const std::exception &e) {
            PagoraLog::info(QStringLiteral("showLoadingOverlay failed: ") + QString::fromUtf8(e.what()));
        }
    }

private:
    Overlays *m_overlays;
};

} // namespace tindral::library
