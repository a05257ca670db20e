/*
 * Shows a QML save dialog preset to a file name in the download folder and answers the path picked
 * there. The coroutine owns the dialog and sleeps until the dialog's finished signal, relayed by a
 * latch, wakes it. A missing engine, a dialog that cannot be made and an empty path all give none.
 */
#include "ui/web_view/save_file_chooser.h"

#include "service/log/pagora_log.h"

#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace tindral::ui::webview {
namespace {

constexpr auto kDialogView = "qrc:/qt/qml/Tindral/Ui/SaveImageDialog.qml";

} // namespace

QmlSaveFileChooser::QmlSaveFileChooser(QQmlEngine *engine)
    : m_engine(engine)
{
}

QCoro::Task<std::optional<QString>> QmlSaveFileChooser::chooseSaveFile(QString title, QString proposedName)
{
    if (!m_engine)
        co_return std::nullopt;
    QQmlComponent component(m_engine, QUrl(QLatin1String(kDialogView)));
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties({
        {QStringLiteral("title"), title},
        {QStringLiteral("proposedFile"),
         QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/')
                             + proposedName)},
    }));
    if (!dialog) {
        PagoraLog::info(QStringLiteral("save dialog unavailable: ") + component.errorString());
        co_return std::nullopt;
    }
    QPointer<QObject> guard(dialog.get());
    detail::SignalLatch latch;
    // finished() is declared in QML, so there is no member pointer to connect by; the string form
    // looks the signal up at run time.
    QObject::connect(dialog.get(), SIGNAL(finished()), &latch, SLOT(fire()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    co_await qCoro(&latch, &detail::SignalLatch::fired);
    if (!guard)
        co_return std::nullopt;
    const QString path = dialog->property("chosenPath").toString();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace tindral::ui::webview
