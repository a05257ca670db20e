#pragma once

// The client's own links as the desktop hands them over: the one the process was started with
// and those a later start of the client forwards to the running one.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tindral::platform {

// The schemes the desktop starts the client for; every environment acts on all three.
inline constexpr const char *kLinkSchemes[] = {"tindralpcviewer", "devtindralpcviewer", "stgtindralpcviewer"};

[[nodiscard]] bool isClientScheme(const QString &scheme);
// Whether `text` is an address in one of the client's schemes.
[[nodiscard]] bool isClientLink(const QString &text);

class LinkSource final : public QObject
{
    Q_OBJECT
public:
    explicit LinkSource(QObject *parent = nullptr);

    // The first entry argument in one of the client's schemes (the launch link), if any.
    [[nodiscard]] static std::optional<QString> linkArgument(const QStringList &arguments);

    void setLaunchLink(std::optional<QString> link) { m_launchLink = std::move(link); }
    [[nodiscard]] std::optional<QString> launchLink() const { return m_launchLink; }

    // A link that came while the client runs; listeners hear it through linkReceived.
    void deliver(const QString &link);

Q_SIGNALS:
    void linkReceived(const QString &link);

private:
    std::optional<QString> m_launchLink;
};

} // namespace tindral::platform
