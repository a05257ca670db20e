#pragma once

// What every developer-view actions object shares. QML creates one without a container and it
// takes the engine's when the component completes; C++ hands it one. Its buttons are a table of
// labels and handlers; each handler reports to the debug log and hands its lines back.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstddef>

namespace tindral::devtools {

class TestActions
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS

public:
    void classBegin() override { }
    void componentComplete() override;

protected:
    // `name` names the object in the error logged when the engine has no container.
    TestActions(const char *name, QObject *parent);
    TestActions(const char *name, Container &container, QObject *parent);

    Container *m_container = nullptr;

private:
    const char *m_name;
};

// One button of a section: its label and the handler it starts.
template<class Actions>
struct TestButton
{
    const char *label;
    QCoro::Task<QStringList> (Actions::*handler)();
};

template<class Actions, std::size_t N>
[[nodiscard]] QStringList buttonLabels(const TestButton<Actions> (&buttons)[N])
{
    QStringList labels;
    for (const TestButton<Actions> &button : buttons)
        labels.append(QString::fromUtf8(button.label));
    return labels;
}

[[nodiscard]] QCoro::Task<QStringList> noLines();

// The handler labelled `label`, started on `actions`; no lines for a label of no button.
template<class Actions, std::size_t N>
[[nodiscard]] QCoro::Task<QStringList> runButton(Actions &actions, const TestButton<Actions> (&buttons)[N],
                                                 const QString &label)
{
    for (const TestButton<Actions> &button : buttons) {
        if (label == QString::fromUtf8(button.label))
            return (actions.*button.handler)();
    }
    return noLines();
}

// Runs a handler started from a tap: its lines have gone to the log, and a failure it lets
// through is logged under `what`.
void runDroppingLines(QCoro::Task<QStringList> handler, const QString &what);

} // namespace tindral::devtools
