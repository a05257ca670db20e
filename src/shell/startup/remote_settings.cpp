#include "shell/startup/remote_settings.h"

#include "service/http/http_status.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <utility>

namespace tindral::shell {

namespace {

// The reply's `finished` is still being emitted when the awaiting coroutine resumes and runs to its
// end: the reply, and the manager that would take its replies along, go from the event loop, not
// from inside that signal.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

RemoteSettings::RemoteSettings(Fetch fetch)
    : m_fetch(std::move(fetch))
    , m_shared(std::make_shared<Shared>())
{
}

void RemoteSettings::whenHeld(Listener listener)
{
    if (m_shared->document) {
        listener(*m_shared->document);
        return;
    }
    m_shared->listeners.append(std::move(listener));
}

RemoteSettings::Fetch RemoteSettings::httpFetch(std::function<QString()> installHost)
{
    // Made at the first fetch: the fetcher may exist before the application object does.
    auto network = std::make_shared<std::shared_ptr<QNetworkAccessManager>>();
    return [network, installHost = std::move(installHost)]() -> QCoro::Task<Reply> {
        if (!*network)
            *network = std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager, DeleteLater());
        // A coroutine lambda's captures do not live in its frame: keep what outlives the await.
        const std::shared_ptr<QNetworkAccessManager> client = *network;
        const QString host = installHost ? installHost() : QString();
        if (host.isEmpty())
            co_return Reply{};
        QNetworkRequest request(QUrl(host + QLatin1String(kPath)));
        request.setTransferTimeout(kTimeoutMillis);
        const std::unique_ptr<QNetworkReply, DeleteLater> reply(client->get(request));
        co_await reply.get();
        Reply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError)
            result.body = reply->readAll();
        co_return result;
    };
}

QCoro::Task<std::optional<QJsonObject>> RemoteSettings::fetchRemoteSettings()
{
    // QCoro 0.8 moves from a non-const lvalue given to co_return: hand it a copy.
    if (m_shared->document)
        co_return std::optional<QJsonObject>(m_shared->document);
    const std::shared_ptr<Shared> shared = m_shared;
    Reply reply;
    try {
        reply = co_await m_fetch();
    } catch (...) {
        co_return std::nullopt;
    }
    if (reply.status != httpstatus::kOk)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        co_return std::nullopt;
    shared->document = document.object();
    const QList<Listener> listeners = std::exchange(shared->listeners, {});
    for (const Listener &listener : listeners)
        listener(document.object());
    co_return document.object();
}

QCoro::Task<bool> RemoteSettings::isSentryTransactionEnabled()
{
    const std::optional<QJsonObject> document = co_await fetchRemoteSettings();
    if (!document)
        co_return false;
    const QJsonValue value = document->value(QLatin1String(kSentryTransactionKey));
    co_return value.isBool() && value.toBool();
}

} // namespace tindral::shell
