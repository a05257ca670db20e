#pragma once

// What the script channel reads of the viewer: whether a window is open, the id of the item in
// it, the window's text form, and the jump of the open book to a location.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace tindral::ui::webview {

class OpenViewerAccess
{
public:
    virtual ~OpenViewerAccess() = default;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // `viewerBookIdProvider`: the open item's book id or episode uuid; "" before any.
    [[nodiscard]] virtual QString openId() const = 0;
    // The open window's text form; "null" when none is open.
    [[nodiscard]] virtual QString windowText() const = 0;
    // The open book jumps to `location` (handed to the reader as a JSON string).
    virtual QCoro::Task<void> display(QString location) = 0;
};

// Over the viewer subsystem's window holder, found in the container at each call.
[[nodiscard]] std::unique_ptr<OpenViewerAccess> viewerAccess(Container &container);

} // namespace tindral::ui::webview
