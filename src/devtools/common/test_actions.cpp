/*
 * Gives developer-view actions objects their container and starts their button handlers detached.
 * A container passed to the constructor wins; otherwise the engine's is looked up at completion,
 * since a constructor runs before QML has attached an engine.
 */
#include "devtools/common/test_actions.h"

#include "design/design_system.h"
#include "service/log/pagora_log.h"
#include "service/util/detached.h"

#include <QQmlEngine>

namespace tindral::devtools {
namespace {

// Taking the task by value keeps the handler alive in this coroutine's frame until it finishes.
QCoro::Task<void> dropLines(QCoro::Task<QStringList> handler) { co_await std::move(handler); }

} // namespace

TestActions::TestActions(const char *name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

TestActions::TestActions(const char *name, Container &container, QObject *parent)
    : QObject(parent)
    , m_container(&container)
    , m_name(name)
{
}

void TestActions::componentComplete()
{
    if (m_container)
        return;
    m_container = design::containerForEngine(qmlEngine(this));
    if (!m_container) {
        PagoraLog::error(QString::fromLatin1(m_name)
                         + QStringLiteral(": the engine has no container; the buttons do nothing"));
    }
}

QCoro::Task<QStringList> noLines() { co_return QStringList(); }

void runDroppingLines(QCoro::Task<QStringList> handler, const QString &what)
{
    runDetached(dropLines(std::move(handler)), what);
}

} // namespace tindral::devtools
