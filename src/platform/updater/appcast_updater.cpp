/*
 * Looks for a newer version in an RSS feed, offers it, downloads its package and reports each
 * stage as an event. One coroutine drives the whole run: fetch the feed, pick the newest item
 * above the installed version, ask for consent, download, then hand over the file's path. Requests
 * go only to addresses that match the configured origin, and the address that finally answered is
 * checked again. The steps signal failure by throwing, and the driving coroutine turns that into a
 * single "error" event. It watches for its own object being deleted while it is suspended.
 */
#include "platform/updater/appcast_updater.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::platform {
namespace {

// Makes an address with its port spelled out equal to one without: https with no port and https
// with port 443 both give 443.
int defaultPort(const QUrl &url) { return url.port(url.scheme() == u"https"_s ? 443 : 80); }

QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(AppcastUpdater::kTransferTimeoutMillis);
    return request;
}

// The final address must still be the origin's, whatever redirects led there.
void checkReply(QNetworkReply *reply, const UpdateOrigin &origin)
{
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    // A reply without a status code reads as 0 and is refused as well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw std::runtime_error("HTTP status " + std::to_string(status));
    if (!origin.allows(reply->url()))
        throw std::runtime_error("answered from another origin");
}

// Compares names without their namespace prefix, so "x:version" is found as "version". Empty when
// there is none.
QString attributeByLocalName(const QXmlStreamAttributes &attributes, const QString &name)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == name)
            return attribute.value().toString();
    }
    return {};
}

} // namespace

bool UpdateOrigin::allows(const QUrl &url) const
{
    // The scheme comes from the origin and the address must share it, so an https origin never
    // accepts an http address, even with plain HTTP allowed.
    const QString scheme = base.scheme();
    const bool schemeAllowed = scheme == u"https"_s || (plainHttpAllowed && scheme == u"http"_s);
    return schemeAllowed && url.isValid() && url.scheme() == scheme && !url.host().isEmpty()
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(base);
}

// Collects the items first and judges them only once the whole feed has parsed. Returns none when
// no item is newer, and throws when the feed cannot be read.
std::optional<AppcastItem> newestItemAbove(const QByteArray &feed, const QString &installed)
{
    QXmlStreamReader xml(feed);
    QList<AppcastItem> items;
    bool sawChannel = false;
    std::optional<AppcastItem> current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == u"channel"_s) {
                sawChannel = true;
            } else if (name == u"item"_s) {
                current = AppcastItem();
            } else if (current && name == u"title"_s) {
                // Also moves the reader to the element's end tag, so the loop continues after it.
                current->title = xml.readElementText();
            } else if (current && name == u"version"_s) {
                current->version = xml.readElementText().trimmed();
            } else if (current && name == u"enclosure"_s) {
                const QXmlStreamAttributes attributes = xml.attributes();
                current->url = QUrl(attributes.value(u"url"_s).toString());
                bool ok = false;
                const qint64 length = attributes.value(u"length"_s).toLongLong(&ok);
                // -1 marks a missing or unreadable length; such an item can still be offered, but
                // download() refuses it.
                current->length = ok ? length : -1;
                // The attribute only fills a gap: a version element with text wins whether it
                // stands before or after the enclosure.
                if (current->version.isEmpty())
                    current->version = attributeByLocalName(attributes, u"version"_s).trimmed();
            }
        } else if (xml.isEndElement() && xml.name() == u"item"_s && current) {
            items.append(*current);
            current.reset();
        }
    }
    // A feed cut off halfway is refused even if complete items came before the break. The channel
    // test turns away other well-formed XML.
    if (xml.hasError() || !sawChannel)
        throw std::runtime_error("the feed is not an RSS document: " + xml.errorString().toStdString());

    // Versions compare number by number, so 1.10.0 is above 1.9.0, which a text comparison would
    // reverse.
    const QVersionNumber floor = QVersionNumber::fromString(installed);
    std::optional<AppcastItem> newest;
    for (const AppcastItem &item : items) {
        const QVersionNumber version = QVersionNumber::fromString(item.version);
        // Skips versions that do not begin with a number, unusable addresses, and anything equal
        // to or below the installed version.
        if (version.isNull() || !item.url.isValid() || version <= floor)
            continue;
        // Strictly greater, so of two items with the same version the earlier one in the feed
        // stays.
        if (!newest || version > QVersionNumber::fromString(newest->version))
            newest = item;
    }
    return newest;
}

AppcastUpdater::AppcastUpdater(QString installedVersion, UpdateOrigin origin, QString downloadsFolder, QObject *parent)
    : Updater(parent)
    , m_installed(std::move(installedVersion))
    , m_origin(std::move(origin))
    , m_downloads(std::move(downloadsFolder))
{
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

AppcastUpdater::~AppcastUpdater() = default;

void AppcastUpdater::emitEvent(const QString &type, const QString &error, const QString &item)
{
    Q_EMIT event({type, error, m_feed.toString(), item});
}

void AppcastUpdater::checkForUpdates(bool)
{
    // Started here and left to run: check() never throws.
    [[maybe_unused]] QCoro::Task<void> running = check();
}

QCoro::Task<void> AppcastUpdater::check()
{
    // A call during a running check ends at once and sends no event.
    if (m_checking)
        co_return;
    // The object may be deleted during any co_await below, so the guard is tested after each one
    // before a member is touched.
    QPointer<AppcastUpdater> guard(this);
    m_checking = true;
    emitEvent(u"checking-for-update"_s);
    QString failure;
    try {
        const QByteArray feed = co_await fetchFeed();
        if (!guard)
            co_return;
        const std::optional<AppcastItem> item = newestItemAbove(feed, m_installed);
        if (!item) {
            // Cleared before the event, so that a listener may start another check from its
            // handler.
            m_checking = false;
            emitEvent(u"update-not-available"_s, u"no version above "_s + m_installed);
            co_return;
        }
        emitEvent(u"update-available"_s, {}, item->version);
        // A local copy, so the callback stays alive while it is awaited even if the member is
        // replaced. Without a callback the update counts as accepted.
        const Offer offer = m_offer;
        const bool accepted = offer ? co_await offer(*item) : true;
        if (!guard)
            co_return;
        // Declining takes the same way out as a failure: the handler below sends it as an "error"
        // event.
        if (!accepted)
            throw std::runtime_error("the update was declined");
        const QString path = co_await download(*item);
        if (!guard)
            co_return;
        emitEvent(u"update-downloaded"_s, {}, item->version);
        if (const Downloaded downloaded = m_downloaded) {
            co_await downloaded(path);
            if (!guard)
                co_return;
        }
        m_checking = false;
        emitEvent(u"before-quit-for-update"_s, {}, item->version);
        co_return;
    } catch (const std::exception &e) {
        // Only kept here, because the guard must be tested before the event is sent: the exception
        // may have come out of an await during which the object went.
        failure = QString::fromUtf8(e.what());
    }
    if (!guard)
        co_return;
    m_checking = false;
    emitEvent(u"error"_s, failure);
}

QCoro::Task<QByteArray> AppcastUpdater::fetchFeed()
{
    if (!m_origin.allows(m_feed))
        throw std::runtime_error("the feed is not on the install host: " + m_feed.toString().toStdString());
    // Owned here alone: the manager may go while the reply is awaited.
    std::unique_ptr<QNetworkReply> reply(m_network.get(requestFor(m_feed)));
    reply->setParent(nullptr);
    // A reply that has already finished would not send the signal again, and the wait would never
    // end.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    checkReply(reply.get(), m_origin);
    co_return reply->readAll();
}

QCoro::Task<QString> AppcastUpdater::download(AppcastItem item)
{
    if (!m_origin.allows(item.url))
        throw std::runtime_error("the package is not on the install host: " + item.url.toString().toStdString());
    // Only the last part of the address's path is used: "/pkg/app-2.1.zip" is saved as
    // "app-2.1.zip" directly in the downloads folder.
    const QString name = QFileInfo(item.url.path()).fileName();
    // The leading dot rules out "." and ".." as well as hidden files.
    if (name.isEmpty() || name.startsWith(u'.'))
        throw std::runtime_error("the package has no file name");
    if (!QDir().mkpath(m_downloads))
        throw std::runtime_error("the downloads folder cannot be made");
    const QString path = QDir(m_downloads).filePath(name);

    // Written beside the target and renamed over it only when whole; dropped otherwise.
    auto file = std::make_shared<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        throw std::runtime_error("the package file cannot be written: " + file->errorString().toStdString());
    std::unique_ptr<QNetworkReply> reply(m_network.get(requestFor(item.url)));
    reply->setParent(nullptr);
    auto written = std::make_shared<qint64>(0);
    auto writeFailed = std::make_shared<bool>(false);
    // Writes each chunk as it arrives, so the package is not gathered in memory. A failed write is
    // only noted, as an exception thrown in this slot would not reach the waiting coroutine.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [r = reply.get(), file, written, writeFailed] {
                         const QByteArray chunk = r->readAll();
                         if (file->write(chunk) != chunk.size())
                             *writeFailed = true;
                         *written += chunk.size();
                     });
    const Progress progress = m_progress;
    const qint64 declared = item.length;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [progress, declared](qint64 received, qint64 total) {
                         // The feed's length is preferred to the one the server reports, which is
                         // -1 when unknown. With 600 declared, 150 received bytes report 25; with
                         // neither length known, no progress is reported.
                         const qint64 whole = declared > 0 ? declared : total;
                         if (progress && whole > 0)
                             progress(int(std::clamp<qint64>(received * 100 / whole, 0, 100)));
                     });
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    checkReply(reply.get(), m_origin);
    // Takes what is still in the reply's buffer after the last readyRead, so that the byte count
    // below is complete.
    const QByteArray rest = reply->readAll();
    if (file->write(rest) != rest.size())
        *writeFailed = true;
    *written += rest.size();
    if (*writeFailed)
        throw std::runtime_error("the package file could not be written");
    // The count must match the feed's length exactly; a package without a declared length is
    // refused here, after the transfer.
    if (declared < 0 || *written != declared)
        throw std::runtime_error("the package is " + std::to_string(*written) + " bytes, the feed says "
                                 + std::to_string(declared));
    // Only this puts the file in place. Each throw above leaves a package already saved under that
    // name as it was.
    if (!file->commit())
        throw std::runtime_error("the package file could not be saved: " + file->errorString().toStdString());
    co_return path;
}

} // namespace tindral::platform
