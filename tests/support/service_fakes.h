#pragma once

// Recording stand-ins for what the service subsystem needs of its neighbours and of the
// platform: preferences, logout, the expiry overlay, the member and library refreshes, the
// connectivity monitor, the retry timer and the HTTP retry delay.

#include "platform/connectivity_monitor.h"
#include "service/http/http_client.h"
#include "service/http/retry_timer.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/session_preferences.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tindral::test {

class MemorySessionPreferences final : public SessionPreferences
{
public:
    [[nodiscard]] std::optional<QString> getSessionId() const override { return sessionId; }
    [[nodiscard]] std::optional<QString> getMemberSeq() const override { return memberSeq; }
    [[nodiscard]] std::optional<QString> getLibrarySeq() const override { return librarySeq; }
    [[nodiscard]] std::optional<QString> getUserActId() const override { return userActId; }
    // An absent flag reads as allowed.
    [[nodiscard]] bool getAdultValid() const override { return adultValid.value_or(true); }
    [[nodiscard]] bool isDevNetwork() const override { return devNetwork; }
    [[nodiscard]] QString getEnv() const override { return env.value_or(QStringLiteral("production")); }
    void setEnv(const QString &value) override { env = value; }

    std::optional<QString> sessionId;
    std::optional<QString> memberSeq;
    std::optional<QString> librarySeq;
    std::optional<QString> userActId;
    std::optional<bool> adultValid;
    bool devNetwork = false;
    std::optional<QString> env;
};

class RecordingLogout final : public SessionLogout
{
public:
    QCoro::Task<void> logout(bool isExpiry) override;
    QList<bool> calls; // isExpiry of each call
};

// Shows one overlay at a time and ignores a request while one is shown, as the real one does.
class RecordingOverlay final : public DialogOverlay
{
public:
    QCoro::Task<void> showDialogOverlay(std::function<void()> onConfirm) override;
    // Presses "확인": hides the overlay and runs its action.
    void confirm();
    [[nodiscard]] bool isShowing() const { return static_cast<bool>(m_onConfirm); }

    int shown = 0;
    int ignored = 0;

private:
    std::function<void()> m_onConfirm;
};

// Records the refreshes started on reconnection, in order, into one list.
class RecordingRefresh final
    : public LibraryStateRefresh
    , public MemberInfoRefresh
{
public:
    QCoro::Task<void> libraryLastBookReadRead() override;
    QCoro::Task<void> getLibraryInfo() override;
    QCoro::Task<void> getMemberInfo() override;
    void reset() override { calls.append(QStringLiteral("reset")); }
    [[nodiscard]] bool lastReadIsEpisode() const override { return lastReadEpisode; }
    QStringList calls;
    bool lastReadEpisode = false;
};

class FakeConnectivityMonitor final : public platform::ConnectivityMonitor
{
public:
    [[nodiscard]] QCoro::Task<platform::ConnectivityResult> checkConnectivity() override;
    [[nodiscard]] std::unique_ptr<platform::ConnectivitySubscription> subscribe(DataHandler onData,
                                                                                ErrorHandler onError) override;

    // Sets the current result and delivers it to the live subscription.
    void change(const platform::ConnectivityResult &result);
    // Fails the live subscription's stream.
    void failStream(const QString &error);
    [[nodiscard]] bool hasSubscriber() const { return m_live != nullptr; }

    platform::ConnectivityResult current{platform::ConnectionKind::wifi};
    int subscribeFailuresLeft = 0; // the next subscribe calls that throw
    int subscribeCalls = 0;

    struct Live;

private:
    Live *m_live = nullptr;
};

// Fires only when told; records every delay it was started with.
class ManualRetryTimer final : public RetryTimer
{
public:
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void cancel() override { m_fire = nullptr; }
    [[nodiscard]] bool isActive() const override { return static_cast<bool>(m_fire); }
    void fire();

    QList<std::chrono::milliseconds> delays;

private:
    std::function<void()> m_fire;
};

// A retry delay that returns at once and records each wait; `during` runs inside the wait.
struct RecordedDelays
{
    QList<std::chrono::milliseconds> waits;
    std::function<void()> during;
};
[[nodiscard]] RetryDelay recordingDelay(std::shared_ptr<RecordedDelays> record);

} // namespace tindral::test
