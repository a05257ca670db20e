#pragma once

// The handlers of the developer screen's local-server section: start and kill the local content
// server, the open-link decoding test, and a GET to an endpoint that answers 503, through the
// shared HTTP client, to exercise the client's own reaction to it. Each reports to the debug log
// and hands its lines back; none lets a failure escape.
//
// QML creates it as `LocalServerTestActions {}` and it takes the engine's container; C++ makes it
// with the container.

#include "devtools/common/test_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class LocalServerTestActions : public TestActions
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList buttons READ buttons CONSTANT)

public:
    static constexpr std::chrono::seconds kKillReportDelay{1};

    explicit LocalServerTestActions(QObject *parent = nullptr);
    explicit LocalServerTestActions(Container &container, QObject *parent = nullptr);

    [[nodiscard]] static QStringList buttons();
    // The build's status-test address, or the one the hosts file names under "statusTestUrl".
    [[nodiscard]] static QUrl statusTestUrl();

    Q_INVOKABLE void press(const QString &label);
    QCoro::Task<QStringList> run(QString label);

    QCoro::Task<QStringList> onTapRunLocalServer();
    // Its line comes one second after the kill; the returned task waits for it.
    QCoro::Task<QStringList> onTapKillLocalServer();
    QCoro::Task<QStringList> test();
    // Starts the GET and returns at once; nothing waits for the reply.
    QCoro::Task<QStringList> server503();
};

} // namespace tindral::devtools
