#pragma once

// The fake of the service on loopback that every HTTP test talks to.
//
// One FakeService runs five hosts (the two API hosts, the web host, the user-action host and
// the install host), each a cpp-httplib server on its own ephemeral port of 127.0.0.1, so a
// call sent to the wrong host meets an unscripted route and fails with 404.
//
//   FakeService service;
//   service.on(FakeHost::apis, "GET", "/v3/library/info/", FakeReply::json(QJsonObject{{"x", 1}}));
//   service.on(FakeHost::api, "GET", "/v1/device/list", {FakeReply::empty(503), FakeReply::json(body)});
//   service.configureFlavor(container.read<FlavorConfig>()); // its REST clients now reach the fake
//   … run the code under test …
//   const RecordedRequest r = service.lastRequest(FakeHost::apis, "/v3/library/info/");
//   QCOMPARE(r.header("session-id"), "S1");
//
// Routes match on host, method and the path exactly as sent (percent-encoding kept, query
// left out). A route scripted with several replies answers them in turn and then repeats the
// last. Unscripted routes answer 404 {"detail": "Not found."}. Every request is recorded
// (thread-safe) with its method, raw path, decoded query, headers, body and multipart fields.
// FakeReply::stalled() holds the connection without answering until the service stops.
// FakeReply::stream() sends its body in chunks as they are produced, with or without a length,
// throttled, or cut off; FakeReply::generated() streams deterministic bytes of any size without
// holding them (GeneratedBody::slice gives the same bytes back for checking).
//
// HostsFileOverride writes a PAGORA_HOSTS_FILE for the service and sets the variable while
// alive, for tests of the host configuration itself.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tindral {
class FlavorConfig;
}

namespace tindral::test {

enum class FakeHost { api, apis, web, userAct, install };

// How a streamed reply goes out.
struct StreamOptions
{
    static constexpr int kDefaultChunkBytes = 64 * 1024;

    bool withLength = true; // a Content-Length; else chunked transfer encoding
    int chunkBytes = kDefaultChunkBytes;
    std::chrono::milliseconds delayPerChunk{0}; // before each chunk
    std::optional<qint64> cutAfterBytes; // the connection closes after this many body bytes
    bool stallAtCut = false; // at the cut, go silent instead (until the service stops)
};

// Deterministic bytes of any length, made slice by slice: a large body is never held whole.
struct GeneratedBody
{
    qint64 size = 0;
    quint64 seed = 0;

    [[nodiscard]] QByteArray slice(qint64 offset, qint64 length) const;
};

struct FakeReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool stall = false;
    std::optional<StreamOptions> streamed; // sends `body` (or `generatedBody`) in chunks
    std::optional<GeneratedBody> generatedBody;

    [[nodiscard]] static FakeReply json(const QJsonValue &value, int status = 200);
    [[nodiscard]] static FakeReply rawJson(const QByteArray &text, int status = 200);
    [[nodiscard]] static FakeReply text(const QByteArray &text, int status = 200);
    [[nodiscard]] static FakeReply empty(int status = 200);
    [[nodiscard]] static FakeReply stalled();
    [[nodiscard]] static FakeReply stream(const QByteArray &body, const StreamOptions &options = {}, int status = 200);
    [[nodiscard]] static FakeReply generated(qint64 size, quint64 seed, const StreamOptions &options = {});
};

struct RecordedRequest
{
    FakeHost host = FakeHost::api;
    QByteArray method;
    QString path; // as sent: percent-encoding kept, no query
    QString rawQuery; // as sent
    QList<QPair<QString, QString>> query; // decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<QPair<QString, QString>> formFields; // multipart fields (name, content)

    // Case-insensitive; none when the header was not sent.
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    [[nodiscard]] std::optional<QString> queryValue(const QString &key) const;
};

class FakeService
{
public:
    FakeService();
    ~FakeService();
    FakeService(const FakeService &) = delete;
    FakeService &operator=(const FakeService &) = delete;

    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString baseUrl(FakeHost host) const;
    [[nodiscard]] quint16 port(FakeHost host) const;

    void on(FakeHost host, const QByteArray &method, const QString &path, const QList<FakeReply> &replies);
    void on(FakeHost host, const QByteArray &method, const QString &path, const FakeReply &reply)
    {
        on(host, method, path, QList<FakeReply>{reply});
    }

    // Answers the requests of `host` that no route scripts (none: the usual 404). Runs on the
    // host's threads.
    using Fallback = std::function<std::optional<FakeReply>(const RecordedRequest &)>;
    void setFallback(FakeHost host, Fallback answer);
    // Puts `answer` in front of the host's fallback: what it declines (none) goes on to the one
    // set before.
    void addFallback(FakeHost host, Fallback answer);
    // Answers the requests of `host` before any scripted route while set (none: clears it), as
    // an outage of that host would. Runs on the host's threads.
    void setOverride(FakeHost host, Fallback answer);

    [[nodiscard]] QList<RecordedRequest> requests() const;
    [[nodiscard]] QList<RecordedRequest> requests(FakeHost host, const QString &path) const;
    // The last request of that route; a default (empty method) one when there was none.
    [[nodiscard]] RecordedRequest lastRequest(FakeHost host, const QString &path) const;
    void clearRequests();
    // Body bytes the streamed replies have handed to their connections so far, every host.
    [[nodiscard]] qint64 bytesStreamed() const;

    // Bodies go out compressed (brotli or gzip) when the request accepts it, as cpp-httplib
    // does by default. Off, every body goes out as it is: a benchmark then times the client, not
    // the fake's compressor.
    void setCompression(bool on);

    // Unreachable: every host stops listening, so a connection is refused as at a closed port
    // (open connections end too; a stalled reply in flight would hold the stop until the service
    // goes). Reachable again: the hosts listen on their old ports, with their routes as they were.
    void setReachable(bool reachable);

    // Points `config` (every host key) at this service.
    void configureFlavor(FlavorConfig &config) const;
    // {"apiHost", "apisHost", "webHost", "userActApiHost", "installHost"} of this service.
    [[nodiscard]] QByteArray hostsJson() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

class HostsFileOverride
{
public:
    explicit HostsFileOverride(const FakeService &service);
    // Any file content, for tests of malformed files.
    explicit HostsFileOverride(const QByteArray &content);
    ~HostsFileOverride();
    [[nodiscard]] QString path() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace tindral::test
