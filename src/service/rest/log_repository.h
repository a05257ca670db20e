#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

#include <QString>

namespace tindral {

// Crash reports of failed downloads and checks.
class LogRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container) { return configuredHost(container, hostkeys::apiHost); }

    // The whole report travels in the query ("datas", the JSON text of a crash body); the
    // POST has no body.
    [[nodiscard]] QCoro::Task<QJsonValue> postCrashLog(const QString &datas) const
    {
        return fetchUntyped(RestRequest::post("/v2/log/crash").query(QStringLiteral("datas"), datas).session());
    }
};

[[nodiscard]] inline LogRepository logRepositoryProvider(Container &container)
{
    return makeRepository<LogRepository>(container);
}

} // namespace tindral
