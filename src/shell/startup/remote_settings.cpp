#include "shell/startup/remote_settings.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace tindral::shell {

RemoteSettings::RemoteSettings(Fetch fetch)
    : m_fetch(std::move(fetch))
    , m_slot(std::make_shared<std::optional<QJsonObject>>())
{
}

RemoteSettings::Fetch RemoteSettings::httpFetch(std::function<QString()> installHost)
{
    // Made at the first fetch: the fetcher may exist before the application object does.
    auto network = std::make_shared<std::shared_ptr<QNetworkAccessManager>>();
    return [network, installHost = std::move(installHost)]() -> QCoro::Task<Reply> {
        if (!*network)
            *network = std::make_shared<QNetworkAccessManager>();
        // A coroutine lambda's captures do not live in its frame: keep what outlives the await.
        const std::shared_ptr<QNetworkAccessManager> client = *network;
        const QString host = installHost ? installHost() : QString();
        if (host.isEmpty())
            co_return Reply{};
        QNetworkRequest request(QUrl(host + QLatin1String(kPath)));
        request.setTransferTimeout(kTimeoutMillis);
        std::unique_ptr<QNetworkReply> reply(client->get(request));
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
    if (m_slot->has_value())
        co_return std::optional<QJsonObject>(*m_slot);
    // The slot outlives this object while a fetch is under way.
    const std::shared_ptr<std::optional<QJsonObject>> slot = m_slot;
    Reply reply;
    try {
        reply = co_await m_fetch();
    } catch (...) {
        co_return std::nullopt;
    }
    if (reply.status != 200)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        co_return std::nullopt;
    *slot = document.object();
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
