#pragma once

// The single sender of user-action records to the user-action host. Every failure is only
// logged; no caller sees an error or a result.

#include "service/container/container.h"
#include "service/models/server/tracking_models.h"
#include "service/neighbours/user_act_connect.h"
#include "service/rest/user_act_repository.h"
#include "viewer/reports/report_settings.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tindral::viewer {

class UserActStateNotifier final
    : public QObject
    , public UserActConnect
{
    Q_OBJECT
public:
    UserActStateNotifier(Container &container, ReportClock clock, QObject *parent = nullptr);

    [[nodiscard]] const ReportClock &clock() const { return m_clock; }
    [[nodiscard]] Container &container() const { return m_container; }

    // A tracking event with its fixed query record; dropped (logged) while no member is signed in.
    QCoro::Task<void> userAct(QString event, QueryModel query, std::optional<QString> url = std::nullopt);
    // A tracking event whose query is a free map; its "url" is "".
    QCoro::Task<void> userActMap(QString event, QJsonObject trackingData);
    // Sent without a session; the body is the record's plain map text, not JSON.
    QCoro::Task<void> userActConnect(QString trackingId, std::optional<QString> previousId) override;
    // Tracking data a page hands over ready-made, sent as its JSON text without a session.
    QCoro::Task<void> userActMa(QJsonValue trackingData);

    // Posts started and not answered (or failed) yet.
    [[nodiscard]] int postsInFlight() const { return m_postsInFlight; }

    // The connect record's body: "{key: value, …}" with the values' plain text forms.
    [[nodiscard]] static QString plainMapText(const json::OrderedObject &map);

private:
    [[nodiscard]] QString memberSeq() const;
    // Sends one post and awaits it, counting it while it runs; a failure (a missing host
    // included) is logged with `errorPrefix`.
    using Send = std::function<QCoro::Task<QJsonValue>(const UserActRepository &)>;
    QCoro::Task<void> post(Send send, QString errorPrefix);

    Container &m_container;
    ReportClock m_clock;
    int m_postsInFlight = 0;
};

} // namespace tindral::viewer

namespace tindral {
template<>
struct Provider<viewer::UserActStateNotifier>
{
    static std::unique_ptr<viewer::UserActStateNotifier> create(Container &container)
    {
        return std::make_unique<viewer::UserActStateNotifier>(container, container.read<viewer::ReportClock>());
    }
};
} // namespace tindral
