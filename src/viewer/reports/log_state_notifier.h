#pragma once

// Crash reports of failed downloads and rights checks, posted to the service's crash log.

#include "service/container/container.h"
#include "service/neighbours/neighbour_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace tindral::viewer {

class LogStateNotifier final
    : public QObject
    , public CrashLogSender
{
    Q_OBJECT
public:
    static constexpr auto kOs = "tindral-mac";

    explicit LogStateNotifier(Container &container, QObject *parent = nullptr);

    // Starts the post and returns; the report is sent even when nobody waits for it.
    void sendCrashLog(const QString &bookId, const QString &message, const QString &stateCode, const QString &error,
                      const QString &stackTrace) override;
    // The same, for a caller that waits; never fails. An empty state code is left out of the body.
    QCoro::Task<void> postCrashLog(QString bookId, QString message, QString stateCode, QString error,
                                   QString stackTrace);

private:
    Container &m_container;
};

} // namespace tindral::viewer

namespace tindral {
template<>
struct Provider<viewer::LogStateNotifier>
{
    static std::unique_ptr<viewer::LogStateNotifier> create(Container &container)
    {
        return std::make_unique<viewer::LogStateNotifier>(container);
    }
};
} // namespace tindral
