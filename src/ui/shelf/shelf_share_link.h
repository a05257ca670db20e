#pragma once

// The short link that shares the member's shelf: a long dynamic link to the shelf page on the
// production web host, shortened by the link-shortening service with the application's key from
// the environment file. The key travels as a query value and is never logged.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

namespace tindral::ui {

// Where the share link points, by deployment. The build supplies the defaults; the hosts file of
// a local run (PAGORA_HOSTS_FILE) may name another link-shortening host as "shortLinkHost".
struct ShelfShareSettings
{
    static constexpr auto kShortLinkHostKey = "shortLinkHost";
    static constexpr auto kShortLinksPath = "/v1/shortLinks";
    // After the store page address, as the service's Android page expects it.
    static constexpr auto kAndroidStoreSuffix = "%26menu_id%3Dviewer";

    QString dynamicLinkHost; // the service's dynamic-link address
    QString androidAppId;
    QString androidStoreUrl;
    QString iosScheme;
    QString iosStoreUrl;
    QString iosBundleId;
    QString shortLinkHost;

    // The build's values, with the hosts file's link-shortening host when it names one.
    [[nodiscard]] static ShelfShareSettings defaults();
};

class ShelfShareLink final
{
public:
    static constexpr auto kShelfPath = "/v3/myshelf?library_seq=";

    ShelfShareLink() = delete;

    // The shelf page on the production web host, for the stored library number ("" when none).
    [[nodiscard]] static QString shelfAddress(Container &container);
    // The long link the service shortens; its parameters in their fixed order.
    [[nodiscard]] static QString longLink(const ShelfShareSettings &settings, const QString &shelfAddress);
    // The short link: the reply's "shortLink", or "" when it has none (which the share treats as
    // a failed request). Throws when the request fails or no key is configured.
    [[nodiscard]] static QCoro::Task<QString> create(Container &container);
};

} // namespace tindral::ui

namespace tindral {
template<>
struct Provider<ui::ShelfShareSettings>
{
    static std::unique_ptr<ui::ShelfShareSettings> create(Container &)
    {
        return std::make_unique<ui::ShelfShareSettings>(ui::ShelfShareSettings::defaults());
    }
};
} // namespace tindral
