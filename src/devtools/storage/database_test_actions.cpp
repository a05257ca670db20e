/*
 * Binds the section's button labels to coroutine handlers that work on the container's services.
 * press starts run and lets the lines go; run hands the label and the button table to runButton.
 * The delete, clear and read handlers share onDatabase, which runs their step synchronously and
 * logs what it throws. The viewer handler has its own try block because it must await a dialog.
 */
#include "devtools/storage/database_test_actions.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "devtools/common/debug_lines.h"
#include "devtools/dev_test_data.h"
#include "service/neighbours/overlays.h"
#include "service/util/detached.h"
#include "storage/state/database_state_notifier.h"

#include <QQmlEngine>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::devtools {
namespace {

// Both buttons() and run() read this table, so one new row brings a label and its handler
// together.
const TestButton<DatabaseTestActions> kButtons[] = {
    {"DB Viewer", &DatabaseTestActions::onTapDbViewer},
    {"Delete Book", &DatabaseTestActions::onTapDeleteBook},
    {"Clear All DB", &DatabaseTestActions::onTapClearAllDb},
    {"call Join", &DatabaseTestActions::onTapCallJoin},
};

// Runs one synchronous database step; a failure is logged at error level and ends the handler.
template<class F>
QStringList onDatabase(Container *container, const QString &handler, F step)
{
    DebugLines log;
    if (!container)
        return log.lines();
    try {
        // The container read sits inside the try too, so a database that cannot be supplied is
        // logged in the same way as a step that fails.
        step(container->read<storage::DatabaseStateNotifier>(), log);
    } catch (const std::exception &failure) {
        log.fatal(handler, QString::fromUtf8(failure.what()));
    } catch (...) {
        log.fatal(handler, u"unknown failure"_s);
    }
    return log.lines();
}

} // namespace

DatabaseTestActions::DatabaseTestActions(QObject *parent)
    : TestActions("DatabaseTestActions", parent)
{
}

DatabaseTestActions::DatabaseTestActions(Container &container, QObject *parent)
    : TestActions("DatabaseTestActions", container, parent)
{
}

QStringList DatabaseTestActions::buttons() { return buttonLabels(kButtons); }

void DatabaseTestActions::press(const QString &label) { runDroppingLines(run(label), label); }

// Not a coroutine itself: it passes on the task that runButton returns.
QCoro::Task<QStringList> DatabaseTestActions::run(QString label) { return runButton(*this, kButtons, label); }

QCoro::Task<QStringList> DatabaseTestActions::onTapDbViewer()
{
    DebugLines log;
    Container *container = m_container;
    // A missing container and a missing presenter both end in a null pointer here, and so in the
    // same debug line.
    design::DialogPresenter *presenter = container ? container->find<design::DialogPresenter>() : nullptr;
    if (!presenter) {
        log.add(u"no dialog presenter: the database browser is not shown"_s);
        co_return log.lines();
    }
    design::ModalSpec spec;
    spec.component = QUrl(QLatin1String(kBrowserSource));
    // A full page: only its own close button takes it away.
    spec.barrierDismissible = false;
    try {
        QCoro::Task<QVariant> shown = presenter->showModal(std::move(spec));
        // The handler stays suspended until the modal's task is done, and the value it yields is
        // dropped. Awaiting inside the try also catches a failure that comes after the dialog was
        // started.
        co_await std::move(shown);
    } catch (const std::exception &failure) {
        log.fatal(u"onTapDbViewer"_s, QString::fromUtf8(failure.what()));
    } catch (...) {
        log.fatal(u"onTapDbViewer"_s, u"unknown failure"_s);
    }
    co_return log.lines();
}

QCoro::Task<QStringList> DatabaseTestActions::onTapDeleteBook()
{
    // The step ignores the log it is given, so a successful deletion returns no lines; only a
    // failure adds one.
    co_return onDatabase(m_container, u"onTapDeleteBook"_s, [](storage::DatabaseStateNotifier &database, DebugLines &) {
        database.deleteBook(QLatin1String(kDevTestBookId));
    });
}

QCoro::Task<QStringList> DatabaseTestActions::onTapClearAllDb()
{
    // The step captures this pointer by value and does not need the object itself. Dereferencing
    // it there is valid because onDatabase returns before calling the step when the container is
    // null.
    Container *container = m_container;
    // The toast follows the deletion: a failed one must not be reported as done.
    co_return onDatabase(container, u"onTapClearAllDb"_s,
                         [container](storage::DatabaseStateNotifier &database, DebugLines &) {
                             database.deleteAllRows();
                             showToastDetached(*container, QLatin1String(kClearedToast));
                         });
}

QCoro::Task<QStringList> DatabaseTestActions::onTapCallJoin()
{
    co_return onDatabase(m_container, u"onTapCallJoin"_s, [](storage::DatabaseStateNotifier &database, DebugLines &) {
        // Both results are dropped: the button only exercises the two reads, and a line appears
        // only when one of them throws.
        [[maybe_unused]] const QList<BookModel> books = database.getBooks();
        [[maybe_unused]] const std::optional<BookModel> book = database.getBook(QLatin1String(kDevTestBookId));
    });
}

} // namespace tindral::devtools
