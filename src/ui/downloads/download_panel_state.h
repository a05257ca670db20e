#pragma once

// The download panel's state: the summary and total lines over the queue's rows, the expanded
// flag, the row taps and cancel-all. One open-book flow, owned here, hosts every resume: the
// queue holds its host weakly, and a list delegate is gone as soon as it scrolls away, while the
// panel lives as long as the rail screen.
//
// QML creates it as `DownloadPanelState {}` and it takes the engine's container; C++ makes it
// with the container.

#include "service/container/container.h"
#include "service/models/book/book_download_state.h"
#include "ui/downloads/download_panel_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tindral::library {
class DownloadInfoBodyOpenState;
class OpenBookFlow;
} // namespace tindral::library

namespace tindral::ui {

// The summary and total lines, as the panel draws them.
struct DownloadPanelSummary
{
    QString percentText; // "37%"; empty while busy
    bool busy = false; // the first download has no known length: a busy mark instead
    int doneCount = 0;
    int itemCount = 0;
    QString stateLabel; // the label of the queue's overall state
    bool alert = false; // the overall state is error
    QString totalText; // "전체 1.5MB"
    bool cancelAllShown = false;

    bool operator==(const DownloadPanelSummary &) const = default;
};

// "1.18" for 1,234,567 bytes: MB rounded to two decimals, shortest form, one decimal at least.
[[nodiscard]] QString megabytesText(qint64 bytes);
[[nodiscard]] DownloadPanelSummary summarise(const std::vector<DownloadPanelModel::Row> &rows,
                                             BookDownloadState overall);

// Not final: QML derives from the types it creates.
class DownloadPanelState
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tindral::ui::DownloadPanelModel *model READ model NOTIFY attached)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY summaryChanged)
    Q_PROPERTY(bool expanded READ isExpanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY summaryChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY summaryChanged)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY summaryChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY summaryChanged)
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY summaryChanged)
    Q_PROPERTY(bool alert READ alert NOTIFY summaryChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY summaryChanged)
    Q_PROPERTY(bool cancelAllShown READ cancelAllShown NOTIFY summaryChanged)

public:
    // What a tap on a row's action icon did.
    enum class TapAction { none, cancel, resume, toastInitialising, toastBusy, toastDone };
    Q_ENUM(TapAction)

    // Below this fraction a download is still being set up and cannot be cancelled.
    static constexpr double kCancellableFrom = 0.02;
    static constexpr auto kInitialisingToast = "다운로드 초기화 중이므로 취소 할 수 없습니다.";
    static constexpr auto kBusyToast = "다운로드 중인 파일이 있습니다.\n완료 후 다시 시도해주세요.";
    static constexpr auto kDoneToast = "다운로드가 완료된 책입니다.";
    static constexpr auto kCancelAllTitle = "다운로드 전체 취소";
    static constexpr auto kCancelAllMessage
        = "전체 다운로드를 취소하시겠습니까?\n이미 다운로드한 도서는 취소되지 않습니다.";
    static constexpr auto kCancelAllConfirm = "다운로드 취소";
    static constexpr auto kCancelAllCancel = "닫기";
    static constexpr auto kCancelAllToastSuffix = "권의 도서를 다운로드를 취소했습니다.";

    // For QML: attaches to the engine's container once the component is complete.
    explicit DownloadPanelState(QObject *parent = nullptr);
    explicit DownloadPanelState(Container &container, QObject *parent = nullptr);
    ~DownloadPanelState() override;

    [[nodiscard]] DownloadPanelModel *model() const { return m_model; }
    [[nodiscard]] const DownloadPanelSummary &summary() const { return m_summary; }
    [[nodiscard]] bool isEmpty() const { return m_summary.itemCount == 0; }
    [[nodiscard]] bool isExpanded() const;
    void setExpanded(bool expanded);
    [[nodiscard]] QString percentText() const { return m_summary.percentText; }
    [[nodiscard]] bool isBusy() const { return m_summary.busy; }
    [[nodiscard]] int doneCount() const { return m_summary.doneCount; }
    [[nodiscard]] int itemCount() const { return m_summary.itemCount; }
    [[nodiscard]] QString stateLabel() const { return m_summary.stateLabel; }
    [[nodiscard]] bool alert() const { return m_summary.alert; }
    [[nodiscard]] QString totalText() const { return m_summary.totalText; }
    [[nodiscard]] bool cancelAllShown() const { return m_summary.cancelAllShown; }

    // The summary line's tap.
    Q_INVOKABLE void toggleExpanded();
    // A tap on the action icon of the row with that key, by the item's state now.
    Q_INVOKABLE tindral::ui::DownloadPanelState::TapAction tap(const QString &key);
    // The "전체취소" button: starts onTalAllCancel.
    Q_INVOKABLE void cancelAll();
    // Asks, then cancels every download and empties the queue; returns when done.
    QCoro::Task<void> onTalAllCancel();

    // The flow that hosts the resumes.
    [[nodiscard]] std::shared_ptr<library::OpenBookFlow> flow() const { return m_flow; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void attached();
    void summaryChanged();
    void expandedChanged();

private:
    void attach(Container &container);
    void refresh();
    void showToast(const QString &text);
    // Download-only, hosted by the panel's flow; a failure becomes the flow's notice.
    QCoro::Task<void> resume(library::DownloadItem item);

    Container *m_container = nullptr;
    QPointer<DownloadPanelModel> m_model;
    library::DownloadInfoBodyOpenState *m_expanded = nullptr;
    std::shared_ptr<library::OpenBookFlow> m_flow;
    DownloadPanelSummary m_summary;
};

} // namespace tindral::ui
