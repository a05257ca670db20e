/*
 * Learns under which address the probe host sees this client and records in the caller's
 * InternalNetwork whether the address is on the internal list. A std::exception on the way ends in
 * the log and not at the awaiting caller, so start-up goes on with the flag it had.
 */
#include "service/http/network_util.h"

#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace tindral {

QCoro::Task<void> NetworkUtil::checkNetwork(InternalNetwork &network, std::chrono::milliseconds timeout)
{
    try {
        const QUrl url(ServiceHosts::probeHost() + QLatin1String(kProbePath));
        // Released from the event loop: this coroutine resumes inside the reply's own signal.
        const std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> manager(
            new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
        QNetworkRequest request(url);
        request.setTransferTimeout(int(timeout.count()));
        // The reply is a child of the manager, so the deferred delete frees both.
        QNetworkReply *reply = manager->get(request);
        co_await reply;
        // A timeout aborts the transfer and so arrives here as an error too.
        if (reply->error() != QNetworkReply::NoError)
            throw std::runtime_error(reply->errorString().toStdString());
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        const QJsonValue ip = document.object().value(QStringLiteral("request_ip"));
        // A reply that is no JSON object, or has no text "request_ip", sets the flag to false; a
        // thrown error skips this line.
        network.setDevCheck(document.isObject() && ip.isString()
                            && ServiceHosts::internalNetworkAddresses().contains(ip.toString()));
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Network check error"), {.error = QString::fromUtf8(e.what())});
    }
}

} // namespace tindral
