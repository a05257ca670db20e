#pragma once

#include "service/container/container.h"
#include "service/http/dio_provider.h"
#include "service/http/http_client.h"
#include "service/json/json_fields.h"
#include "service/models/base/envelopes.h"
#include "service/rest/rest_request.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tindral {

// A reply that does not have the shape the method reads: no body where a model is needed, a
// list where an object is needed, and so on.
class RestReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// No host of that key in the flavour configuration (read before the environment was chosen).
class MissingHostError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace restdetail {
// Builds inside the task, so a request that cannot be built fails through the task too.
[[nodiscard]] QCoro::Task<HttpResponse> send(std::shared_ptr<HttpClient> http, RestRequest request, QString baseUrl);
[[nodiscard]] QJsonObject requireObject(const QJsonValue &data);
[[nodiscard]] QJsonArray requireArray(const QJsonValue &data);
[[nodiscard]] bool isAbsent(const HttpResponse &response);

template<class T>
[[nodiscard]] T readWith(const QJsonObject &object)
{
    return T::fromJson(object);
}

// A wrapper's content read by the model's reader; content that is not an object fails.
template<class T>
[[nodiscard]] T contentOf(const QJsonValue &value)
{
    return T::fromJson(json::objectElement(value));
}

template<class T, class Reader>
QCoro::Task<T> fetchObject(std::shared_ptr<HttpClient> http, RestRequest request, QString baseUrl, Reader reader)
{
    const HttpResponse response = co_await send(std::move(http), std::move(request), std::move(baseUrl));
    co_return reader(requireObject(response.data));
}

template<class T, class Reader>
QCoro::Task<std::optional<T>> fetchOptionalObject(std::shared_ptr<HttpClient> http, RestRequest request,
                                                  QString baseUrl, Reader reader)
{
    const HttpResponse response = co_await send(std::move(http), std::move(request), std::move(baseUrl));
    if (isAbsent(response))
        co_return std::nullopt;
    co_return reader(requireObject(response.data));
}

template<class T, class Reader>
QCoro::Task<QList<T>> fetchArray(std::shared_ptr<HttpClient> http, RestRequest request, QString baseUrl, Reader reader)
{
    const HttpResponse response = co_await send(std::move(http), std::move(request), std::move(baseUrl));
    QList<T> items;
    for (const QJsonValue &element : requireArray(response.data))
        items.append(reader(requireObject(element)));
    co_return items;
}
} // namespace restdetail

// The frame of every area client: the shared HTTP client and the area's host. A method
// describes its call as a RestRequest and hands it to one of the fetch helpers, which send it
// through the client's chain and read the reply. Nothing here catches: failures reach the
// caller (HttpRequestError from the client, RestReplyError or the model reader's error).
//
//   [[nodiscard]] QCoro::Task<std::optional<ViewerNextModel>> getViewerNext(const QString &bookId) const
//   { return fetchOptional<ViewerNextModel>(RestRequest::get("/v3/viewer/next/{}/", bookId).session()); }
class RestClient
{
public:
    RestClient(std::shared_ptr<HttpClient> http, QString baseUrl)
        : m_http(std::move(http))
        , m_baseUrl(std::move(baseUrl))
    {
    }

    [[nodiscard]] const QString &baseUrl() const { return m_baseUrl; }
    [[nodiscard]] const std::shared_ptr<HttpClient> &http() const { return m_http; }

protected:
    // The call owns copies of what it needs: the client object may go before the call ends.

    // The model read from a JSON object reply (`T::fromJson`, or `reader(const QJsonObject&)`
    // for wrappers); a reply without a body fails.
    template<class T>
    [[nodiscard]] QCoro::Task<T> fetch(const RestRequest &request) const
    {
        return restdetail::fetchObject<T>(m_http, request, m_baseUrl, &restdetail::readWith<T>);
    }
    template<class T, class Reader>
    [[nodiscard]] QCoro::Task<T> fetch(const RestRequest &request, Reader reader) const
    {
        return restdetail::fetchObject<T>(m_http, request, m_baseUrl, std::move(reader));
    }
    // {RESP_CD, RESP_MSG, RESP_DATA} whose data is read by the model's reader.
    template<class T>
    [[nodiscard]] QCoro::Task<BaseResponseModel<T>> fetchResponse(const RestRequest &request) const
    {
        return fetch<BaseResponseModel<T>>(request, [](const QJsonObject &object) {
            return BaseResponseModel<T>::fromJson(object, &restdetail::contentOf<T>);
        });
    }
    // As fetch, but a reply without a body completes with nothing.
    template<class T>
    [[nodiscard]] QCoro::Task<std::optional<T>> fetchOptional(const RestRequest &request) const
    {
        return restdetail::fetchOptionalObject<T>(m_http, request, m_baseUrl, &restdetail::readWith<T>);
    }
    // A JSON array reply, each element an object read by the model's reader, in order.
    template<class T>
    [[nodiscard]] QCoro::Task<QList<T>> fetchList(const RestRequest &request) const
    {
        return restdetail::fetchArray<T>(m_http, request, m_baseUrl, &restdetail::readWith<T>);
    }
    // The decoded reply without conversion (undefined when the body is empty).
    [[nodiscard]] QCoro::Task<QJsonValue> fetchUntyped(const RestRequest &request) const;
    // The reply text.
    [[nodiscard]] QCoro::Task<QString> fetchText(const RestRequest &request) const;
    // The reply is awaited and dropped.
    [[nodiscard]] QCoro::Task<void> fetchNothing(const RestRequest &request) const;

private:
    std::shared_ptr<HttpClient> m_http;
    QString m_baseUrl;
};

// The host of a key from the container's flavour configuration; throws MissingHostError when
// absent.
[[nodiscard]] QString configuredHost(Container &container, const QString &key);

// Makes an area client on the current shared client: `Repo::baseHost(container)` names its host. A new
// instance per read, so a rebuilt HTTP client reaches every area at once.
template<class Repo>
[[nodiscard]] Repo makeRepository(Container &container)
{
    return Repo(dioProvider(container), Repo::baseHost(container));
}

} // namespace tindral
