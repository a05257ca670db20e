#pragma once

// The one overlay over the main window, for the flows below the design system. Implemented by
// the design system's overlay slot. A show call while another overlay is up does nothing; one
// made while no view draws the overlay throws.

#include <QCoro/QCoroTask>
#include <QString>

namespace tindral {

class Container;

class Overlays
{
public:
    virtual ~Overlays() = default;
    // Shows the text as a toast, waits 2 s, then removes it; callers need not wait.
    virtual QCoro::Task<void> showToast(QString message) = 0;
    virtual QCoro::Task<void> showLoadingOverlay() = 0;
    virtual QCoro::Task<void> showTextOverlay(QString message) = 0;
    virtual QCoro::Task<void> showDownloadingOverlay() = 0;
    // Removes whatever is up (bar the session-expiry dialog).
    virtual void hideLoadingOverlay() = 0;
};

// Shows a toast without waiting for it, through the registered overlays; logs instead while
// none are registered.
void showToastDetached(Container &container, const QString &message);

} // namespace tindral
