#pragma once

// The open-book flow as a component: every screen or handler that opens books owns one, made
// with the container, the screen's object and (optionally) its own dialogs. It runs the checks
// before a book or an episode is handed to the download, turns each refusal and failure into
// its notice, and answers the viewer's calls back (another episode or volume, the review and
// pay prompts).
//
// A flow whose screen has gone shows no dialog any more (logged "no longer mounted"); its
// answers and downloads go on. Only one open flow runs at a time in the whole client: a second
// one, from any screen, gets the busy toast.

#include "library/open/book_permission_checker.h"
#include "service/container/container.h"
#include "service/models/book/book_model.h"
#include "service/models/book/download_book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/models/member/member_models.h"
#include "service/neighbours/open_book_host.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/prompt_dialogs.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tindral::library {

// The waits and the clock of the flows; tests put a manual one in the container.
struct OpenFlowTiming
{
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    Delay delay;
    std::function<QDateTime()> now;

    [[nodiscard]] static OpenFlowTiming real();
};

// Whether an open flow is running anywhere in the client.
class OpenFlowGate final
{
public:
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // False when another flow holds it.
    [[nodiscard]] bool tryEnter()
    {
        if (m_busy)
            return false;
        m_busy = true;
        return true;
    }
    void leave() { m_busy = false; }

private:
    bool m_busy = false;
};

// What a failure code comes with: the detail text of the download error notice, and the error
// and stack text of the developer overlay.
struct OpenErrorDetail
{
    QString message;
    QString error;
    QString stack;
};

class OpenBookFlow final
    : public OpenBookHost
    , public std::enable_shared_from_this<OpenBookFlow>
{
public:
    static constexpr std::chrono::milliseconds kDeveloperOverlayTime{2000};
    // The one-book plan: one book at a time.
    static constexpr qint64 kOneBookPlanGrade = 4;
    static constexpr auto kOfflineError = "네트워크 연결 안됨";
    static constexpr auto kUnknownFailureCode = "200";
    static constexpr auto kTransactionKind = "book";

    // `host` is the screen or handler that owns the flow; `dialogs` its own dialogs, or null for
    // the container's.
    [[nodiscard]] static std::shared_ptr<OpenBookFlow> create(Container &container, QObject *host,
                                                              PromptDialogs *dialogs = nullptr);

    // --- Books ---

    // False without a notice when the service does not describe the book.
    QCoro::Task<bool> openBookBySeq(QString bookSeq, OpenBookOptions options = {}) override;
    QCoro::Task<bool> openBook(std::shared_ptr<BookModel> book, OpenBookOptions options = {});
    // None (logged) on any failure.
    QCoro::Task<std::optional<BookModel>> getBookSummary(QString bookSeq);

    // --- Episodes ---

    QCoro::Task<EpisodeStatusModel> checkEpisode(bool isDownloadOnly, QString episodeUuid) override;
    QCoro::Task<bool> openEpisode(QString episodeUuid, OpenEpisodeOptions options = {}) override;
    QCoro::Task<bool> downloadEpisode(std::shared_ptr<EpisodeModel> episode, bool isDownloadOnly = false,
                                      QString location = {});
    QCoro::Task<void> showPermissionCheckFailedDialog();
    // Downloads a paused item of the queue again, without a viewer; a failure gets its notice
    // (handleOpenError, not waited for), a cancel none.
    QCoro::Task<void> resumeDownload(std::shared_ptr<DownloadBookModel> item);
    QCoro::Task<void> openStoryEpisode(QString episodeUuid);

    // --- Several books, a series ---

    static constexpr std::chrono::milliseconds kBusyNoticeTime{1000};
    static constexpr auto kDownloadedToastSuffix = "권의 도서를 다운로드했습니다.";

    // Checks the items' rights and queues what may be downloaded, after the member confirms what
    // is left out. True only when every queued item finished; false for every refusal, a check
    // that failed, and a run in which anything could not be downloaded. Never throws.
    QCoro::Task<bool> downloadBooks(QList<std::shared_ptr<DownloadBookModel>> items);
    // Every episode of the book not yet stored.
    QCoro::Task<bool> downloadAllEpisodes(QString bookId);
    // Once every queued item is done: closes the download panel's body, tells the member how
    // many finished (nothing when none did) and empties the queue.
    QCoro::Task<void> checkDownloadComplete();
    // Queues every volume of the series not yet stored. Ends on its own; never throws.
    QCoro::Task<void> downloadSeries(QString bookSeq);

    // --- Refusals ---

    // Empties the queue, closes the download panel's body, then shows what the code calls for.
    QCoro::Task<void> handleOpenError(QString code, OpenErrorDetail detail = {});
    QCoro::Task<void> showRestrictedContentDialog();
    // Returns when the dialog has closed (the download waits for it; the flows do not).
    QCoro::Task<void> showMessageDialog(QString message) override;
    void showPayModal() override;
    // Returns once the dialog is up; the member's answer is handled without the caller.
    QCoro::Task<void> showReviewPopup() override;

    [[nodiscard]] BookPermissionChecker &permissionChecker();

    OpenBookFlow(Container &container, QObject *host, PromptDialogs *dialogs);

private:
    // The dialogs while the host is there; null (logged) once it has gone.
    [[nodiscard]] PromptDialogs *dialogsFor(const QString &what);
    QCoro::Task<std::optional<PromptAnswer>> showNotice(PromptNotice notice);
    QCoro::Task<void> showNoticeDetached(PromptNotice notice);
    QCoro::Task<void> showDeviceRegisterModal();
    QCoro::Task<void> showPayModalNow();
    QCoro::Task<void> waitForReviewAnswer();
    QCoro::Task<void> openPage(QString path);
    void openBrowser(const QString &path);
    QCoro::Task<void> showDeveloperOverlay(QString text);
    // Shows an overlay by `show`, waits `time`, then hides it; a show that fails is handed to
    // `logFailure` and hides nothing.
    QCoro::Task<void> showTimedOverlay(Overlays *overlays, std::function<QCoro::Task<void>()> show,
                                       std::chrono::milliseconds time, std::function<void(const QString &)> logFailure);
    QCoro::Task<bool> runOpenBook(std::shared_ptr<BookModel> book, OpenBookOptions options);
    // Steps of openBook and the batch runs.
    // Empties the queue of whatever is left in it.
    QCoro::Task<void> clearQueue();
    // False, once the registration prompt has closed, when this device is not registered.
    QCoro::Task<bool> ensureDeviceRegistered();
    // True, with its notice, when the book may not be opened whatever the service says.
    QCoro::Task<bool> refuseLocally(std::shared_ptr<BookModel> book, MemberPremiumModel premium,
                                    QList<BookModel> stored, bool isDownloadOnly);
    // True, once its notice has closed, when the member reads the book on another device.
    QCoro::Task<bool> refuseConcurrentReading(std::shared_ptr<BookModel> book);
    // The book's rights check under the loading overlay; none when it failed.
    QCoro::Task<std::optional<BookOrderCheckResult>> checkBookOrder(std::shared_ptr<BookModel> book);
    // Downloads a readable book; otherwise shows its refusal. False unless the download finished.
    QCoro::Task<bool> downloadOrRefuse(std::shared_ptr<BookModel> book, OpenBookOptions options,
                                       BookOrderCheckResult result);
    QCoro::Task<bool> runOpenEpisode(QString episodeUuid, OpenEpisodeOptions options);
    // Hands a failed download (or rights check, under `fixedCode`) to handleOpenError, not
    // waiting for it.
    void failDownload(const std::exception_ptr &failure, std::optional<QString> fixedCode = std::nullopt);
    void showBusyToast();
    // Hands the item to the download; false (the failure handed to failDownload) when it fails.
    QCoro::Task<bool> runDownload(std::shared_ptr<DownloadBookModel> item, bool isDownloadOnly, QString location);
    [[nodiscard]] static bool isAdultRefusal(const QString &code);
    // The notice of a failed order check, by its code.
    QCoro::Task<void> showRefusal(BookOrderCheckResult result);
    // The downloading notice for a second, while a batch still holds the queue.
    QCoro::Task<void> showBusyNotice();
    QCoro::Task<bool> runDownloadBooks(QList<std::shared_ptr<DownloadBookModel>> items);
    QCoro::Task<void> runDownloadSeries(QString bookSeq);
    // Steps of runDownloadSeries.
    // The series' volumes not stored yet, once the member has agreed to the ones left out; none
    // when the flow ends here.
    QCoro::Task<std::optional<QList<BookModel>>> seriesVolumesToDownload(QString bookSeq, MemberPremiumModel premium,
                                                                         QSet<QString> storedIds);
    QCoro::Task<void> showAdultSeriesRefusal(MemberPremiumModel premium);
    // The volumes' rights check under the loading overlay; none when it failed.
    QCoro::Task<std::optional<BookOrderCheckResult>> checkSeriesOrder(QList<BookModel> missing);
    QCoro::Task<void> queueOrRefuse(QList<BookModel> missing, BookOrderCheckResult result);
    // Hands the items to the queue, then the completion check; a failure of the run goes to
    // handleOpenError and empties the queue. True when every item finished.
    QCoro::Task<bool> runQueue(QList<std::shared_ptr<DownloadBookModel>> items);
    [[nodiscard]] QString webAddress(const QString &path);
    [[nodiscard]] OpenFlowTiming &timing();

    Container &m_container;
    QPointer<QObject> m_host;
    PromptDialogs *m_dialogs;
    std::unique_ptr<BookPermissionChecker> m_checker;
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::OpenFlowTiming>
{
    static std::unique_ptr<library::OpenFlowTiming> create(Container &)
    {
        return std::make_unique<library::OpenFlowTiming>(library::OpenFlowTiming::real());
    }
};
template<>
struct Provider<library::OpenFlowGate> : DefaultProvider<library::OpenFlowGate>
{
};
} // namespace tindral
