/*
 * Sends a described request through the shared HTTP client and checks the shape of what comes
 * back. The templates in the header go through send and then requireObject or requireArray, while
 * the untyped, text and dropped replies have small coroutines here. A wrong shape is thrown as
 * RestReplyError inside the task.
 */
#include "service/rest/rest_client.h"

#include "service/http/flavor_config.h"
#include "service/json/json_fields.h"

namespace tindral {
namespace restdetail {

QCoro::Task<HttpResponse> send(std::shared_ptr<HttpClient> http, RestRequest request, QString baseUrl)
{
    co_return co_await http->fetch(request.build(baseUrl));
}

// A body of the JSON text null counts as absent just as zero bytes do; fetchOptionalObject then
// returns nullopt instead of failing.
bool isAbsent(const HttpResponse &response)
{
    return response.rawBody.isEmpty() || response.data.isNull() || response.data.isUndefined();
}

QJsonObject requireObject(const QJsonValue &data)
{
    // Tested before the type, so an empty reply is reported as missing and not as a wrong type.
    if (json::isNone(data))
        throw RestReplyError("the reply has no body");
    if (!data.isObject())
        throw RestReplyError(std::string("expected a JSON object in the reply, got ") + json::typeName(data));
    return data.toObject();
}

QJsonArray requireArray(const QJsonValue &data)
{
    if (json::isNone(data))
        throw RestReplyError("the reply has no body");
    if (!data.isArray())
        throw RestReplyError(std::string("expected a JSON list in the reply, got ") + json::typeName(data));
    return data.toArray();
}

} // namespace restdetail

namespace {

QCoro::Task<QJsonValue> untyped(std::shared_ptr<HttpClient> http, RestRequest request, QString baseUrl)
{
    const HttpResponse response = co_await restdetail::send(std::move(http), std::move(request), std::move(baseUrl));
    co_return response.data;
}

QCoro::Task<QString> text(std::shared_ptr<HttpClient> http, RestRequest request, QString baseUrl)
{
    const HttpResponse response
        = co_await restdetail::send(std::move(http), std::move(request.plainText()), std::move(baseUrl));
    // Invalid UTF-8 becomes replacement characters and does not fail.
    co_return QString::fromUtf8(response.rawBody);
}

QCoro::Task<void> nothing(std::shared_ptr<HttpClient> http, RestRequest request, QString baseUrl)
{
    // Only the reply is dropped; a failed request still throws to the awaiting caller.
    co_await restdetail::send(std::move(http), std::move(request), std::move(baseUrl));
}

} // namespace

QCoro::Task<QJsonValue> RestClient::fetchUntyped(const RestRequest &request) const
{
    // The request is often a temporary that dies when this returns, so the coroutine takes it by
    // value; a reference would dangle after the first suspension.
    return untyped(m_http, request, m_baseUrl);
}

QCoro::Task<QString> RestClient::fetchText(const RestRequest &request) const
{
    return text(m_http, request, m_baseUrl);
}

QCoro::Task<void> RestClient::fetchNothing(const RestRequest &request) const
{
    return nothing(m_http, request, m_baseUrl);
}

QString configuredHost(Container &container, const QString &key)
{
    const std::optional<QString> host = container.read<FlavorConfig>().variable(key);
    // makeRepository gets here through baseHost, so a missing key throws while the client is being
    // made, not from a task.
    if (!host)
        throw MissingHostError("no host configured for " + key.toStdString());
    return *host;
}

} // namespace tindral
