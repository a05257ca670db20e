#pragma once

// An area client for tests of the REST frame itself: it sends any RestRequest through the
// frame's fetch helpers on the second API host.

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

#include "support/await_task.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace tindral::test {

class ProbeClient final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost(Container &container)
    {
        return configuredHost(container, hostkeys::apisHost);
    }

    [[nodiscard]] QCoro::Task<QJsonValue> untyped(const RestRequest &request) const { return fetchUntyped(request); }
    [[nodiscard]] QCoro::Task<QString> text(const RestRequest &request) const { return fetchText(request); }
    [[nodiscard]] QCoro::Task<void> nothing(const RestRequest &request) const { return fetchNothing(request); }
    template<class T>
    [[nodiscard]] QCoro::Task<T> model(const RestRequest &request) const
    {
        return fetch<T>(request);
    }
    template<class T>
    [[nodiscard]] QCoro::Task<std::optional<T>> optionalModel(const RestRequest &request) const
    {
        return fetchOptional<T>(request);
    }
    template<class T>
    [[nodiscard]] QCoro::Task<QList<T>> list(const RestRequest &request) const
    {
        return fetchList<T>(request);
    }
};

// Runs the task to its end; the exception it ended with, if any.
template<class T>
[[nodiscard]] std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The HttpRequestError a task ended with; none when it succeeded. Other failures propagate.
template<class T>
[[nodiscard]] std::optional<HttpRequestError> httpFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const HttpRequestError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace tindral::test
