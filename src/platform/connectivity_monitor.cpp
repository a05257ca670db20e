/*
 * Translates Qt's network information into the client's connection kinds, on request and whenever
 * reachability changes. Both ways go through the same reading of the current state, so a handler
 * and a direct check judge it by the same rules. With no backend loaded, the reading is a fixed
 * "other" and subscriptions are empty.
 */
#include "platform/connectivity_monitor.h"

#include <QNetworkInformation>

#include <stdexcept>

namespace tindral::platform {
namespace {

// Qt keeps one instance per process, so one already loaded is reused. Otherwise the platform's
// default backend is tried first, then one that can at least report reachability.
QNetworkInformation *loadBackend()
{
    if (QNetworkInformation::instance())
        return QNetworkInformation::instance();
    if (QNetworkInformation::loadDefaultBackend()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return QNetworkInformation::instance();
    return nullptr;
}

ConnectionKind kindOf(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::WiFi: return ConnectionKind::wifi;
    case QNetworkInformation::TransportMedium::Ethernet: return ConnectionKind::ethernet;
    case QNetworkInformation::TransportMedium::Cellular: return ConnectionKind::mobile;
    case QNetworkInformation::TransportMedium::Bluetooth: return ConnectionKind::bluetooth;
    case QNetworkInformation::TransportMedium::Unknown: break;
    }
    return ConnectionKind::other;
}

// Owns one signal connection: the handler stays connected only as long as the caller keeps this
// object.
class SignalSubscription final : public ConnectivitySubscription
{
public:
    explicit SignalSubscription(QMetaObject::Connection connection)
        : m_connection(std::move(connection))
    {
    }
    ~SignalSubscription() override { QObject::disconnect(m_connection); }

private:
    QMetaObject::Connection m_connection;
};

class EmptySubscription final : public ConnectivitySubscription
{ };

} // namespace

QtConnectivityMonitor::QtConnectivityMonitor(QObject *parent)
    : QObject(parent)
    , m_info(loadBackend())
{
}

QtConnectivityMonitor::~QtConnectivityMonitor() = default;

ConnectivityResult QtConnectivityMonitor::current() const
{
    if (!m_info)
        return {ConnectionKind::other};
    switch (m_info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected: return {ConnectionKind::none};
    case QNetworkInformation::Reachability::Unknown:
        // A backend that cannot tell must not keep the member offline.
        return {ConnectionKind::other};
    // A link that reaches only the local network still counts as connected; only a definite
    // "disconnected" yields `none`.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online: break;
    }
    return {kindOf(m_info->transportMedium())};
}

QCoro::Task<ConnectivityResult> QtConnectivityMonitor::checkConnectivity() { co_return current(); }

std::unique_ptr<ConnectivitySubscription> QtConnectivityMonitor::subscribe(DataHandler onData, ErrorHandler)
{
    if (!m_info)
        return std::make_unique<EmptySubscription>();
    // Reads the state afresh at delivery instead of using the signal's argument, because the
    // handler expects the kind of link as well. Nothing is delivered on subscribing; the state at
    // that moment comes from checkConnectivity.
    auto deliver = [this, onData = std::move(onData)] { onData(current()); };
    // With the monitor as context, Qt drops the connection when the monitor goes, so the captured
    // `this` is not used after that even if the subscription lives longer.
    QMetaObject::Connection reach = connect(m_info, &QNetworkInformation::reachabilityChanged, this, deliver);
    if (!reach)
        throw std::runtime_error("cannot watch the network reachability");
    return std::make_unique<SignalSubscription>(std::move(reach));
}

} // namespace tindral::platform
