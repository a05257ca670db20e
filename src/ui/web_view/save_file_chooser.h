#pragma once

// The save-file dialog of a data image: asks where to write and answers the chosen path, or none
// when the member cancels.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QQmlEngine;

namespace tindral::ui::webview {

class SaveFileChooser
{
public:
    virtual ~SaveFileChooser() = default;
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString proposedName) = 0;
};

namespace detail {
// Turns a signal declared in QML into one QCoro can await.
class SignalLatch final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    void fire() { Q_EMIT fired(); }
Q_SIGNALS:
    void fired();
};
} // namespace detail

// The platform dialog, a QtQuick.Dialogs FileDialog made in the engine of the main window.
class QmlSaveFileChooser final : public SaveFileChooser
{
public:
    explicit QmlSaveFileChooser(QQmlEngine *engine);
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString proposedName) override;

private:
    QPointer<QQmlEngine> m_engine;
};

} // namespace tindral::ui::webview
