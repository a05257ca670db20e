#pragma once

// The handlers of the developer screen's viewer section: the library, download, PDF, reading-data,
// log and series calls, the installed-font list, the reading position of the open viewer window, the member's open
// flow for a test episode, the subscription and terms dialogs, and a bare viewer window on the webtoon reader. Each
// reports to the debug log and hands its lines back; none lets a failure escape, since a throw out of a tap would end
// the process.
//
// QML creates it as `ViewerTestActions {}` and it takes the engine's container; C++ makes it with
// the container.

#include "devtools/common/test_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tindral::library {
class OpenBookFlow;
}

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class ViewerTestActions : public TestActions
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList buttons READ buttons CONSTANT)

public:
    static constexpr auto kStateScript = "window.__STATE__.locations";
    static constexpr auto kAgreeScreenSource = "qrc:/qt/qml/Tindral/Shell/AgreeScreen.qml";

    explicit ViewerTestActions(QObject *parent = nullptr);
    explicit ViewerTestActions(Container &container, QObject *parent = nullptr);
    ~ViewerTestActions() override;

    [[nodiscard]] static QStringList buttons();

    Q_INVOKABLE void press(const QString &label);
    QCoro::Task<QStringList> run(QString label);

    QCoro::Task<QStringList> onTapViewerDownloadApiCall();
    QCoro::Task<QStringList> onTapViewerPdfSavingNoteApiCall();
    QCoro::Task<QStringList> onTapViewerPdfLastPageApiCall();
    QCoro::Task<QStringList> onTapViewerPdfBookmarkAiCall();
    QCoro::Task<QStringList> onTapViewerReadingBookLogAiCall();
    QCoro::Task<QStringList> onTapGetViewer();
    QCoro::Task<QStringList> onTapPostViewer();
    QCoro::Task<QStringList> onTapViewerHistory();
    QCoro::Task<QStringList> onTapViewerLog();
    QCoro::Task<QStringList> onTapViewerNextApiCall();
    QCoro::Task<QStringList> printFont();
    QCoro::Task<QStringList> onTapViewerTransaction();
    QCoro::Task<QStringList> onTapViewerState();
    QCoro::Task<QStringList> openEpisodeData();
    QCoro::Task<QStringList> openPayModal();
    QCoro::Task<QStringList> openAgreeDialog();
    QCoro::Task<QStringList> openTestViewerWindow();

private:
    std::shared_ptr<library::OpenBookFlow> flow();

    std::shared_ptr<library::OpenBookFlow> m_flow;
};

} // namespace tindral::devtools
