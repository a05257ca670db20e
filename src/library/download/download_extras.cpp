// What a download starts beside itself: the cover images, and the viewer window's place.

#include "library/download/book_download_state_notifier.h"

#include "library/files/book_storage.h"
#include "library/files/storage_item.h"
#include "service/http/dio_provider.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/log/pagora_log.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/util/detached.h"
#include "shell/window/display_size_notifier.h"
#include "shell/window/main_window_controller.h"
#include "storage/pref_helper.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// With no good place, the viewer opens at this fraction of the main window's screen's width and height.
constexpr int kDefaultPositionDivisor = 3;

// Fetches the image into its file; a missing or failing address gets the no-thumbnail image.
// A cancel (the holder going) ends it quietly, without the fallback.
QCoro::Task<void> fetchCover(std::shared_ptr<HttpClient> http, std::optional<QString> url, QString path,
                             QString noThumbnail, std::shared_ptr<CancelToken> cancel)
{
    // Both attempts write to the same path under the same token, so the fallback lands where the
    // cover would have been and one cancel stops either. The captured references stay valid
    // because the lambda lives in the coroutine's own frame, beside the parameters taken by value.
    const auto fetch = [&](const QString &address) {
        HttpRequest request;
        request.url = QUrl(address);
        request.cancelToken = cancel;
        return http->download(std::move(request), path, {});
    };
    if (url && !url->isEmpty()) {
        try {
            QCoro::Task<HttpResponse> fetching = fetch(*url);
            co_await std::move(fetching);
            co_return;
        } catch (const std::exception &error) {
            PagoraLog::debug(u"downloadCoverImage error "_s + QString::fromUtf8(error.what()));
        }
    }
    // A co_await is not allowed inside a catch handler, so the fallback starts only after the
    // handler is left. A cancel during the first attempt shows here as a set token.
    if (!cancel->isCancelled()) {
        try {
            QCoro::Task<HttpResponse> fetching = fetch(noThumbnail);
            co_await std::move(fetching);
            co_return;
        } catch (const std::exception &) {
            // Without a cancel, a failure of the fallback leaves the coroutine as an exception;
            // with one, control falls through to the log line below.
            if (!cancel->isCancelled())
                throw;
        }
    }
    PagoraLog::info(u"downloadCoverImage cancelled"_s);
}

// Accepts a JSON number without a fraction whose size is at most INT_MAX: 120.0 gives 120, while
// 12.5 and the string "120" give none.
std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is checked before the cast, because converting a double that does not fit into an
    // int is undefined behaviour.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > INT_MAX)
        return std::nullopt;
    return int(number);
}

// The screen that shows the main window; the primary one while there is no main window yet.
const QScreen *mainWindowScreen(Container &container)
{
    const auto *controller = container.find<shell::MainWindowController>();
    const QWindow *window = controller ? controller->window() : nullptr;
    if (const QScreen *screen = window ? window->screen() : nullptr)
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

// Works out which images belong to the item and starts one detached fetch for each, without
// waiting for them. A cover that fails to load therefore does not fail the download that asked for
// it.
void BookDownloadStateNotifier::downloadCoverImage(const DownloadBookModel &item)
{
    const QString folder = BookStorage::getCoverImagePath();
    if (!QDir().mkpath(folder)) {
        PagoraLog::info(u"downloadCoverImage could not create "_s + folder);
        return;
    }
    // The id names the stored file; the address is the source and also decides the file's
    // extension.
    struct Image
    {
        std::optional<QString> url;
        std::optional<QString> id;
    };
    QList<Image> images;
    // An episode brings two images: its book's thumbnail, stored under the book id, and its own
    // picture, stored under the episode uuid.
    if (const auto *episode = dynamic_cast<const EpisodeModel *>(&item)) {
        images.append({episode->book ? episode->book->contentThumbUrl : std::nullopt, episode->bookId});
        images.append({episode->imageUrl, episode->episodeUuid});
    } else if (const auto *book = dynamic_cast<const BookModel *>(&item)) {
        images.append({book->contentThumbUrl, book->bookId});
    }

    const QString noThumbnail = m_container.read<FlavorConfig>().noThumbnailUrl();
    const std::shared_ptr<HttpClient> http = dioProvider(m_container);
    for (const Image &image : images) {
        // An image whose id is missing or not a plain name gets no path and is passed over. The
        // extension comes from the original address, so for id "b1" and "c.png" the file is b1.png
        // even when the no-thumbnail image fills it.
        const std::optional<QString> path = BookStorage::coverImageFile(image.id, image.url);
        if (!path)
            continue;
        // The fetch owns copies of its arguments and can outlast this call; the token in
        // m_coverFetches is shared by the fetches started here.
        runDetached(fetchCover(http, image.url, *path, noThumbnail, m_coverFetches), u"downloadCoverImage"_s);
    }
}

// Keeps the saved position if it still lies on a display and otherwise overwrites it with a
// default, so that the preferences hold a usable one before the viewer opens.
void BookDownloadStateNotifier::prepareViewerWindowPosition()
{
    auto *prefs = m_container.find<storage::PrefHelper>();
    // Under a plain QCoreApplication the cast gives null, and there are no screens to measure.
    if (!prefs || !prefs->isInitialised() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        PagoraLog::info(u"prepareViewerWindowPosition skipped: no preferences or no screens"_s);
        return;
    }
    try {
        // Screens come and go between two openings; the viewer checks its own moves against the
        // same sizes, so they are brought up to date here for it too.
        shell::DisplaySizeNotifier &displays = m_container.read<shell::DisplaySizeNotifier>();
        displays.setDisplaySize();

        bool withinDisplays = false;
        if (const std::optional<QString> saved = prefs->getViewerWindowPosition()) {
            // Text that is not valid JSON becomes an empty object, so x and y are both none and
            // the default is written.
            const QJsonObject position = QJsonDocument::fromJson(saved->toUtf8()).object();
            const std::optional<int> x = wholeNumber(position.value("x"_L1));
            const std::optional<int> y = wholeNumber(position.value("y"_L1));
            if (x && y) {
                withinDisplays = displays.isInDisplayBounds(*x, *y);
                PagoraLog::debug(u"savedWindowPosition saved isWithinDisplays "_s
                                 + (withinDisplays ? u"true"_s : u"false"_s));
            }
        }
        if (withinDisplays)
            return;
        const QScreen *screen = mainWindowScreen(m_container);
        if (!screen)
            return;
        // Integer division drops the remainder: a 1920 by 1080 screen gives x 640 and y 360.
        const QSize size = screen->geometry().size();
        prefs->setViewerWindowPosition(u"{\"x\": %1, \"y\": %2}"_s.arg(size.width() / kDefaultPositionDivisor)
                                           .arg(size.height() / kDefaultPositionDivisor));
    } catch (const std::exception &error) {
        PagoraLog::info(u"prepareViewerWindowPosition error "_s + QString::fromUtf8(error.what()));
    }
}

} // namespace tindral::library
