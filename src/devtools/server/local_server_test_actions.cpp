/*
 * Starts and stops the viewer's local server, checks link parsing and decoding, and sends a
 * request to an address meant to answer 503. A label is looked up in one button table and its
 * handler awaited. The start and stop handlers reach the server's notifier through the container
 * and report its port and state, guarding against its destruction during each wait. The 503
 * request runs detached, so its handler returns without the reply.
 */
#include "devtools/server/local_server_test_actions.h"

#include "design/design_system.h"
#include "devtools/common/debug_lines.h"
#include "devtools/dev_test_data.h"
#include "service/http/dio_provider.h"
#include "service/http/service_hosts.h"
#include "service/util/detached.h"
#include "service/util/owned_delays.h"
#include "viewer/server/local_server_state_notifier.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::devtools {
namespace {

// Gives the labels in screen order and the handler run starts for each, so a new button needs only
// a new row and its handler.
const TestButton<LocalServerTestActions> kButtons[] = {
    {"Run local server", &LocalServerTestActions::onTapRunLocalServer},
    {"Kill local server", &LocalServerTestActions::onTapKillLocalServer},
    {"test", &LocalServerTestActions::test},
    {"503", &LocalServerTestActions::server503},
};

QString stateLine(const viewer::LocalServerStateNotifier &server)
{
    return u"result : port "_s + QString::number(server.port(viewer::PortKey::local)) + u" , serverState "_s
        + viewer::enumName(server.serverState());
}

// The GET whose reply nobody waits for; the client's interceptor reacts to the 503 on its own.
QCoro::Task<void> fetchIgnoringReply(std::shared_ptr<HttpClient> client, QUrl url)
{
    // The client and the address were taken by value, so both stay alive in this coroutine's frame
    // after server503 has returned.
    HttpRequest request;
    request.url = std::move(url);
    request.responseType = ResponseType::plain;
    QCoro::Task<HttpResponse> fetching = client->fetch(std::move(request));
    co_await std::move(fetching);
}

} // namespace

LocalServerTestActions::LocalServerTestActions(QObject *parent)
    : TestActions("LocalServerTestActions", parent)
{
}

LocalServerTestActions::LocalServerTestActions(Container &container, QObject *parent)
    : TestActions("LocalServerTestActions", container, parent)
{
}

QStringList LocalServerTestActions::buttons() { return buttonLabels(kButtons); }

// Gives the built-in address unless the hosts file names a usable one. The file is read on each
// call, so an edit takes effect at the next press.
QUrl LocalServerTestActions::statusTestUrl()
{
    const QUrl builtIn{QString::fromLatin1(kStatusTestUrl)};
    const QString path = qEnvironmentVariable(ServiceHosts::kHostsFileVariable);
    if (path.isEmpty())
        return builtIn;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return builtIn;
    // Broken JSON, a missing key or a value that is not a string all end as an empty string here,
    // and the invalid address made from it falls back to the built-in one below.
    const QJsonValue named = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(kStatusTestUrlKey));
    const QUrl url(named.toString(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        return builtIn;
    return url;
}

void LocalServerTestActions::press(const QString &label) { runDroppingLines(run(label), label); }

QCoro::Task<QStringList> LocalServerTestActions::run(QString label) { return runButton(*this, kButtons, label); }

QCoro::Task<QStringList> LocalServerTestActions::onTapRunLocalServer()
{
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        // The notifier may be destroyed while the start is awaited. QPointer then becomes null,
        // and the check after the wait skips the state line.
        QPointer<viewer::LocalServerStateNotifier> server = &container->read<viewer::LocalServerStateNotifier>();
        QCoro::Task<bool> starting = server->startServer();
        // The returned bool is not used; the line logged next shows the outcome through the port
        // and the server state.
        co_await std::move(starting);
        if (server)
            log.add(stateLine(*server));
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

// Stops the server, waits for kKillReportDelay and only then reads the port and state, so the line
// shows them as they are after the delay.
QCoro::Task<QStringList> LocalServerTestActions::onTapKillLocalServer()
{
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        QPointer<viewer::LocalServerStateNotifier> server = &container->read<viewer::LocalServerStateNotifier>();
        QCoro::Task<std::optional<QString>> killing = server->killServer();
        co_await std::move(killing);
        if (!server)
            co_return log.lines();
        // The wait belongs to the server, not to this view: a rebuild of the screen meanwhile
        // leaves it running, and the server's end ends it.
        QPointer<OwnedDelays> delays = new OwnedDelays(server.data());
        QCoro::Task<void> waiting = delays->wait(kKillReportDelay);
        co_await std::move(waiting);
        // Both are checked because either may be gone after the wait: the delay object is a child
        // of the server and is destroyed with it.
        if (!server || !delays)
            co_return log.lines();
        // Without this each press would leave one more delay object on the server until the server
        // itself is destroyed.
        delays->deleteLater();
        log.add(stateLine(*server));
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

QCoro::Task<QStringList> LocalServerTestActions::test()
{
    DebugLines log;
    try {
        const QString link = QLatin1String(kDevTestOpenLink);
        const QUrl uri(link);
        // In this link "open" is the host, not part of the path. The path starts with a slash, so
        // empty parts are skipped and the first part is "00000000deadbeef".
        log.add(u"testUri targetUri "_s + uri.path().split(u'/', Qt::SkipEmptyParts).value(0));
        // Base64URL uses "-" and "_" in place of "+" and "/", so the payload cannot contain a
        // slash and the last piece is the whole of it.
        const QString payload = link.split(u'/').last();
        // The payload has no padding: its 22 characters decode to 16 bytes, which are then read as
        // UTF-8.
        const QByteArray decoded = QByteArray::fromBase64(payload.toLatin1(), QByteArray::Base64UrlEncoding);
        log.add(u"test decoded "_s + QString::fromUtf8(decoded));
        // The crash reporter's capture check: an error-level entry with an exception's text.
        PagoraLog::error(u"Windows capture test"_s, LogDetails{u"windows capture test"_s, {}, {}});
    } catch (const std::exception &failure) {
        log.fatal(u"test"_s, QString::fromUtf8(failure.what()));
    }
    co_return log.lines();
}

// Starts the request and returns at once. The catch covers getting the client and the address; a
// failure of the request itself stays in the detached task and adds no line here.
QCoro::Task<QStringList> LocalServerTestActions::server503()
{
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        runDetached(fetchIgnoringReply(dioProvider(*container), statusTestUrl()), u"503"_s);
    } catch (const std::exception &failure) {
        log.fatal(u"server503"_s, QString::fromUtf8(failure.what()));
    }
    co_return log.lines();
}

} // namespace tindral::devtools
