#pragma once

// The dialogs of the main window: a stack over the whole window, the newest on top. C++ callers
// await the member's answer; the QML ModalLayer draws the stack and reports each answer back.

#include "design/modal/dialog_presenter.h"
#include "service/container/container.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace tindral::design {

class PendingDialog;

class ModalHost final
    : public QObject
    , public DialogPresenter
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Each entry: id, kind ("text" or "custom"), barrierDismissible, barrierColor, tag, and for text
    // dialogs title, subtitle, type, confirmButtonTitle, cancelButtonTitle, subtitleAlign; for
    // custom ones component and properties.
    Q_PROPERTY(QVariantList dialogs READ dialogs NOTIFY dialogsChanged)

public:
    // Not default-constructible, so that QML takes the container's instance through create().
    explicit ModalHost(QObject *parent);
    ~ModalHost() override;

    static ModalHost *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    QCoro::Task<ModalResult> showTextModal(TextModalSpec spec) override;
    QCoro::Task<QVariant> showModal(ModalSpec spec) override;
    void close(const QString &tag) override;

    [[nodiscard]] QVariantList dialogs() const;

    // From the view: the answer of dialog id (a ModalResult index for text dialogs).
    Q_INVOKABLE void finish(int id, const QVariant &result);
    Q_INVOKABLE void confirm(int id) { finish(id, int(ModalResult::confirmed)); }
    Q_INVOKABLE void cancel(int id) { finish(id, int(ModalResult::cancelled)); }
    // A click on the barrier: closes only a dismissible dialog.
    Q_INVOKABLE void barrierClicked(int id);

Q_SIGNALS:
    void dialogsChanged();

private:
    struct Open
    {
        QVariantMap entry;
        std::unique_ptr<PendingDialog> pending;
    };
    QCoro::Task<QVariant> present(QVariantMap entry);

    std::map<int, Open> m_open; // by id, which grows: the newest is last
    int m_nextId = 1;
};

} // namespace tindral::design

template<>
struct tindral::Provider<tindral::design::ModalHost>
{
    static std::unique_ptr<design::ModalHost> create(Container &)
    {
        return std::make_unique<design::ModalHost>(nullptr);
    }
};
