#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QNetworkInformation;

namespace tindral::platform {

// One kind of link the machine has; a result that lists only `none` means offline.
enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, other };
using ConnectivityResult = QList<ConnectionKind>;

// Ends the delivery of changes when destroyed.
class ConnectivitySubscription
{
public:
    virtual ~ConnectivitySubscription() = default;
};

// The platform's connectivity monitor: the current result, and a stream of changes.
class ConnectivityMonitor
{
public:
    using DataHandler = std::function<void(const ConnectivityResult &)>;
    using ErrorHandler = std::function<void(const QString &error)>;

    virtual ~ConnectivityMonitor() = default;
    [[nodiscard]] virtual QCoro::Task<ConnectivityResult> checkConnectivity() = 0;
    // Starts delivering changes until the subscription goes. Throws std::runtime_error when the
    // platform cannot deliver them; a failure after that arrives through `onError`.
    [[nodiscard]] virtual std::unique_ptr<ConnectivitySubscription> subscribe(DataHandler onData, ErrorHandler onError)
        = 0;
};

// Over QNetworkInformation. Without a usable backend (no network manager on the bus) the
// machine is taken to be online and no changes are ever delivered.
class QtConnectivityMonitor final
    : public QObject
    , public ConnectivityMonitor
{
    Q_OBJECT
public:
    explicit QtConnectivityMonitor(QObject *parent = nullptr);
    ~QtConnectivityMonitor() override;

    [[nodiscard]] QCoro::Task<ConnectivityResult> checkConnectivity() override;
    [[nodiscard]] std::unique_ptr<ConnectivitySubscription> subscribe(DataHandler onData,
                                                                      ErrorHandler onError) override;

    [[nodiscard]] bool hasBackend() const { return m_info != nullptr; }

private:
    [[nodiscard]] ConnectivityResult current() const;

    QNetworkInformation *m_info = nullptr;
};

} // namespace tindral::platform
