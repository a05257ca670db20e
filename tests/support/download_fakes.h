#pragma once

// What the download tests share: recording stand-ins for the screens a download reaches (the
// viewer windows, the overlays, the screen that started the download, the crash reporter), and
// a fixture that runs a download against the fake service with a real database.

#include "library/download/book_download_state_notifier.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/open_book_host.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "service/neighbours/viewer_windows.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/client_wiring.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"
#include "support/test_env.h"
#include "support/zip_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace tindral::test {

// The viewer windows of the download flows: what was asked to open, with its host (the session
// tests' RecordingViewerWindows logs calls in order instead).
class RecordingViewerOpens final : public ViewerWindows
{
public:
    struct Opened
    {
        QString kind; // "book" or "episode"
        QString id;
        QString location;
        std::weak_ptr<OpenBookHost> host;
    };

    QCoro::Task<void> openBookViewer(QString bookId, QString location, std::weak_ptr<OpenBookHost> host) override
    {
        opened.append({QStringLiteral("book"), bookId, location, host});
        co_return;
    }
    QCoro::Task<void> openEpisodeViewer(QString episodeUuid, QString location,
                                        std::weak_ptr<OpenBookHost> host) override
    {
        opened.append({QStringLiteral("episode"), episodeUuid, location, host});
        co_return;
    }
    QCoro::Task<void> closeAll() override { co_return; }
    [[nodiscard]] bool isAnyOpen() const override { return !opened.isEmpty(); }

    QList<Opened> opened;
};

class RecordingOverlays final : public Overlays
{
public:
    QCoro::Task<void> showToast(QString message) override
    {
        toasts.append(message);
        co_return;
    }
    QCoro::Task<void> showLoadingOverlay() override { co_return; }
    QCoro::Task<void> showTextOverlay(QString message) override
    {
        Q_UNUSED(message);
        co_return;
    }
    QCoro::Task<void> showDownloadingOverlay() override { co_return; }
    void hideLoadingOverlay() override { }

    QStringList toasts;
};

class RecordingHost final : public OpenBookHost
{
public:
    QCoro::Task<EpisodeStatusModel> checkEpisode(bool isDownloadOnly, QString episodeUuid) override
    {
        Q_UNUSED(isDownloadOnly);
        Q_UNUSED(episodeUuid);
        co_return EpisodeStatusModel::of(EpisodeOpenStatus::noSummary);
    }
    QCoro::Task<bool> openEpisode(QString episodeUuid, OpenEpisodeOptions options) override
    {
        Q_UNUSED(episodeUuid);
        Q_UNUSED(options);
        co_return false;
    }
    QCoro::Task<bool> openBookBySeq(QString bookSeq, OpenBookOptions options) override
    {
        Q_UNUSED(bookSeq);
        Q_UNUSED(options);
        co_return false;
    }
    QCoro::Task<void> showReviewPopup() override { co_return; }
    void showPayModal() override { }
    QCoro::Task<void> showMessageDialog(QString message) override
    {
        messages.append(message);
        co_return;
    }

    QStringList messages;
};

class RecordingCrashLog final : public CrashLogSender
{
public:
    void sendCrashLog(const QString &bookId, const QString &message, const QString &stateCode, const QString &error,
                      const QString &stackTrace) override
    {
        Q_UNUSED(error);
        reports.append({bookId, message, stateCode, stackTrace});
    }

    QList<QStringList> reports; // book id, message, state code, stack text
};

using namespace std::chrono_literals;
using library::BookDownloadStateNotifier;
using library::DownloadItem;

inline const QString kBookId = QStringLiteral("B1");
inline const QString kEpisodeUuid = QStringLiteral("E1");
inline const QString kLocation = QStringLiteral("epubcfi(/6/4!/4/2)");
inline const QString kSignature = QStringLiteral("sig=abc");
inline const QString kNoThumbnailPath = QStringLiteral("/images/no_thumbnail.png");
inline const QByteArray kNoThumbnail = "no-thumbnail-bytes";
inline const QByteArray kPdfBody = "%PDF-1.7 a whole book";

// The fake's throttle: a transfer that is still running when the test acts on it.
inline const StreamOptions kThrottled{
    .withLength = true, .chunkBytes = 1024, .delayPerChunk = 5ms, .cutAfterBytes = {}};

inline FakeReply image(const QByteArray &bytes)
{
    FakeReply reply = FakeReply::text(bytes);
    reply.contentType = "image/jpeg";
    return reply;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file as {its name: bytes}; a folder as every entry below it, folders with a trailing "/".
inline ZipTree storedTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return {{info.fileName(), readFile(path)}};
    ZipTree tree;
    const QDir base(path);
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString relative = base.relativeFilePath(entry);
        if (QFileInfo(entry).isDir())
            tree.insert(relative + QLatin1Char('/'), {});
        else
            tree.insert(relative, readFile(entry));
    }
    return tree;
}

// Drops the file-permission override of root on this thread while alive, so that a read-only
// folder refuses writes as it does for a member. Only this thread runs the permission probe.
class WithoutPermissionOverride
{
public:
    WithoutPermissionOverride()
    {
        if (::geteuid() != 0) {
            m_needed = false;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    // False when running as root and the override could not be dropped.
    [[nodiscard]] bool holds() const { return !m_needed || m_active; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_needed = true;
    bool m_active = false;
};

struct Outcome
{
    bool finished = false;
    std::optional<bool> result;
    std::exception_ptr failure;

    [[nodiscard]] bool wasCancelled() const
    {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const BookDownloadCancelException &) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

inline QCoro::Task<void> watch(QCoro::Task<bool> task, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->result = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->finished = true;
}

// The queue as the download panel sees one item: its state and progress after each change,
// "cleared" once it is no longer held.
struct QueueTrace
{
    QueueTrace(BookDownloadStateNotifier &queue, const DownloadItem &item)
    {
        connection = QObject::connect(&queue, &BookDownloadStateNotifier::changed, &queue, [this, &queue, item] {
            const auto held = queue.state().find(item);
            if (held == queue.state().end() || *held != item) {
                note(QStringLiteral("cleared"));
                return;
            }
            const QString state = enumName(item->state.value_or(BookDownloadState::waiting));
            if (item->loadPercentage) {
                fractions.append(*item->loadPercentage);
                if (item->state == BookDownloadState::downloading)
                    downloading.append(*item->loadPercentage);
            } else {
                indeterminate = true;
            }
            note(state);
        });
    }
    ~QueueTrace() { QObject::disconnect(connection); }
    void note(const QString &step)
    {
        if (steps.isEmpty() || steps.last() != step)
            steps.append(step);
    }

    QMetaObject::Connection connection;
    QStringList steps; // consecutive repeats folded
    QList<double> fractions;
    QList<double> downloading;
    bool indeterminate = false;
};

// The client as it runs a download: real preferences and database in a temporary folder, the
// real network state, the real HTTP client against the fake service, recording screens.
struct Fixture
{
    explicit Fixture(bool withViewer = true)
    {
        prefs = &wireClient(container, service, monitor, delays, QStringLiteral("S1"), install() + kNoThumbnailPath);
        if (withViewer)
            container.registerRef<ViewerWindows>(viewer);
        container.registerRef<Overlays>(overlays);
        container.registerRef<CrashLogSender>(crashLog);
        service.on(FakeHost::install, "GET", kNoThumbnailPath, image(kNoThumbnail));
    }

    // A test that stops early leaves nothing running into the next one.
    ~Fixture()
    {
        if (auto *downloads = container.find<BookDownloadStateNotifier>())
            awaitTask(downloads->stopDownloads(QString()));
    }

    BookDownloadStateNotifier &queue() { return container.read<BookDownloadStateNotifier>(); }
    storage::DatabaseStateNotifier &database() { return container.read<storage::DatabaseStateNotifier>(); }
    QString path(const QString &relative) const { return appDir.filePath(relative); }
    QString install() const { return service.baseUrl(FakeHost::install); }
    QString packagePath(const QString &id) const { return QStringLiteral("/packages/%1.zip").arg(id); }

    void scriptLibrary(const QString &bookId = kBookId)
    {
        service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/books/"),
                   FakeReply::json(QJsonObject{{QStringLiteral("books"), QJsonArray{bookId}}}));
    }
    // The download information names the package by address and signature.
    void scriptInformation(const QString &route, const QString &id)
    {
        service.on(FakeHost::apis, "GET", route,
                   FakeReply::json(QJsonObject{{QStringLiteral("download_url"), install() + packagePath(id) + u'?'},
                                               {QStringLiteral("signature"), kSignature}}));
    }
    void scriptPackage(const QString &id, const QList<FakeReply> &package, bool isEpisode = false)
    {
        scriptLibrary();
        scriptInformation(isEpisode ? QStringLiteral("/v3/viewer/episode/down-pc/%1/").arg(id)
                                    : QStringLiteral("/v3/viewer/download/%1/").arg(id),
                          id);
        service.on(FakeHost::install, "GET", packagePath(id), package);
    }

    std::shared_ptr<Outcome> start(bool isDownloadOnly, const DownloadItem &item)
    {
        auto outcome = std::make_shared<Outcome>();
        running.push_back(watch(queue().download(isDownloadOnly, item, host, kLocation), outcome));
        return outcome;
    }
    bool run(bool isDownloadOnly, const DownloadItem &item)
    {
        return awaitTask(queue().download(isDownloadOnly, item, host, kLocation));
    }

    [[nodiscard]] QStringList partFiles() const
    {
        QStringList parts;
        QDirIterator it(appDir.path(), {QStringLiteral("*.part")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            parts.append(it.next());
        return parts;
    }
    // Nothing but the empty type folders under books, no part file, no row.
    void expectNothingStored()
    {
        const ZipTree books = storedTree(path(QStringLiteral("books")));
        for (auto it = books.cbegin(); it != books.cend(); ++it)
            QVERIFY2(QStringList({"epub/", "pdf/", "image/", "zip/"}).contains(it.key()), qPrintable(it.key()));
        QCOMPARE(partFiles(), QStringList());
        QVERIFY(!database().getBook(kBookId).has_value());
        QVERIFY(!database().getEpisode(kEpisodeUuid).has_value());
    }

    TempAppDir appDir;
    FakeConnectivityMonitor monitor;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    FakeService service;
    RecordingViewerOpens viewer;
    RecordingOverlays overlays;
    RecordingCrashLog crashLog;
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    Container container;
    storage::PrefHelper *prefs = nullptr;
    std::vector<QCoro::Task<void>> running;
};

inline std::shared_ptr<BookModel> makeBook(const QString &install, FileTypeCode type, const QString &id = kBookId)
{
    auto book = std::make_shared<BookModel>(id);
    book->fileTypeCode = type;
    book->contentThumbUrl = install + QStringLiteral("/covers/%1.jpg").arg(id);
    return book;
}

inline std::shared_ptr<EpisodeModel> makeEpisode(const QString &install, FileTypeCode type, bool withBook = true,
                                                 const QString &uuid = kEpisodeUuid, const QString &bookId = kBookId)
{
    auto episode = std::make_shared<EpisodeModel>();
    episode->episodeUuid = uuid;
    episode->bookId = bookId;
    episode->fileTypeCode = type;
    episode->imageUrl = install + QStringLiteral("/covers/%1.png").arg(uuid);
    if (withBook)
        episode->book = *makeBook(install, type, bookId);
    return episode;
}

inline DownloadItem makeItem(const QString &kind, const QString &install, FileTypeCode type)
{
    if (kind == QLatin1String("episode"))
        return makeEpisode(install, type);
    if (kind == QLatin1String("episode without book"))
        return makeEpisode(install, type, false);
    return makeBook(install, type);
}

inline void plant(const QString &path, const QByteArray &bytes = "stored")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace tindral::test
