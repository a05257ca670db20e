/*
 * Runs one loopback HTTP server per FakeHost and answers from what the test has scripted. Each
 * request is recorded first, then offered to the host's override, its scripted route and its
 * fallback, in that order; a request that none of them answers gets a 404. The chosen reply is
 * sent whole, streamed in chunks, or stalled. Server threads and the test's thread share the
 * scripts, the request log and the stopping flag under one mutex, which also backs the condition
 * variable that ends waits at teardown. HostsFileOverride points the client at these servers
 * through an environment variable for as long as it lives.
 */
#include "support/fake_service.h"

#include "support/fake_covers.h"

#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtEndian>

#include "support/closing_server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tindral::test {
namespace {

// FakeHost values are used as indexes into arrays of this size, so a new host needs this number
// raised too.
constexpr std::size_t kHostCount = 5;
// A stalled or slow reply occupies one of these threads for its whole duration; further
// connections to that host wait once all four are busy.
constexpr std::size_t kThreadsPerHost = 4;
// A stalled reply never holds a thread longer than this, even if a test forgets to stop.
constexpr auto kMaxStall = std::chrono::seconds(30);
// A cut waits this long before closing, so the bytes before it reach the client first, as when
// a network drops mid-transfer.
constexpr auto kCutSettle = std::chrono::milliseconds(50);
constexpr auto kHostsVariable = "PAGORA_HOSTS_FILE";
constexpr auto kStreamContentType = "application/octet-stream";
constexpr int kWordBytes = 8;

QByteArray toBytes(const std::string &text) { return QByteArray(text.data(), qsizetype(text.size())); }

// Keeps order and duplicates: "a=1&b&a=2" gives (a, 1), (b, ""), (a, 2). Only percent escapes are
// decoded, so a '+' stays a '+'.
QList<QPair<QString, QString>> parseQuery(const QByteArray &raw)
{
    QList<QPair<QString, QString>> items;
    // Splitting an empty array yields one empty part, which would show up as an item with an empty
    // key.
    if (raw.isEmpty())
        return items;
    for (const QByteArray &part : raw.split('&')) {
        const qsizetype eq = part.indexOf('=');
        // Only the first '=' separates, so "k=a=b" has the value "a=b".
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        items.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return items;
}

// splitmix64: a well-mixed word from a counter, so any slice of a generated body can be made alone.
quint64 mixedWord(quint64 seed, quint64 index)
{
    // The + 1 keeps seed 0 with index 0 from starting at zero, which the steps below would leave
    // at zero. The unsigned arithmetic is meant to wrap.
    quint64 z = seed + (index + 1) * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The port sharing cpp-httplib sets by default would let a busy port bind twice.
void reuseAddressOnly(socket_t sock)
{
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

} // namespace

class FakeService::Impl
{
public:
    struct Host
    {
        ClosingServer server;
        std::thread thread;
        // Kept after a halt, so that setReachable(true) can bind the same port again.
        int port = 0;
    };

    // start() returns only once its server runs, so all hosts accept connections when the
    // constructor ends.
    Impl()
    {
        for (std::size_t i = 0; i < kHostCount; ++i)
            start(FakeHost(i));
    }

    ~Impl()
    {
        {
            // The flag is set under the mutex so that a waiting thread cannot test it just before
            // the change and then miss the wake-up. This must come before the halts, whose joins
            // would otherwise wait for stalled replies.
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        stallReleased.notify_all();
        for (Host &host : hosts)
            halt(host);
    }

    void start(FakeHost which)
    {
        Host &host = hosts[std::size_t(which)];
        host.server.set_socket_options(reuseAddressOnly);
        host.server.set_tcp_nodelay(true);
        // An idle kept-alive connection holds a pool thread, so a short timeout frees it quickly
        // and keeps shutdown short.
        host.server.set_keep_alive_timeout(1);
        // cpp-httplib takes ownership of the returned queue and deletes it.
        host.server.new_task_queue = [] { return new httplib::ThreadPool(kThreadsPerHost); };
        const auto handler
            = [this, which](const httplib::Request &req, httplib::Response &res) { handle(which, req, res); };
        // The same handler takes any path for each of these methods; choosing a reply is left to
        // handle(), so scripts can change while the server runs.
        host.server.Get(".*", handler);
        host.server.Post(".*", handler);
        host.server.Put(".*", handler);
        host.server.Patch(".*", handler);
        host.server.Delete(".*", handler);
        host.server.Options(".*", handler);
        // The system picks a free port, so test processes running side by side do not collide.
        host.port = host.server.bind_to_any_port("127.0.0.1");
        if (host.port <= 0)
            throw std::runtime_error("the fake service cannot bind a loopback port");
        serve(host);
    }

    // Listens on the bound port from the host's own thread, and returns once it accepts.
    static void serve(Host &host)
    {
        host.thread = std::thread([&host] { host.server.listen_after_bind(); });
        // stop() before the server runs would hang; the flag flips within the thread's first steps.
        while (!host.server.is_running())
            std::this_thread::yield();
    }

    static void halt(Host &host)
    {
        host.server.stopAndClose();
        // A host that was halted before has no joinable thread, and joining it again would throw.
        if (host.thread.joinable())
            host.thread.join();
    }

    // Taking the service down stops the servers but keeps scripts and recorded requests. Bringing
    // it back reuses the old ports, so addresses handed out earlier stay good.
    void setReachable(bool reachable)
    {
        for (Host &host : hosts) {
            if (!reachable) {
                halt(host);
                continue;
            }
            // This host is still running; binding its port a second time would fail.
            if (host.thread.joinable())
                continue;
            if (!host.server.bind_to_port("127.0.0.1", host.port))
                throw std::runtime_error("the fake service cannot listen on its port again");
            serve(host);
        }
    }

    // Runs on the servers' pool threads, several at once, so shared state is touched only under
    // the mutex.
    void handle(FakeHost which, const httplib::Request &req, httplib::Response &res)
    {
        RecordedRequest record;
        record.host = which;
        record.method = toBytes(req.method);
        const QByteArray target = toBytes(req.target);
        // The raw target is split by hand, so the path stays percent-encoded: "/a%20b?x=1" is
        // recorded as path "/a%20b" with raw query "x=1". Routes must be scripted in that encoded
        // form.
        const qsizetype question = target.indexOf('?');
        record.path = QString::fromUtf8(question < 0 ? target : target.left(question));
        const QByteArray rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        record.rawQuery = QString::fromUtf8(rawQuery);
        record.query = parseQuery(rawQuery);
        for (const auto &[name, value] : req.headers)
            record.headers.append({toBytes(name), toBytes(value)});
        record.body = toBytes(req.body);
        for (const auto &[name, file] : req.files)
            record.formFields.append({QString::fromStdString(name), QString::fromStdString(file.content)});

        FakeReply reply;
        bool scripted = false;
        FakeService::Fallback fallback;
        {
            const std::lock_guard lock(mutex);
            // Recorded before a reply is chosen, so stalled requests and those answered with 404
            // appear in requests() too.
            recorded.append(record);
            // The override runs with the mutex held, so it must not call FakeService methods that
            // lock it, such as requests() or on(); the mutex is not recursive.
            if (const FakeService::Fallback &override = overrides[std::size_t(which)]) {
                if (std::optional<FakeReply> answer = override(record)) {
                    reply = std::move(*answer);
                    scripted = true;
                }
            }
            // After an override has answered, the route is not looked up, so its queue of replies
            // does not advance.
            auto it = scripted ? routes.end() : routes.find({which, record.method, record.path});
            if (it != routes.end() && !it->second.isEmpty()) {
                // Replies are used up until one is left, which then repeats: A, B gives A, B, B
                // and so on. A route with an empty list counts as unscripted.
                reply = it->second.size() > 1 ? it->second.takeFirst() : it->second.first();
                scripted = true;
            }
            // Copied here and called after the lock is released, so a fallback, unlike an
            // override, may call back into the service.
            fallback = fallbacks[std::size_t(which)];
        }
        if (!scripted && fallback) {
            if (std::optional<FakeReply> answer = fallback(record)) {
                reply = std::move(*answer);
                scripted = true;
            }
        }
        if (!scripted) {
            res.status = 404;
            res.set_content(R"({"detail": "Not found."})", "application/json");
            return;
        }
        if (reply.stall) {
            std::unique_lock lock(mutex);
            // The wait gives up the mutex, so other requests go on meanwhile. It ends when the
            // service stops or after kMaxStall, and the client then gets a 503.
            stallReleased.wait_for(lock, kMaxStall, [this] { return stopping; });
            res.status = 503;
            return;
        }
        res.status = reply.status;
        for (const auto &[name, value] : reply.headers)
            res.set_header(name.toStdString(), value.toStdString());
        // Streaming takes precedence over the compression setting. An empty body sets neither
        // content nor content type.
        if (reply.streamed)
            stream(reply, res);
        else if (!reply.body.isEmpty() && !compression)
            sendAsIs(reply, res);
        else if (!reply.body.isEmpty())
            res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }

    // cpp-httplib compresses whole bodies but never one a provider hands out with its length.
    static void sendAsIs(const FakeReply &reply, httplib::Response &res)
    {
        // The provider runs after handle() has returned and the reply is gone, so it captures its
        // own copy, which shares the data.
        const QByteArray body = reply.body;
        res.set_content_provider(std::size_t(body.size()), reply.contentType.toStdString(),
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                     const auto at = qsizetype(offset);
                                     return sink.write(body.constData() + at,
                                                       std::min(length, std::size_t(body.size() - at)));
                                 });
    }

    // Waits on the service's clock of stalls: false when the service is stopping.
    bool pause(std::chrono::milliseconds delay)
    {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, true meaning that the service is stopping; hence
        // the negation.
        return !stallReleased.wait_for(lock, delay, [this] { return stopping; });
    }

    // cpp-httplib pulls the body from a provider on the connection's thread; a provider that
    // returns false closes the connection there.
    void stream(const FakeReply &reply, httplib::Response &res)
    {
        // These are locals because the provider captures them by value and outlives the reply.
        const StreamOptions options = *reply.streamed;
        const GeneratedBody generated = reply.generatedBody.value_or(GeneratedBody{});
        const QByteArray body = reply.body;
        const qint64 size = reply.generatedBody ? generated.size : body.size();
        // The point where sending stops. A size of 100 with a cut after 40 gives 40; a cut after
        // 500 gives 100, which is no cut at all.
        const qint64 end = std::min(size, options.cutAfterBytes.value_or(size));
        // At least one byte, since an empty chunk would never move the offset forward.
        const qint64 chunkBytes = std::max(1, options.chunkBytes);
        const bool fromGenerated = reply.generatedBody.has_value();
        auto provide = [=, this](std::size_t at, httplib::DataSink &sink) {
            const auto offset = qint64(at);
            if (offset >= end) {
                // Ending short of the size is a cut: returning false closes the connection with
                // the body incomplete, after the short settling time or a long stall.
                if (end < size) {
                    pause(options.stallAtCut ? std::chrono::milliseconds(kMaxStall) : kCutSettle);
                    return false;
                }
                // A chunked reply needs done() to write its closing chunk. With a stated length,
                // cpp-httplib stops asking once that length has been sent.
                sink.done();
                return true;
            }
            if (options.delayPerChunk.count() > 0 && !pause(options.delayPerChunk))
                return false;
            // With chunks of 40 and an end at 100 the lengths are 40, 40 and 20.
            const qint64 length = std::min(chunkBytes, end - offset);
            const QByteArray chunk = fromGenerated ? generated.slice(offset, length) : body.mid(offset, length);
            if (!sink.write(chunk.constData(), std::size_t(chunk.size())))
                return false;
            // Counted only after a successful write; the client may not have read these bytes yet.
            streamedBytes += chunk.size();
            return true;
        };
        const std::string contentType = reply.contentType.toStdString();
        // The stated length is the full size even when a cut is set, so the client can tell that
        // the transfer fell short.
        if (options.withLength) {
            res.set_content_provider(
                std::size_t(size), contentType,
                [provide](std::size_t offset, std::size_t, httplib::DataSink &sink) { return provide(offset, sink); });
        } else {
            res.set_chunked_content_provider(contentType, provide);
        }
    }

    std::array<Host, kHostCount> hosts;
    mutable std::mutex mutex;
    std::condition_variable stallReleased;
    // Set once, by the destructor, and never cleared.
    bool stopping = false;
    // Keyed by host, method and path without the query, so one route answers a path whatever its
    // parameters.
    std::map<std::tuple<FakeHost, QByteArray, QString>, QList<FakeReply>> routes;
    std::array<FakeService::Fallback, kHostCount> fallbacks;
    std::array<FakeService::Fallback, kHostCount> overrides;
    QList<RecordedRequest> recorded;
    // These two are atomic because they are read and written without the mutex.
    std::atomic<qint64> streamedBytes{0};
    std::atomic<bool> compression{true};
};

FakeReply FakeReply::json(const QJsonValue &value, int status)
{
    // QJsonDocument holds only objects and arrays, so any other value is wrapped in an array and
    // the brackets are cut off again: "ok" becomes ["ok"] and then "ok" with its quotes.
    QByteArray text;
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return rawJson(text, status);
}

FakeReply FakeReply::rawJson(const QByteArray &text, int status)
{
    return {status, text, "application/json", {}, false};
}

FakeReply FakeReply::text(const QByteArray &text, int status)
{
    return {status, text, "text/plain; charset=utf-8", {}, false};
}

FakeReply FakeReply::empty(int status) { return {status, {}, "application/json", {}, false}; }

FakeReply FakeReply::stalled()
{
    FakeReply reply;
    reply.stall = true;
    return reply;
}

FakeReply FakeReply::stream(const QByteArray &body, const StreamOptions &options, int status)
{
    FakeReply reply{status, body, kStreamContentType};
    reply.streamed = options;
    return reply;
}

// The body stays empty and the bytes are made chunk by chunk while sending, so a very large
// download needs little memory.
FakeReply FakeReply::generated(qint64 size, quint64 seed, const StreamOptions &options)
{
    FakeReply reply = stream({}, options);
    reply.generatedBody = GeneratedBody{size, seed};
    return reply;
}

// Bytes depend only on seed and position, so a test can check a part without making the rest.
// Offset 6 with length 5 takes two bytes from word 0 and three from word 1.
QByteArray GeneratedBody::slice(qint64 offset, qint64 length) const
{
    offset = std::clamp<qint64>(offset, 0, size);
    // Uses the clamped offset, so the upper limit is never negative; a range past the end comes
    // back shorter or empty.
    length = std::clamp<qint64>(length, 0, size - offset);
    QByteArray bytes(length, Qt::Uninitialized);
    char *out = bytes.data();
    const qint64 end = offset + length;
    for (qint64 at = offset; at < end;) {
        // Byte i of a word is bits 8i…8i+7 of its value, on any machine.
        const quint64 word = qToLittleEndian(mixedWord(seed, quint64(at / kWordBytes)));
        const auto first = int(at % kWordBytes);
        const auto count = int(std::min<qint64>(kWordBytes - first, end - at));
        std::memcpy(out, reinterpret_cast<const char *>(&word) + first, std::size_t(count));
        out += count;
        at += count;
    }
    return bytes;
}

// Returns the first match, ignoring case as HTTP header names do. A header that is present but
// empty gives an empty value, not nullopt.
std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Key case matters, and a repeated key gives its first value. For "?b" the result is an empty
// string, while a missing key gives nullopt.
std::optional<QString> RecordedRequest::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

FakeService::FakeService()
    : m_impl(std::make_unique<Impl>())
{
}

FakeService::~FakeService() = default;

quint16 FakeService::port(FakeHost host) const { return quint16(m_impl->hosts[std::size_t(host)].port); }

void FakeService::setReachable(bool reachable) { m_impl->setReachable(reachable); }

void FakeService::setCompression(bool on) { m_impl->compression = on; }

QString FakeService::baseUrl(FakeHost host) const { return QStringLiteral("http://127.0.0.1:%1").arg(port(host)); }

void FakeService::on(FakeHost host, const QByteArray &method, const QString &path, const QList<FakeReply> &replies)
{
    const std::lock_guard lock(m_impl->mutex);
    // Replaces the whole list for this key, so scripting a route again also restarts its sequence.
    m_impl->routes[{host, method, path}] = replies;
}

void FakeService::setFallback(FakeHost host, Fallback answer)
{
    const std::lock_guard lock(m_impl->mutex);
    // Replaces everything set before, including a chain made by addFallback.
    m_impl->fallbacks[std::size_t(host)] = std::move(answer);
}

void FakeService::setOverride(FakeHost host, Fallback answer)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->overrides[std::size_t(host)] = std::move(answer);
}

// The newest fallback is asked first: after adding A and then B, a request goes to B, and to A
// only if B declines.
void FakeService::addFallback(FakeHost host, Fallback answer)
{
    const std::lock_guard lock(m_impl->mutex);
    Fallback before = std::move(m_impl->fallbacks[std::size_t(host)]);
    m_impl->fallbacks[std::size_t(host)]
        = [answer = std::move(answer), before = std::move(before)](const RecordedRequest &request) {
              if (std::optional<FakeReply> reply = answer(request))
                  return reply;
              // The first fallback of a host has none before it, and calling an empty function
              // would throw.
              return before ? before(request) : std::nullopt;
          };
}

// Returns a copy, so a test can walk through it while the servers go on recording.
QList<RecordedRequest> FakeService::requests() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded;
}

QList<RecordedRequest> FakeService::requests(FakeHost host, const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : requests()) {
        if (request.host == host && request.path == path)
            matching.append(request);
    }
    return matching;
}

RecordedRequest FakeService::lastRequest(FakeHost host, const QString &path) const
{
    // Without a match the result is a default-constructed record and not an error.
    const QList<RecordedRequest> matching = requests(host, path);
    return matching.isEmpty() ? RecordedRequest{} : matching.last();
}

qint64 FakeService::bytesStreamed() const { return m_impl->streamedBytes.load(); }

void FakeService::clearRequests()
{
    const std::lock_guard lock(m_impl->mutex);
    // Only the log is cleared; routes, their progress and the streamed byte count stay.
    m_impl->recorded.clear();
}

void FakeService::configureFlavor(FlavorConfig &config) const
{
    // Sets the production environment alone. The install host appears here only through the
    // thumbnail address.
    config.configure(envnames::production,
                     {
                         {hostkeys::apiHost, baseUrl(FakeHost::api)},
                         {hostkeys::apisHost, baseUrl(FakeHost::apis)},
                         {hostkeys::webHost, baseUrl(FakeHost::web)},
                         {hostkeys::userActApiHost, baseUrl(FakeHost::userAct)},
                         {hostkeys::noThumbnailUrl, baseUrl(FakeHost::install) + QLatin1String(kNoThumbnailPath)},
                     });
}

QByteArray FakeService::hostsJson() const
{
    const QJsonObject hosts{
        {hostkeys::apiHost, baseUrl(FakeHost::api)},
        {hostkeys::apisHost, baseUrl(FakeHost::apis)},
        {hostkeys::webHost, baseUrl(FakeHost::web)},
        {hostkeys::userActApiHost, baseUrl(FakeHost::userAct)},
        {hostkeys::installHost, baseUrl(FakeHost::install)},
        // The web pages take their fonts from the web host, the pictures from the install host.
        {hostkeys::fontHost, baseUrl(FakeHost::web)},
        {hostkeys::imageHost, baseUrl(FakeHost::install)},
    };
    return QJsonDocument(hosts).toJson();
}

HostsFileOverride::HostsFileOverride(const FakeService &service)
    : HostsFileOverride(service.hostsJson())
{
}

HostsFileOverride::HostsFileOverride(const QByteArray &content)
{
    // The file is written before the environment changes, so a failure here leaves the variable as
    // it was.
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write the hosts file");
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so whether
    // it was set is kept separately.
    m_hadPrevious = qEnvironmentVariableIsSet(kHostsVariable);
    m_previous = qgetenv(kHostsVariable);
    qputenv(kHostsVariable, QFile::encodeName(path()));
}

// Puts back what the constructor found, so nested overrides must be destroyed in reverse order.
HostsFileOverride::~HostsFileOverride()
{
    if (m_hadPrevious)
        qputenv(kHostsVariable, m_previous);
    else
        qunsetenv(kHostsVariable);
}

QString HostsFileOverride::path() const { return m_dir.filePath(QStringLiteral("hosts.json")); }

} // namespace tindral::test
