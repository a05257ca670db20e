/*
 * Builds a complete open-book flow in OpenFixture and lets a test steer and observe it. The
 * constructor wires the container, registers the recorders and creates the flow; the script
 * functions then decide what the fake service answers to the flow's requests. The overlay, viewer,
 * webview and browser recorders hold a reference to the fixture's one `calls` list, while crash
 * reports have a list of their own. Waits run on the manual clock and the date comes from `now`,
 * so time moves only when the test changes them.
 */
#pragma once

// What the open-flow tests share: a client as an open-book flow sees it (real preferences and
// database in a temporary folder, the real network state and HTTP client against the fake
// service, the member's device list from the fake member) with recording screens around it.
// Every recorder writes into one list, so that a test reads the order of what the member saw.

#include "library/download/book_download_state_notifier.h"
#include "library/download/download_info_body_state.h"
#include "library/open/open_book_flow.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/models/book/book_model.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/open_book_host.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "service/neighbours/url_launcher.h"
#include "service/neighbours/viewer_windows.h"
#include "shell/session/member_state.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/client_wiring.h"
#include "support/fake_member.h"
#include "support/fake_service.h"
#include "support/manual_clock.h"
#include "support/scripted_dialog_presenter.h"
#include "support/scripted_prompt_dialogs.h"
#include "support/service_fakes.h"
#include "support/session_fakes.h"
#include "support/test_env.h"
#include "support/zip_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace tindral::test {

using namespace std::chrono_literals;

inline const QString kOpenBookId = QStringLiteral("101");
inline const QString kOpenEpisodeUuid = QStringLiteral("ep-7");
inline const QString kOpenLocation = QStringLiteral("epubcfi(/6/2!/4)");
inline const QString kDeviceUuid = QStringLiteral("uuid-open-flow");
// Begins with a PDF header, but no PDF structure follows.
inline const QByteArray kPdfPackage = "%PDF-1.7 an opened book";

// Records show and hide of every overlay and each toast's text into the shared list.
class RecordingOverlayCalls final
    : public Overlays
    , public RecordingCalls
{
public:
    using RecordingCalls::RecordingCalls;
    // Line breaks are written as a backslash and an "n", so each toast stays a single-line entry
    // that is easy to compare.
    QCoro::Task<void> showToast(QString message) override
    {
        return record(QStringLiteral("overlay.toast"), message.replace(u'\n', QStringLiteral("\\n")));
    }
    QCoro::Task<void> showLoadingOverlay() override
    {
        ++shown;
        return record(QStringLiteral("overlay.loading"));
    }
    QCoro::Task<void> showTextOverlay(QString message) override
    {
        ++shown;
        return record(QStringLiteral("overlay.text"), message);
    }
    QCoro::Task<void> showDownloadingOverlay() override
    {
        ++shown;
        return record(QStringLiteral("overlay.downloading"));
    }
    void hideLoadingOverlay() override
    {
        // One hide takes down everything shown so far: after three shows and one hide both
        // counters are 3. A second hide changes nothing, so extra hides cannot unbalance the
        // count.
        hidden = shown;
        // The interface returns void here, so the task cannot be handed to the caller as in the
        // other overrides. QCoro tasks start at the call, so recording does not depend on an
        // await.
        [[maybe_unused]] QCoro::Task<void> done = record(QStringLiteral("overlay.hide"));
    }
    // Whether the last overlay shown has been taken down since.
    [[nodiscard]] bool nothingShown() const { return hidden == shown; }

    int shown = 0;
    // The value of `shown` at the last hide, not the number of hides.
    int hidden = 0;
};

// The viewer windows with the host each was opened for.
class HostViewer final
    : public ViewerWindows
    , public RecordingCalls
{
public:
    using RecordingCalls::RecordingCalls;
    QCoro::Task<void> openBookViewer(QString bookId, QString location, std::weak_ptr<OpenBookHost> host) override
    {
        // Kept as a weak pointer, so the recorder does not prolong the host's life and a test can
        // see whether the host still exists.
        hosts.append(host);
        return record(QStringLiteral("viewer.openBook"), bookId + QLatin1Char(' ') + location);
    }
    QCoro::Task<void> openEpisodeViewer(QString episodeUuid, QString location,
                                        std::weak_ptr<OpenBookHost> host) override
    {
        hosts.append(host);
        return record(QStringLiteral("viewer.openEpisode"), episodeUuid + QLatin1Char(' ') + location);
    }
    QCoro::Task<void> closeAll() override { return record(QStringLiteral("viewer.closeAll")); }
    [[nodiscard]] bool isAnyOpen() const override { return !hosts.isEmpty(); }

    // One entry for each open call, books and episodes together, in call order.
    QList<std::weak_ptr<OpenBookHost>> hosts;
};

// Reports success without starting a browser. It holds a reference to the list, which therefore
// has to outlive it; in OpenFixture the container owns the launcher and is destroyed before
// `calls`.
class RecordingLauncher final : public platform::UrlLauncher
{
public:
    explicit RecordingLauncher(QStringList &calls)
        : m_calls(calls)
    {
    }
    bool open(const QUrl &url) override
    {
        m_calls.append(QStringLiteral("browser ") + url.toString());
        return true;
    }

private:
    QStringList &m_calls;
};

// Keeps reports out of the shared call list, so a crash report does not show up in the order of
// what the member saw. Error text and stack trace are dropped, leaving three strings to compare.
class CrashReports final : public CrashLogSender
{
public:
    void sendCrashLog(const QString &bookId, const QString &message, const QString &stateCode, const QString &error,
                      const QString &stackTrace) override
    {
        Q_UNUSED(error);
        Q_UNUSED(stackTrace);
        reports.append({bookId, message, stateCode});
    }
    QList<QStringList> reports; // book id, message, state code
};

// The name contains a Hangul character, so tests also carry non-ASCII text through the JSON: id
// "101" gives "책 101".
inline QJsonObject bookJson(const QString &id, int fileTypeCode)
{
    return QJsonObject{{QStringLiteral("book_id"), id},
                       {QStringLiteral("file_type_code"), fileTypeCode},
                       {QStringLiteral("content_name"), QStringLiteral("책 ") + id}};
}

// Without a code the whole "download_result" object is left out, which is a different answer from
// one holding an empty code.
inline QJsonObject rightsJson(const QString &id, const std::optional<QString> &code)
{
    QJsonObject book{{QStringLiteral("book_id"), id}};
    if (code)
        book.insert(QStringLiteral("download_result"), QJsonObject{{QStringLiteral("code"), *code}});
    return book;
}

// Values for the file_type_code field of bookJson(). scriptReadableBook() uses the PDF one, to
// agree with the package scriptPdfPackage() serves.
inline constexpr int kEpubCode = 288;
inline constexpr int kPdfCode = 290;
inline constexpr int kChatBookCode = 877;
inline constexpr int kObjetMovieCode = 907;

// The member's library, the download information and a PDF package of the book.
inline void scriptPdfPackage(FakeService &service, const QString &id)
{
    service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/books/"),
               FakeReply::json(QJsonObject{{QStringLiteral("books"), QJsonArray{id}}}));
    // The download information and the package reply share this path, so the URL handed out is the
    // one that is served: id "101" gives "/packages/101.pdf" on the install host.
    const QString path = QStringLiteral("/packages/%1.pdf").arg(id);
    service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/download/%1/").arg(id),
               FakeReply::json(QJsonObject{{QStringLiteral("download_url"), service.baseUrl(FakeHost::install) + path},
                                           {QStringLiteral("signature"), QString()}}));
    service.on(FakeHost::install, "GET", path, FakeReply::stream(kPdfPackage));
}

// Member order matters, because members are built from top to bottom and destroyed in reverse:
// what is registered by reference stands above the container and so outlives it.
struct OpenFixture
{
    // Without `scriptedDialogs` the flows find whatever dialogs the registrations put in.
    explicit OpenFixture(const FakeMember &member = {}, bool scriptedDialogs = true)
    {
        prefs = &wireClient(container, service, monitor, delays, QStringLiteral("S-OPEN"), install() + "/none.png");
        prefs->setUUID(kDeviceUuid);
        container.registerRef<ViewerWindows>(viewer);
        container.registerRef<Overlays>(overlays);
        container.registerRef<CrashLogSender>(crashLog);
        container.registerRef<MainWebviewController>(webview);
        if (scriptedDialogs)
            container.registerRef<PromptDialogs>(dialogs);
        container.put<platform::UrlLauncher>(std::make_unique<RecordingLauncher>(calls));
        // Both lambdas read the fixture when called, so a test may assign `now` in the middle of a
        // flow. The two times are independent: advancing the clock ends waits but leaves `now` as
        // it was.
        container.put(std::make_unique<library::OpenFlowTiming>(library::OpenFlowTiming{
            [this](std::chrono::milliseconds wait) { return clock.wait(wait); }, [this] { return now; }}));
        answerMember(service, member);
        // Created last, when the registrations and the member's replies are in place.
        flow = library::OpenBookFlow::create(container, host.get());
    }

    ~OpenFixture()
    {
        // Stops the downloads and waits for that while the service, the clock and the container
        // still exist, since this body runs before any member is destroyed. The pointer is tested
        // because there may be no download queue to stop.
        if (auto *downloads = container.find<library::BookDownloadStateNotifier>())
            awaitTask(downloads->stopDownloads(QString()));
    }

    QString install() const { return service.baseUrl(FakeHost::install); }
    QString web() const { return service.baseUrl(FakeHost::web); }
    library::BookDownloadStateNotifier &queue() { return container.read<library::BookDownloadStateNotifier>(); }
    storage::DatabaseStateNotifier &database() { return container.read<storage::DatabaseStateNotifier>(); }

    void scriptSummary(const QString &id, int fileTypeCode)
    {
        service.on(FakeHost::apis, "GET", QStringLiteral("/v3/content/summary/book/%1/").arg(id),
                   FakeReply::json(bookJson(id, fileTypeCode)));
    }
    void scriptRights(const QJsonArray &books)
    {
        service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/"),
                   FakeReply::json(QJsonObject{{QStringLiteral("content_info"), books}}));
    }
    // Takes a whole reply rather than a status, so a test can script a failing answer as well as a
    // good one.
    void scriptTransaction(const QString &id, const FakeReply &reply)
    {
        service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/transaction/book/%1/").arg(id), reply);
    }
    // Everything a readable PDF book needs from the summary to its package.
    void scriptReadableBook(const QString &id = kOpenBookId)
    {
        // Four steps under one id: the summary names the PDF type, then come the rights, the
        // transaction and finally the package. A test that needs one step to differ can call the
        // single script functions instead.
        scriptSummary(id, kPdfCode);
        scriptRights({rightsJson(id, QStringLiteral("00"))});
        scriptTransaction(
            id, FakeReply::json(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("status"), true}}}}));
        scriptPdfPackage(service, id);
    }
    void goOffline()
    {
        monitor.change({platform::ConnectionKind::none});
        // The notifier may take up the monitor's change later, so this polls, running the event
        // loop, for up to ten seconds. Code after the call can then count on the disconnected
        // state.
        QTRY_COMPARE_WITH_TIMEOUT(container.read<NetworkStateNotifier>().state(), NetworkState::disconnected, 10000);
    }
    // Anything in the queue in the given state.
    void queueBook(const QString &id, BookDownloadState state)
    {
        // The book carries just its id and the PDF type.
        auto book = std::make_shared<BookModel>(id);
        book->fileTypeCode = FileTypeCode::pdf;
        queue().updateState(state, book, 0.0);
    }
    // Useful for proving that a step was skipped: a count of 0 for "/v3/library/bookread/" means
    // the rights were never asked for.
    [[nodiscard]] qsizetype requestsTo(FakeHost on, const QString &path) const
    {
        return service.requests(on, path).size();
    }

    TempAppDir appDir;
    FakeConnectivityMonitor monitor;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    FakeService service;
    // Stands above the viewer, overlays and webview, which take a reference to it when they are
    // built.
    QStringList calls;
    HostViewer viewer{calls};
    RecordingOverlayCalls overlays{calls};
    // Asks the service for its address during construction, so the service has to be declared
    // earlier.
    RecordingWebview webview{calls, service.baseUrl(FakeHost::web)};
    CrashReports crashLog;
    ScriptedDialogPresenter presenter;
    ScriptedPromptDialogs dialogs{presenter};
    ManualClock clock;
    // A fixed date and time, so results do not depend on the day the tests run.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    Container container;
    storage::PrefHelper *prefs = nullptr;
    std::unique_ptr<QObject> host = std::make_unique<QObject>();
    // Last, so the fixture lets go of the flow before the host and container it was created with
    // are destroyed.
    std::shared_ptr<library::OpenBookFlow> flow;
};

} // namespace tindral::test
