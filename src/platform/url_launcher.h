#pragma once

// Hands an address to the machine's browser. Only http and https leave the client: an address
// from a page or the service could otherwise start a local file or another program's scheme.

#include <QUrl>

namespace tindral::platform {

[[nodiscard]] bool isBrowsableUrl(const QUrl &url);

class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // False when the address is refused or the machine has nothing to open it with.
    virtual bool open(const QUrl &url) = 0;
};

// Over the desktop's opener (xdg-open on Linux).
class DesktopUrlLauncher final : public UrlLauncher
{
public:
    bool open(const QUrl &url) override;
};

} // namespace tindral::platform
