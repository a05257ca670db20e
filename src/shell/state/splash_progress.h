#pragma once

// What the splash screen shows of the running initialisation: the current step and the
// percentage of the running download or extraction. Written by the splash sequence, the update
// check and the reader and voice installers; nothing resets them during a run.

#include "service/container/container.h"
#include "shell/state/app_update_status.h"

#include <QObject>

#include <memory>

namespace tindral::shell {

// `appUpdateStatusProvider`
class AppUpdateStatusState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool isDownloadStep READ isDownloadStep NOTIFY changed)
public:
    using QObject::QObject;

    [[nodiscard]] AppUpdateStatus value() const { return m_value; }
    void setValue(AppUpdateStatus value);

    // The display text with "[n/10]"; the download step's own text, or empty.
    [[nodiscard]] QString stepText() const { return shell::stepText(m_value); }
    [[nodiscard]] QString message() const { return shell::message(m_value).value_or(QString()); }
    [[nodiscard]] bool isDownloadStep() const { return shell::isDownloadStep(m_value); }

Q_SIGNALS:
    void changed();

private:
    AppUpdateStatus m_value = AppUpdateStatus::idle;
};

// `fileDownloadPercent`: whole percent, kept within 0–100.
class FileDownloadPercentState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    static constexpr int kMinPercent = 0;
    static constexpr int kMaxPercent = 100;

    using QObject::QObject;
    [[nodiscard]] int value() const { return m_value; }
    void setValue(int percent);

Q_SIGNALS:
    void changed(int value);

private:
    int m_value = 0;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::AppUpdateStatusState> : DefaultProvider<shell::AppUpdateStatusState>
{
};
template<>
struct Provider<shell::FileDownloadPercentState> : DefaultProvider<shell::FileDownloadPercentState>
{
};
} // namespace tindral
