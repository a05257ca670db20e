#pragma once

// A tiny HTTP server on 127.0.0.1 (ephemeral port) that records every request and answers from
// a small table of scripted replies (404 for anything unscripted).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>
#include <thread>

namespace tindral::test {

class ClosingServer;

struct ReceivedRequest
{
    QString method;
    QString path;
    QMap<QString, QString> headers; // names lower-cased
    QByteArray body;
};

struct ScriptedReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

class HttpReceiver
{
public:
    HttpReceiver();
    ~HttpReceiver();
    HttpReceiver(const HttpReceiver &) = delete;
    HttpReceiver &operator=(const HttpReceiver &) = delete;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QString baseUrl() const;

    void reply(const QString &method, const QString &path, const ScriptedReply &reply);
    [[nodiscard]] QList<ReceivedRequest> requests() const;
    [[nodiscard]] int count(const QString &path) const;

private:
    ReceivedRequest handle(const QString &method, const QString &path, const QMap<QString, QString> &headers,
                           const QByteArray &body, ScriptedReply &reply);

    std::unique_ptr<ClosingServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable QMutex m_mutex;
    QMap<QString, ScriptedReply> m_replies;
    QList<ReceivedRequest> m_requests;
};

} // namespace tindral::test
