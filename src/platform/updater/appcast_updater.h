#pragma once

// The self-updater over an appcast feed: an RSS 2.0 document whose items carry a version and an
// enclosure (url, length). The newest item above the installed version is offered; accepted,
// its package streams into the downloads folder. Feed and package come only from the install
// host's own scheme, host and port (plain http only where that host is http by configuration),
// with certificate checks and same-origin redirects only; a package whose size differs from
// the declared length is discarded.

#include "platform/updater/updater.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tindral::platform {

struct AppcastItem
{
    QString title;
    QString version;
    QUrl url;
    qint64 length = -1;
};

// The install host's origin: feed and package must share its scheme, host and port.
struct UpdateOrigin
{
    QUrl base;
    bool plainHttpAllowed = false;

    [[nodiscard]] bool allows(const QUrl &url) const;
};

// The newest item of the feed above `installed`; none when there is none. Throws
// std::runtime_error when the feed is not a readable RSS document.
[[nodiscard]] std::optional<AppcastItem> newestItemAbove(const QByteArray &feed, const QString &installed);

class AppcastUpdater final : public Updater
{
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMillis = 60000;

    // Answers whether the member takes the offered item.
    using Offer = std::function<QCoro::Task<bool>(AppcastItem)>;
    // Told where the package was put, before the client quits for the update.
    using Downloaded = std::function<QCoro::Task<void>(QString path)>;
    using Progress = std::function<void(int percent)>;

    AppcastUpdater(QString installedVersion, UpdateOrigin origin, QString downloadsFolder, QObject *parent = nullptr);
    ~AppcastUpdater() override;

    void setOffer(Offer offer) { m_offer = std::move(offer); }
    void setDownloaded(Downloaded downloaded) { m_downloaded = std::move(downloaded); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    void setFeedUrl(const QUrl &feed) override { m_feed = feed; }
    void checkForUpdates(bool inBackground) override;

    // One whole check; never throws, its outcome is in the events.
    QCoro::Task<void> check();

private:
    QCoro::Task<QByteArray> fetchFeed();
    QCoro::Task<QString> download(AppcastItem item);
    void emitEvent(const QString &type, const QString &error = {}, const QString &item = {});

    QString m_installed;
    UpdateOrigin m_origin;
    QString m_downloads;
    QUrl m_feed;
    Offer m_offer;
    Downloaded m_downloaded;
    Progress m_progress;
    QNetworkAccessManager m_network;
    bool m_checking = false;
};

} // namespace tindral::platform
