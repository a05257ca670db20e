#include "design/modal/modal_host.h"

#include "design/design_system.h"
#include "design/modal/modal_layout.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace tindral::design {

class PendingDialog final : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void done(const QVariant &result);
};

namespace {

// The waiting caller resumes through a queued call on the signal's object: keep it until that
// call has run. Not deleteLater(): a flush of deferred deletes alone (as test runners do between
// cases) would drop the resumption and leave the caller suspended for good.
void releaseAfterResume(std::unique_ptr<PendingDialog> pending)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return; // no event loop to resume anyone: the object goes now
    PendingDialog *object = pending.release();
    QMetaObject::invokeMethod(
        app, [object] { delete object; }, Qt::QueuedConnection);
}

} // namespace

ModalHost::ModalHost(QObject *parent)
    : QObject(parent)
{
}

ModalHost::~ModalHost()
{
    // Callers still waiting learn that their dialog went away with the window.
    auto open = std::move(m_open);
    for (auto &[id, dialog] : open) {
        Q_EMIT dialog.pending->done(QVariant());
        releaseAfterResume(std::move(dialog.pending));
    }
}

ModalHost *ModalHost::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    Container *container = containerForEngine(qmlEngine);
    Q_ASSERT_X(container, "ModalHost", "installDesignSystem was not called for this engine");
    if (!container)
        return nullptr;
    ModalHost *host = &container->read<ModalHost>();
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

QCoro::Task<ModalResult> ModalHost::showTextModal(TextModalSpec spec)
{
    QVariantMap entry{
        {QStringLiteral("kind"), QStringLiteral("text")},
        {QStringLiteral("title"), spec.title},
        {QStringLiteral("subtitle"), spec.subtitle},
        {QStringLiteral("type"), int(spec.type)},
        {QStringLiteral("confirmButtonTitle"),
         spec.confirmButtonTitle.value_or(QString::fromUtf8(kDefaultConfirmTitle))},
        {QStringLiteral("cancelButtonTitle"), spec.cancelButtonTitle.value_or(QString::fromUtf8(kDefaultCancelTitle))},
        {QStringLiteral("subtitleAlign"), int(spec.subtitleAlign & Qt::AlignHorizontal_Mask)},
        {QStringLiteral("barrierDismissible"), spec.barrierDismissible},
        {QStringLiteral("barrierColor"), spec.barrierColor},
        {QStringLiteral("tag"), spec.tag},
    };
    const QVariant result = co_await present(std::move(entry));
    bool ok = false;
    const int index = result.toInt(&ok);
    if (!result.isValid() || !ok || index < int(ModalResult::confirmed) || index > int(ModalResult::dismissed))
        co_return ModalResult::dismissed;
    co_return static_cast<ModalResult>(index);
}

QCoro::Task<QVariant> ModalHost::showModal(ModalSpec spec)
{
    QVariantMap entry{
        {QStringLiteral("kind"), QStringLiteral("custom")},
        {QStringLiteral("component"), spec.component},
        {QStringLiteral("properties"), spec.properties},
        {QStringLiteral("barrierDismissible"), spec.barrierDismissible},
        {QStringLiteral("barrierColor"), spec.barrierColor},
        {QStringLiteral("tag"), spec.tag},
    };
    co_return co_await present(std::move(entry));
}

QCoro::Task<QVariant> ModalHost::present(QVariantMap entry)
{
    const int id = m_nextId++;
    entry.insert(QStringLiteral("id"), id);
    auto pending = std::make_unique<PendingDialog>();
    // The signal object outlives the wait: finish() hands it to this frame before emitting.
    QPointer<PendingDialog> waitOn = pending.get();
    m_open.emplace(id, Open{std::move(entry), std::move(pending)});
    Q_EMIT dialogsChanged();
    const QVariant result = co_await qCoro(waitOn.data(), &PendingDialog::done);
    co_return result;
}

QVariantList ModalHost::dialogs() const
{
    QVariantList list;
    for (const auto &[id, dialog] : m_open)
        list << dialog.entry;
    return list;
}

void ModalHost::finish(int id, const QVariant &result)
{
    auto it = m_open.find(id);
    if (it == m_open.end())
        return;
    std::unique_ptr<PendingDialog> pending = std::move(it->second.pending);
    m_open.erase(it);
    // Queued: the view removes the dialog after the click handler that answered it has returned.
    QMetaObject::invokeMethod(this, &ModalHost::dialogsChanged, Qt::QueuedConnection);
    Q_EMIT pending->done(result);
    releaseAfterResume(std::move(pending));
}

void ModalHost::close(const QString &tag)
{
    if (tag.isEmpty())
        return;
    QList<int> tagged;
    for (const auto &[id, dialog] : m_open) {
        if (dialog.entry.value(QStringLiteral("tag")).toString() == tag)
            tagged.append(id);
    }
    for (const int id : tagged)
        finish(id, QVariant());
}

void ModalHost::barrierClicked(int id)
{
    const auto it = m_open.find(id);
    if (it == m_open.end() || !it->second.entry.value(QStringLiteral("barrierDismissible")).toBool())
        return;
    finish(id, QVariant());
}

} // namespace tindral::design

#include "modal_host.moc"
