#pragma once

// A local content server over a temporary application-support folder, started on free loopback
// ports, with a plain HTTP client for it.

#include "support/test_env.h"
#include "viewer/server/local_server_state_notifier.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTest>

#include <httplib.h>

namespace tindral::test {

// A port that is free now, drawn below the system's range of ephemeral ports: the clients of
// tests running in parallel take their source ports from that range, so a port picked there
// may be gone by the time a server binds it.
inline int freeLoopbackPort()
{
    int firstEphemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly))
        firstEphemeral = QString::fromLatin1(range.readAll()).split(QLatin1Char('\t')).value(0).trimmed().toInt();
    constexpr int kLowest = 10000;
    if (firstEphemeral <= kLowest + 1000)
        firstEphemeral = 65535;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = kLowest + int(QRandomGenerator::global()->bounded(firstEphemeral - kLowest));
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, quint16(port)))
            return port;
    }
    qFatal("no free loopback port");
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// Every port lets the system choose a free one.
inline viewer::PortPlan anyPorts()
{
    viewer::PortPlan plan;
    for (auto &rule : plan.rules)
        rule = {.start = 0, .fallbackBase = 0, .fallbackSpan = 1};
    return plan;
}

// Distinct free ports as start values, fallbacks on free ports too.
inline viewer::PortPlan freeStartPorts()
{
    // All distinct: each probe frees its port again, so two draws may name the same one.
    QSet<int> taken;
    const auto distinctPort = [&taken] {
        int port = freeLoopbackPort();
        while (taken.contains(port))
            port = freeLoopbackPort();
        taken.insert(port);
        return port;
    };
    viewer::PortPlan plan;
    for (auto &rule : plan.rules) {
        const int start = distinctPort();
        rule = {.start = start, .fallbackBase = distinctPort(), .fallbackSpan = 1};
    }
    return plan;
}

// The five reader folders with an index page and the scripts the API port serves.
inline void installReaders(const QString &root)
{
    for (const char *name : {"epub_reader", "pspdf_reader", "spinoff_reader", "story_reader", "webtoon_reader"})
        writeFile(root + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/index.html"),
                  QByteArray("<html>") + name + "</html>");
    writeFile(root + QStringLiteral("/epub_reader/lib/ePub.js"), "EPUBJS");
    writeFile(root + QStringLiteral("/webtoon_reader/lib/comic.js"), "COMICJS");
    writeFile(root + QStringLiteral("/pspdf_reader/lib/PSPDF.es.js"), "PSPDFJS");
}

class ServerHarness
{
public:
    explicit ServerHarness(viewer::LocalServerOptions options = {}, bool withReaders = true)
    {
        if (withReaders)
            installReaders(dir.path());
        options.supportDirectory = dir.path();
        if (!options.fontRoots)
            options.fontRoots = QStringList{dir.filePath(QStringLiteral("fonts")) + QLatin1Char('/')};
        notifier = std::make_unique<viewer::LocalServerStateNotifier>(std::move(options));
        QObject::connect(notifier.get(), &viewer::LocalServerStateNotifier::workerTextReceived,
                         [this](const QString &text) { texts.append(text); });
    }

    [[nodiscard]] bool start() { return QCoro::waitFor(notifier->startServer()); }
    std::optional<QString> command(viewer::ServerCommand command, viewer::BookOpenData data = {})
    {
        return QCoro::waitFor(notifier->sendCommand(command, std::move(data)));
    }
    [[nodiscard]] int port(viewer::PortKey key) const { return notifier->port(key); }

    // A body that is not empty goes with any method; without one, POST and PUT send their own.
    httplib::Result request(int port, const std::string &method, const std::string &target,
                            const httplib::Headers &headers = {}, const std::string &body = {}) const
    {
        httplib::Client client("127.0.0.1", port);
        client.set_url_encode(false);
        client.set_connection_timeout(2);
        client.set_read_timeout(5);
        if (!body.empty()) {
            httplib::Request request;
            request.method = method;
            request.path = target;
            request.headers = headers;
            request.body = body;
            return client.send(request);
        }
        if (method == "HEAD")
            return client.Head(target.c_str(), headers);
        if (method == "OPTIONS")
            return client.Options(target.c_str(), headers);
        if (method == "POST")
            return client.Post(target.c_str(), headers, "x", "text/plain");
        if (method == "PUT")
            return client.Put(target.c_str(), headers, "x", "text/plain");
        if (method == "DELETE")
            return client.Delete(target.c_str(), headers);
        return client.Get(target.c_str(), headers);
    }
    httplib::Result get(viewer::PortKey key, const std::string &target, const httplib::Headers &headers = {}) const
    {
        return request(port(key), "GET", target, headers);
    }

    TempAppDir dir;
    std::unique_ptr<viewer::LocalServerStateNotifier> notifier;
    QStringList texts;
};

} // namespace tindral::test
