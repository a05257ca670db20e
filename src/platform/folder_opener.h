#pragma once

// Shows a folder in the desktop's file browser.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tindral::platform {

class FolderOpener
{
public:
    virtual ~FolderOpener() = default;
    // Completes when the opener has ended: none on success, else what went wrong. Never throws.
    virtual QCoro::Task<std::optional<QString>> openFolder(QString path) = 0;
};

// Runs the desktop's opener (xdg-open) with the path as its only argument, no shell between:
// a path is never read as a command or an option. Only absolute paths are handed over.
class DesktopFolderOpener final : public FolderOpener
{
public:
    static constexpr auto kProgram = "xdg-open";
    // xdg-open returns once it has handed the folder over; a hung one must not hold its caller.
    static constexpr std::chrono::milliseconds kTimeout{10000};

    explicit DesktopFolderOpener(QString program = QString::fromLatin1(kProgram),
                                 std::chrono::milliseconds timeout = kTimeout);

    QCoro::Task<std::optional<QString>> openFolder(QString path) override;

    // The arguments the opener gets for `path`.
    [[nodiscard]] static QStringList arguments(const QString &path);

private:
    QString m_program;
    std::chrono::milliseconds m_timeout;
};

} // namespace tindral::platform
