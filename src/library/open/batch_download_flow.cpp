// The batch part of the open-book flow: several books or episodes, and every volume of a series,
// queued for download in one go without opening any of them.

#include "library/download/book_download_state_notifier.h"
#include "library/download/download_failure.h"
#include "library/download/download_info_body_state.h"
#include "library/open/open_book_flow.h"
#include "library/open/open_book_notices.h"
#include "library/open/open_flow_guards.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/overlays.h"
#include "service/rest/library_repository.h"
#include "shell/session/member_state.h"
#include "storage/state/database_state_notifier.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// find gives null when no overlays are registered, so the flows can also run without them.
void hideOverlay(Container &container)
{
    if (Overlays *overlays = container.find<Overlays>())
        overlays->hideLoadingOverlay();
}

// A row without an id enters the set as an empty string, which is why volumesNotStored asks
// whether a volume has an id before it looks here.
QSet<QString> storedBookIds(Container &container)
{
    QSet<QString> storedIds;
    for (const BookModel &row : container.read<storage::DatabaseStateNotifier>().getBooks())
        storedIds.insert(row.bookId.value_or(QString()));
    return storedIds;
}

// One entry per book id, in the series' order.
QList<BookModel> volumesNotStored(const QList<BookModel> &volumes, const QSet<QString> &storedIds)
{
    QList<BookModel> missing;
    QSet<QString> seen;
    for (const BookModel &volume : volumes) {
        const QString id = volume.bookId.value_or(QString());
        // With A stored, the volumes A, B, B and two without an id give B and one volume without
        // an id. The id test keeps an id-less volume from counting as stored, but seen still lets
        // just one of them through.
        if ((volume.bookId && storedIds.contains(id)) || seen.contains(id))
            continue;
        seen.insert(id);
        missing.append(volume);
    }
    return missing;
}

} // namespace

// The episodes are not listed here: a single request for the whole book takes the same path as any
// batch, so the same gate, checks and notices apply.
QCoro::Task<bool> OpenBookFlow::downloadAllEpisodes(QString bookId)
{
    const auto self = shared_from_this();
    auto item = std::make_shared<DownloadBookModel>(DownloadBookModel::request(bookId, std::nullopt, true));
    QCoro::Task<bool> downloading = downloadBooks({item});
    co_return co_await std::move(downloading);
}

QCoro::Task<bool> OpenBookFlow::downloadBooks(QList<std::shared_ptr<DownloadBookModel>> items)
{
    // Keeps the flow alive while the coroutine is suspended. runDownloadBooks takes no hold of its
    // own and relies on this one, so it must not be started without a caller that has it.
    const auto self = shared_from_this();
    // Callers do not wait for the pages' answers to fail: nothing escapes to them.
    try {
        QCoro::Task<bool> running = runDownloadBooks(std::move(items));
        co_return co_await std::move(running);
    } catch (const std::exception &e) {
        PagoraLog::info(u"downloadBooks failed: "_s + QString::fromUtf8(e.what()));
    }
    // Reached only after an exception, which may have left the overlay up.
    hideOverlay(m_container);
    co_return false;
}

// Runs the steps from the cheapest refusal to the download: gate, device, plan, permission check,
// one confirmation, queue. Each refusal returns false before anything is queued, and only runQueue
// can return true.
QCoro::Task<bool> OpenBookFlow::runDownloadBooks(QList<std::shared_ptr<DownloadBookModel>> items)
{
    // A copy taken before the first suspension, so the plan and age tests below all judge the same
    // state.
    const MemberPremiumModel premium = m_container.read<shell::MemberPremiumStateNotifier>().state();
    BookDownloadStateNotifier &queue = m_container.read<BookDownloadStateNotifier>();

    // Any item at all, finished or paused, still belongs to a batch the member has not seen end.
    OpenFlowGate &gate = m_container.read<OpenFlowGate>();
    // The queue is tested first, so the gate is not entered when the queue alone already refuses
    // the batch.
    if (!queue.state().empty() || !gate.tryEnter()) {
        QCoro::Task<void> showing = showBusyNotice();
        co_await std::move(showing);
        co_return false;
    }
    // Created only after tryEnter succeeded, and kept in the coroutine frame to the end, so that
    // it spans the dialogs and the queue run as well.
    const GateHold hold(gate);

    QCoro::Task<bool> registering = ensureDeviceRegistered();
    const bool registered = co_await std::move(registering);
    if (!registered)
        co_return false;

    // The notice only informs, so its answer is dropped. Testing the plan here saves the
    // permission requests for a member who could not download a batch anyway.
    if (premium.premiumGrade == kOneBookPlanGrade) {
        QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(openBookNotice(OpenBookNotice::oneBookPlan));
        co_await std::move(showing);
        co_return false;
    }

    // A check that fails ends the flow quietly: the overlay goes, nothing is queued.
    MultiCheckModel result;
    {
        // The enclosing block ends the overlay before any of the notices below asks the member
        // something.
        LoadingOverlay overlay(m_container);
        QCoro::Task<void> showing = overlay.show();
        co_await std::move(showing);
        try {
            QCoro::Task<MultiCheckModel> asking = permissionChecker().multiCheck(items);
            result = co_await std::move(asking);
        } catch (const std::exception &e) {
            PagoraLog::info(u"multiCheck failed: "_s + QString::fromUtf8(e.what()));
            co_return false;
        }
    }

    // Must come before the test for an empty list: an adult refusal also carries no books and
    // would otherwise be announced as nothing to download.
    if (result.isAdultError) {
        // An unset memMinor counts as not a minor and leads to the restricted content dialog.
        if (premium.memMinor.value_or(false)) {
            QCoro::Task<std::optional<PromptAnswer>> showing
                = showNotice(openBookNotice(OpenBookNotice::minorSeriesRestriction));
            co_await std::move(showing);
        } else {
            QCoro::Task<void> showing = showRestrictedContentDialog();
            co_await std::move(showing);
        }
        co_return false;
    }
    if (result.books.isEmpty()) {
        QCoro::Task<std::optional<PromptAnswer>> showing
            = showNotice(openBookNotice(OpenBookNotice::nothingToDownload));
        co_await std::move(showing);
        co_return false;
    }

    std::optional<PromptNotice> confirmation;
    // At most one question is asked, and the first match wins. With 2 stored and 1 refused item
    // the member sees partlyDownloaded; if the batch is over the limit too, only the limit notice
    // appears.
    if (result.isOverLimit)
        confirmation = overLimitNotice();
    else if (result.saveCount > 0)
        confirmation = openBookNotice(OpenBookNotice::partlyDownloaded);
    else if (result.orderFailCount > 0)
        confirmation = openBookNotice(OpenBookNotice::partlyRefused);
    if (confirmation) {
        QCoro::Task<std::optional<PromptAnswer>> asking = showNotice(*confirmation);
        const std::optional<PromptAnswer> answer = co_await std::move(asking);
        // The answer is optional, and an empty one differs from confirmed, so a notice that ends
        // without an answer also stops the batch.
        if (answer != PromptAnswer::confirmed)
            co_return false;
    }

    // Only the books that passed the check go on. runQueue counts against this list, so items the
    // member agreed to leave out do not turn the result into false.
    QCoro::Task<bool> running = runQueue(result.books);
    co_return co_await std::move(running);
}

// Runs the items through the download queue and tells whether every one of them was finished. Of 5
// items, 4 finished and 1 skipped gives false, though the run itself ended normally.
QCoro::Task<bool> OpenBookFlow::runQueue(QList<std::shared_ptr<DownloadBookModel>> items)
{
    const auto self = shared_from_this();
    BookDownloadStateNotifier &queue = m_container.read<BookDownloadStateNotifier>();
    QueueRunOutcome outcome;
    // Carries the error out of the handler, because co_await is not allowed inside a catch block
    // and clearing the queue has to be awaited.
    std::exception_ptr failure;
    try {
        QCoro::Task<QueueRunOutcome> running = queue.downloadQueue(items);
        outcome = co_await std::move(running);
    } catch (const BookDownloadCancelException &) {
        // Only the queue itself going away ends a run this way.
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failDownload(failure);
        m_container.read<DownloadInfoBodyOpenState>().setValue(false);
        QCoro::Task<void> clearing = queue.clearAll();
        co_await std::move(clearing);
        co_return false;
    }
    // Called after stopped or partly skipped runs too; it looks at the queue itself and not at the
    // outcome.
    QCoro::Task<void> completing = checkDownloadComplete();
    co_await std::move(completing);
    // Items skipped on the way were not downloaded: the page must not be told the batch was.
    co_return !outcome.stopped && outcome.skipped == 0 && outcome.finished == items.size();
}

QCoro::Task<void> OpenBookFlow::checkDownloadComplete()
{
    const auto self = shared_from_this();
    BookDownloadStateNotifier &queue = m_container.read<BookDownloadStateNotifier>();
    const DownloadQueue &held = queue.state();
    // One item that is not done, such as a paused one, leaves the queue as it is, and
    // downloadBooks then answers with the busy notice. all_of is true for an empty queue, which
    // therefore passes through to the closing steps.
    if (!std::all_of(held.begin(), held.end(),
                     [](const DownloadItem &item) { return item->state == BookDownloadState::done; }))
        co_return;
    // Counted before clearAll empties the queue. Zero shows no toast.
    const qsizetype finished = qsizetype(held.size());
    m_container.read<DownloadInfoBodyOpenState>().setValue(false);
    if (finished > 0)
        showToastDetached(m_container, QString::number(finished) + QString::fromUtf8(kDownloadedToastSuffix));
    QCoro::Task<void> clearing = queue.clearAll();
    co_await std::move(clearing);
}

// Reports nothing back to its starter. As in downloadBooks, self holds the flow for the inner
// coroutine, and the overlay is hidden by hand only after an exception.
QCoro::Task<void> OpenBookFlow::downloadSeries(QString bookSeq)
{
    const auto self = shared_from_this();
    // Started without being awaited: whatever goes wrong ends here.
    try {
        QCoro::Task<void> running = runDownloadSeries(std::move(bookSeq));
        co_await std::move(running);
        co_return;
    } catch (const std::exception &e) {
        PagoraLog::info(u"downloadSeries failed: "_s + QString::fromUtf8(e.what()));
    }
    hideOverlay(m_container);
}

QCoro::Task<void> OpenBookFlow::runDownloadSeries(QString bookSeq)
{
    // Copied before the first suspension and passed on by value, so the plan test and the adult
    // check see the same member state.
    const MemberPremiumModel premium = m_container.read<shell::MemberPremiumStateNotifier>().state();
    BookDownloadStateNotifier &queue = m_container.read<BookDownloadStateNotifier>();

    // Finished or paused items of an earlier batch give way; a running batch does not.
    OpenFlowGate &gate = m_container.read<OpenFlowGate>();
    if (isBusy(queue.downloadState()) || !gate.tryEnter()) {
        QCoro::Task<void> showing = showBusyNotice();
        co_await std::move(showing);
        co_return;
    }
    const GateHold hold(gate);
    // Read before the queue is cleared and handed on by value. The filter later compares against
    // the database as it stood here, not as it is after the requests.
    const QSet<QString> storedIds = storedBookIds(m_container);
    // Comes before the remaining checks, so the items of an earlier batch are gone even when this
    // series is refused afterwards.
    QCoro::Task<void> clearing = clearQueue();
    co_await std::move(clearing);

    QCoro::Task<bool> registering = ensureDeviceRegistered();
    const bool registered = co_await std::move(registering);
    if (!registered)
        co_return;

    if (premium.premiumGrade == kOneBookPlanGrade) {
        hideOverlay(m_container);
        QCoro::Task<std::optional<PromptAnswer>> showing = showNotice(openBookNotice(OpenBookNotice::oneBookPlan));
        co_await std::move(showing);
        co_return;
    }

    QCoro::Task<std::optional<QList<BookModel>>> listing = seriesVolumesToDownload(bookSeq, premium, storedIds);
    const std::optional<QList<BookModel>> missing = co_await std::move(listing);
    // An empty optional means the matter is closed: the member has seen a notice or the failure is
    // in the log. Nothing more is shown here.
    if (!missing)
        co_return;

    // Only the missing volumes are checked, so the rights of a stored volume cannot hold up the
    // others.
    QCoro::Task<std::optional<BookOrderCheckResult>> checking = checkSeriesOrder(*missing);
    const std::optional<BookOrderCheckResult> result = co_await std::move(checking);
    if (!result)
        co_return;

    QCoro::Task<void> finishing = queueOrRefuse(*missing, *result);
    co_await std::move(finishing);
}

// Gives the volumes still to be fetched, or nullopt when the flow has to stop. A returned list is
// never empty, because that case ends in the alreadyDownloaded notice.
QCoro::Task<std::optional<QList<BookModel>>>
OpenBookFlow::seriesVolumesToDownload(QString bookSeq, MemberPremiumModel premium, QSet<QString> storedIds)
{
    const auto self = shared_from_this();
    // Up through the series request, the adult check and the filter, until a dialog or the
    // order check takes its place; down on every way out.
    LoadingOverlay overlay(m_container);
    QCoro::Task<void> showing = overlay.show();
    co_await std::move(showing);
    QList<BookModel> volumes;
    try {
        const LibraryRepository library = libraryRepositoryProvider(m_container);
        QCoro::Task<LibraryBooksSeries> asking = library.getBookSeries(bookSeq);
        const LibraryBooksSeries series = co_await std::move(asking);
        volumes = series.seriesList.value_or(QList<BookModel>());
    } catch (const std::exception &e) {
        PagoraLog::info(u"getBookSeries failed: "_s + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }

    // One adult volume among ten holds back the whole series. All volumes are looked at, stored
    // ones included, and an unset adultValid counts as not verified.
    const bool anyAdult
        = std::any_of(volumes.cbegin(), volumes.cend(), [](const BookModel &v) { return v.isAdult.value_or(false); });
    if (anyAdult && !premium.adultValid.value_or(false)) {
        // The overlay guard lives until this coroutine ends, so the overlay must be hidden by hand
        // before a dialog waits for the member. The two notices below do the same.
        hideOverlay(m_container);
        QCoro::Task<void> refusing = showAdultSeriesRefusal(premium);
        co_await std::move(refusing);
        co_return std::nullopt;
    }

    QList<BookModel> missing = volumesNotStored(volumes, storedIds);
    if (missing.isEmpty()) {
        hideOverlay(m_container);
        QCoro::Task<std::optional<PromptAnswer>> asking = showNotice(openBookNotice(OpenBookNotice::alreadyDownloaded));
        co_await std::move(asking);
        co_return std::nullopt;
    }
    // With 3 of 5 volumes missing the member is asked first, and only a confirmed answer lets
    // those 3 go on.
    if (missing.size() < volumes.size()) {
        hideOverlay(m_container);
        QCoro::Task<std::optional<PromptAnswer>> asking = showNotice(openBookNotice(OpenBookNotice::partlyDownloaded));
        const std::optional<PromptAnswer> answer = co_await std::move(asking);
        if (answer != PromptAnswer::confirmed)
            co_return std::nullopt;
    }
    co_return missing;
}

// The order of the branches decides when several apply: a business member who is also a minor gets
// the business notice. Only the last branch offers a way forward, opening the certification page
// once the member confirms.
QCoro::Task<void> OpenBookFlow::showAdultSeriesRefusal(MemberPremiumModel premium)
{
    const auto self = shared_from_this();
    if (premium.isB2b.value_or(false)) {
        QCoro::Task<std::optional<PromptAnswer>> asking
            = showNotice(openBookNotice(OpenBookNotice::seriesBusinessRestriction));
        co_await std::move(asking);
    } else if (premium.memMinor.value_or(false)) {
        QCoro::Task<std::optional<PromptAnswer>> asking = showNotice(openBookNotice(OpenBookNotice::seriesAdultOnly));
        co_await std::move(asking);
    } else {
        QCoro::Task<std::optional<PromptAnswer>> asking
            = showNotice(openBookNotice(OpenBookNotice::seriesAdultVerification));
        const std::optional<PromptAnswer> answer = co_await std::move(asking);
        if (answer == PromptAnswer::confirmed)
            openBrowser(QString::fromLatin1(noticepages::kAdultCertification));
    }
}

// Separates a check that could not be made, which gives nullopt, from a refusal, which comes back
// as a result that is not readable. Only the refusal is shown to the member.
QCoro::Task<std::optional<BookOrderCheckResult>> OpenBookFlow::checkSeriesOrder(QList<BookModel> missing)
{
    const auto self = shared_from_this();
    LoadingOverlay overlay(m_container);
    QCoro::Task<void> showing = overlay.show();
    co_await std::move(showing);
    try {
        QCoro::Task<BookOrderCheckResult> asking = permissionChecker().checkOrder(missing);
        co_return co_await std::move(asking);
    } catch (const std::exception &e) {
        PagoraLog::info(u"checkOrder failed: "_s + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// All or nothing: checkOrder gives one verdict for the whole list, so a single refused volume
// keeps the readable ones out of the queue as well.
QCoro::Task<void> OpenBookFlow::queueOrRefuse(QList<BookModel> missing, BookOrderCheckResult result)
{
    const auto self = shared_from_this();
    if (result.isReadable) {
        QList<std::shared_ptr<DownloadBookModel>> items;
        // Each volume is copied into its own shared object, since the queue takes shared pointers
        // to the base type.
        for (const BookModel &volume : std::as_const(missing))
            items.append(std::make_shared<BookModel>(volume));
        QCoro::Task<bool> running = runQueue(items);
        // The result is dropped because nobody waits for the outcome of a series download.
        co_await std::move(running);
        co_return;
    }

    QCoro::Task<void> refusing = showRefusal(std::move(result));
    co_await std::move(refusing);
}

QCoro::Task<void> OpenBookFlow::showBusyNotice()
{
    // Looked up with find and not read, so a container without overlays means a log line instead
    // of a notice; the caller still refuses the download.
    Overlays *overlays = m_container.find<Overlays>();
    if (!overlays) {
        PagoraLog::info(u"showDownloadingOverlay skipped: no overlays are registered"_s);
        co_return;
    }
    QCoro::Task<void> showing = showTimedOverlay(
        overlays, [overlays] { return overlays->showDownloadingOverlay(); }, kBusyNoticeTime,
        [](const QString &error) { PagoraLog::debug(u"e : "_s + error); });
    co_await std::move(showing);
}

} // namespace tindral::library
