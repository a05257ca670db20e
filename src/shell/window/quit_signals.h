#pragma once

#include <QObject>

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

class QSocketNotifier;

namespace tindral::shell {

// SIGTERM and SIGINT as close requests. Nothing but write() is safe in a signal handler, so the
// handler only writes the signal number to a pipe; the UI thread reads it and calls `onSignal`,
// which runs the normal close path (with its cap) as the window's close button does. One instance
// at a time; the former handling of both signals comes back when it goes.
class QuitSignals final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSignals[] = {SIGTERM, SIGINT};

    explicit QuitSignals(std::function<void()> onSignal, QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or the handlers could not be set up (logged); signals then keep their
    // former handling.
    [[nodiscard]] bool isInstalled() const { return m_installed; }

private:
    void readPending();

    std::function<void()> m_onSignal;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[std::size(kSignals)] = {};
    bool m_installed = false;
};

} // namespace tindral::shell
