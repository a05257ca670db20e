#pragma once

// The viewer log: an "open" record when an item is shown, a "ping" at the interval the service
// asks for while it stays open, and a "close" record when it closes. One per container.

#include "service/container/container.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/models/viewer/viewer_log_types.h"
#include "viewer/reports/report_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

namespace tindral::viewer {

class ViewerLogUtil final : public QObject
{
    Q_OBJECT
public:
    // A failed ping (other than a client error or a redirect) is sent again after this.
    static constexpr std::chrono::seconds kPingRetryDelay{60};

    ViewerLogUtil(Container &container, ReportClock clock, QObject *parent = nullptr);

    // Reading state the page and the close push report; read when each record is built.
    bool isBackground = false;
    std::optional<QString> location;
    std::optional<qint64> viewPercent;
    [[nodiscard]] const std::optional<QString> &transactionId() const { return m_transactionId; }
    [[nodiscard]] const std::optional<QString> &currentContentId() const { return m_currentContentId; }

    // Sends one open or close record; never fails to its caller. Either ends the ping chain of
    // the previous record: one chain at a time, even when the same item opens again.
    QCoro::Task<void> log(QString contentId, ViewerLogContentType contentType, ViewerLogMode mode);
    // Clears the reading state and ends any ping chain; the transaction id stays.
    void reset();

    // Ping chains still running: waiting for their next ping or sending it. A chain that was
    // ended stops at its next step.
    [[nodiscard]] int pingChains() const { return m_pingChains; }

private:
    [[nodiscard]] ViewerLogModel stateBody() const;
    [[nodiscard]] QCoro::Task<ViewerLogModel> send(std::optional<ViewerLogModel> body, QString contentId,
                                                   ViewerLogContentType contentType, QString mode);
    // One ping of the chain `chain`, and the next one it schedules.
    // With no body, the body is built from the state once the wait is over.
    static QCoro::Task<void> pingChain(QPointer<ViewerLogUtil> self, std::optional<ViewerLogModel> body,
                                       QString contentId, ViewerLogContentType contentType, quint64 chain,
                                       std::chrono::seconds wait);
    [[nodiscard]] bool chainAlive(quint64 chain, const QString &contentId) const;

    Container &m_container;
    ReportClock m_clock;
    std::optional<QString> m_transactionId;
    std::optional<QString> m_currentContentId;
    quint64 m_chain = 0;
    int m_pingChains = 0;
};

} // namespace tindral::viewer

namespace tindral {
template<>
struct Provider<viewer::ViewerLogUtil>
{
    static std::unique_ptr<viewer::ViewerLogUtil> create(Container &container)
    {
        return std::make_unique<viewer::ViewerLogUtil>(container, container.read<viewer::ReportClock>());
    }
};
} // namespace tindral
