/*
 * Answers questions about the viewer by looking up its notifier in the container on each call and
 * asking that for the window or the id. Nothing is cached, so a viewer that opens or closes
 * between calls is seen correctly, and a missing notifier reads as no open viewer.
 */
#include "ui/web_view/open_viewer_access.h"

#include "viewer/window/viewer_web_view_state_notifier.h"
#include "viewer/window/viewer_window.h"

#include <QJsonArray>

namespace tindral::ui::webview {
namespace {

constexpr auto kDisplayFunction = "window.book.display";

class ViewerNotifierAccess final : public OpenViewerAccess
{
public:
    explicit ViewerNotifierAccess(Container &container)
        : m_container(container)
    {
    }

    [[nodiscard]] bool isOpen() const override { return window() != nullptr; }
    [[nodiscard]] QString openId() const override
    {
        // Asks the notifier without checking for a window; the empty string here means there is no
        // notifier.
        const auto *viewer = m_container.find<viewer::ViewerWebViewStateNotifier>();
        return viewer ? viewer->viewerBookId() : QString();
    }
    [[nodiscard]] QString windowText() const override
    {
        const viewer::ViewerWindow *open = window();
        return open ? QStringLiteral("ViewerWindow ") + openId() : QStringLiteral("null");
    }
    QCoro::Task<void> display(QString location) override
    {
        viewer::ViewerWindow *open = window();
        // With no window open the jump completes quietly, and the caller gets no error.
        if (!open)
            co_return;
        QCoro::Task<QVariant> running = open->callPageFunction(QLatin1String(kDisplayFunction), QJsonArray{location});
        co_await running;
    }

private:
    [[nodiscard]] viewer::ViewerWindow *window() const
    {
        const auto *viewer = m_container.find<viewer::ViewerWebViewStateNotifier>();
        return viewer ? viewer->window() : nullptr;
    }

    // A reference, so the container must outlive this object.
    Container &m_container;
};

} // namespace

std::unique_ptr<OpenViewerAccess> viewerAccess(Container &container)
{
    return std::make_unique<ViewerNotifierAccess>(container);
}

} // namespace tindral::ui::webview
