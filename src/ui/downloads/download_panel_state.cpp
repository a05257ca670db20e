/*
 * Turns the queue's rows into the panel's summary lines and carries out row taps and cancel-all.
 * attach does the wiring, either from the container constructor or from componentComplete; until
 * then the getters give defaults and the actions change nothing. Each synced signal of the model
 * leads to refresh, which recomputes the summary and signals only a difference. Resuming and
 * cancel-all run as detached coroutines that may outlive the panel, so after a wait they use their
 * locals and no members.
 */
#include "ui/downloads/download_panel_state.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "library/download/book_download_state_notifier.h"
#include "library/download/download_info_body_state.h"
#include "library/open/open_book_flow.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/overlays.h"
#include "service/util/detached.h"

#include <QLocale>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tindral::ui {
namespace {

constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

// A free function taking the container, so that cancel-all can still show its toast after the
// panel has gone.
void showToastIn(Container *container, const QString &text)
{
    if (container)
        showToastDetached(*container, text);
    else
        PagoraLog::info(u"showToast skipped: no overlays are registered"_s);
}

bool isRunning(BookDownloadState state)
{
    return state == BookDownloadState::waiting || state == BookDownloadState::downloading;
}

} // namespace

QString megabytesText(qint64 bytes)
{
    // Negative counts become 0. For 3,000 bytes the value is about 0.0029, which rounds to 0 and
    // prints as "0.0".
    const double rounded = std::round(double(std::max<qint64>(bytes, 0)) / kBytesPerMegabyte * 100.0) / 100.0;
    QString text = QString::number(rounded, 'f', QLocale::FloatingPointShortest);
    // The shortest form drops trailing zeros, so 2,097,152 bytes come out as "2" and become "2.0"
    // here. QString::number ignores the user's locale, so the point is the right character to look
    // for.
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

DownloadPanelSummary summarise(const std::vector<DownloadPanelModel::Row> &rows, BookDownloadState overall)
{
    using Row = DownloadPanelModel::Row;
    DownloadPanelSummary summary;
    summary.itemCount = int(rows.size());
    summary.doneCount = int(
        std::count_if(rows.begin(), rows.end(), [](const Row &row) { return row.state == BookDownloadState::done; }));

    // The percentage is that of the first downloading row in list order, not an average. It is
    // rounded down, so 0.379 shows as 37% and 100% needs a full 1.0. When no row is downloading
    // the text is 100%, even if some are waiting or paused.
    const auto downloading = std::find_if(rows.begin(), rows.end(),
                                          [](const Row &row) { return row.state == BookDownloadState::downloading; });
    if (downloading == rows.end())
        summary.percentText = u"100%"_s;
    else if (downloading->progress)
        summary.percentText = QString::number(int(std::floor(*downloading->progress * 100.0))) + u'%';
    else
        summary.busy = true;

    summary.stateLabel = label(overall);
    summary.alert = overall == BookDownloadState::error;

    qint64 bytes = 0;
    // Finished items count too, and an item of unknown size adds 0, so the total can grow as sizes
    // become known.
    for (const Row &row : rows)
        bytes += row.size;
    summary.totalText = u"전체 "_s + megabytesText(bytes) + u"MB"_s;

    // A single waiting or downloading item is cancelled from its own row, unless its length is
    // unknown: then the row would not show how far it is, and this stays the way out.
    summary.cancelAllShown = rows.size() > 1
        || (rows.size() == 1
            && (overall == BookDownloadState::done || overall == BookDownloadState::pause
                || overall == BookDownloadState::error || rows.front().isIndeterminate()));
    return summary;
}

DownloadPanelState::DownloadPanelState(QObject *parent)
    : QObject(parent)
{
}

// The container must outlive the panel, which keeps a plain pointer to it. The signals of attach
// fire before a caller can connect, but the model and the summary are ready on return.
DownloadPanelState::DownloadPanelState(Container &container, QObject *parent)
    : QObject(parent)
{
    attach(container);
}

DownloadPanelState::~DownloadPanelState() = default;

void DownloadPanelState::componentComplete()
{
    // A panel made with its container is attached already; a second attach would build another
    // model and connect the signals twice.
    if (m_container)
        return;
    // The engine cannot be found while the constructor runs, so an instance created by QML
    // attaches only here.
    Container *container = design::containerForEngine(qmlEngine(this));
    if (!container) {
        PagoraLog::error(u"DownloadPanelState: the engine has no container; the panel stays empty"_s);
        return;
    }
    attach(*container);
}

void DownloadPanelState::attach(Container &container)
{
    m_container = &container;
    auto &queue = container.read<library::BookDownloadStateNotifier>();
    m_expanded = &container.read<library::DownloadInfoBodyOpenState>();
    m_flow = library::OpenBookFlow::create(container, this);
    m_model = new DownloadPanelModel(queue, this);
    connect(m_model, &DownloadPanelModel::synced, this, &DownloadPanelState::refresh);
    connect(m_expanded, &library::DownloadInfoBodyOpenState::changed, this, &DownloadPanelState::expandedChanged);
    // The model filled its rows in its own constructor, before the connection above existed, so
    // the first summary has to be computed by hand.
    refresh();
    Q_EMIT attached();
    // Until now isExpanded answered false; bindings have to read the shared flag again.
    Q_EMIT expandedChanged();
}

void DownloadPanelState::refresh()
{
    if (!m_container || !m_model)
        return;
    DownloadPanelSummary next
        = summarise(m_model->rows(), m_container->read<library::BookDownloadStateNotifier>().downloadState());
    // Many progress steps do not alter the lines: going from 0.372 to 0.378 changes the row, but
    // both read 37%, so nothing is signalled.
    if (next == m_summary)
        return;
    m_summary = std::move(next);
    Q_EMIT summaryChanged();
}

bool DownloadPanelState::isExpanded() const { return m_expanded && m_expanded->value(); }

void DownloadPanelState::setExpanded(bool expanded)
{
    // Before attach there is no flag to write and the value is dropped. No signal is sent from
    // here: expandedChanged follows from the flag's own change, which also covers changes made
    // elsewhere.
    if (m_expanded)
        m_expanded->setValue(expanded);
}

void DownloadPanelState::toggleExpanded() { setExpanded(!isExpanded()); }

// Returns what was started, not how it ended: a resume is still running when this returns.
DownloadPanelState::TapAction DownloadPanelState::tap(const QString &key)
{
    if (!m_container || !m_model)
        return TapAction::none;
    const DownloadPanelModel::Row *row = m_model->rowOf(key);
    if (!row || !row->item)
        return TapAction::none;
    // The row follows every change of the queue at once, so its item is the queue's item now.
    const library::DownloadItem item = row->item;
    const BookDownloadState state = item->state.value_or(BookDownloadState::waiting);
    const std::optional<double> progress = shownProgress(item->loadPercentage);
    auto &queue = m_container->read<library::BookDownloadStateNotifier>();

    // A copy: the cancel rebuilds the rows, this one included, before it is done with the id.
    const QString itemId = row->itemId;
    const auto cancel = [&] {
        // An item without an id cannot be named to the queue, so the tap does nothing.
        if (itemId.isEmpty())
            return TapAction::none;
        queue.cancelDownload(itemId);
        return TapAction::cancel;
    };

    switch (state) {
    case BookDownloadState::waiting: return cancel();
    case BookDownloadState::downloading:
        // An unknown length never reaches 2 %: it counts as started, so it stays cancellable.
        if (!progress || *progress >= kCancellableFrom)
            return cancel();
        showToast(QString::fromUtf8(kInitialisingToast));
        return TapAction::toastInitialising;
    case BookDownloadState::pause: {
        // The tapped item is paused, so it does not count itself. A waiting item blocks the resume
        // just as a downloading one does.
        const bool othersRun
            = std::any_of(queue.state().begin(), queue.state().end(), [](const library::DownloadItem &queued) {
                  return isRunning(queued->state.value_or(BookDownloadState::waiting));
              });
        if (othersRun) {
            showToast(QString::fromUtf8(kBusyToast));
            return TapAction::toastBusy;
        }
        runDetached(resume(item), u"download panel resume"_s);
        return TapAction::resume;
    }
    case BookDownloadState::done: showToast(QString::fromUtf8(kDoneToast)); return TapAction::toastDone;
    // A failed item has no action of its own; when the overall state is error, summarise offers
    // cancel-all even for a single row.
    case BookDownloadState::error: return TapAction::none;
    }
    return TapAction::none;
}

// The item comes by value, so that the coroutine owns it after tap has returned.
QCoro::Task<void> DownloadPanelState::resume(library::DownloadItem item)
{
    // Held here so that a failure still finds its flow; the flow shows nothing once the panel
    // has gone.
    const std::shared_ptr<library::OpenBookFlow> flow = m_flow;
    QCoro::Task<void> resuming = flow->resumeDownload(std::move(item));
    co_await std::move(resuming);
}

void DownloadPanelState::cancelAll() { runDetached(onTalAllCancel(), u"onTalAllCancel"_s); }

QCoro::Task<void> DownloadPanelState::onTalAllCancel()
{
    if (!m_container)
        co_return;
    // Taken before the wait, since the member cannot be read once the panel has gone.
    Container &container = *m_container;
    auto *presenter = container.find<design::DialogPresenter>();
    // Without a presenter the question cannot be asked, so nothing is cancelled.
    if (!presenter) {
        PagoraLog::info(u"onTalAllCancel skipped: no dialog presenter is registered"_s);
        co_return;
    }
    design::TextModalSpec spec;
    spec.title = QString::fromUtf8(kCancelAllTitle);
    spec.subtitle = QString::fromUtf8(kCancelAllMessage);
    spec.type = design::ModalType::dangerTwoButton;
    spec.confirmButtonTitle = QString::fromUtf8(kCancelAllConfirm);
    spec.cancelButtonTitle = QString::fromUtf8(kCancelAllCancel);
    spec.barrierDismissible = true;
    QCoro::Task<design::ModalResult> asking = presenter->showTextModal(std::move(spec));
    const design::ModalResult result = co_await std::move(asking);
    // Closing the dialog by its barrier or its other button leaves the queue as it is.
    if (result != design::ModalResult::confirmed)
        co_return;

    auto &queue = container.read<library::BookDownloadStateNotifier>();
    // Counted after the answer, because downloads may finish while the dialog is up, and before
    // clearAll empties the list. Five items with two done give 3.
    const auto notDone
        = std::count_if(queue.state().begin(), queue.state().end(), [](const library::DownloadItem &item) {
              return item->state.value_or(BookDownloadState::waiting) != BookDownloadState::done;
          });
    // The panel may have gone while the dialog was up: only the container is used from here on.
    showToastIn(&container, QString::number(notDone) + QString::fromUtf8(kCancelAllToastSuffix));
    QCoro::Task<void> clearing = queue.clearAll();
    co_await std::move(clearing);
    // Folds the panel only once the clearing has finished.
    container.read<library::DownloadInfoBodyOpenState>().setValue(false);
}

void DownloadPanelState::showToast(const QString &text) { showToastIn(m_container, text); }

} // namespace tindral::ui
