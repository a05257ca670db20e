#pragma once

// Waits on a main web view over the fake service's web pages, which report each load to the web
// host: the fixtures that hold such a view answer with these.

#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/fake_web_pages.h"
#include "ui/web_view/web_view_controller_state_notifier.h"

#include <QTest>

namespace tindral::test {

// Whether the view has stopped loading (its page and everything the page fetched).
[[nodiscard]] inline bool waitIdle(ui::webview::WebViewControllerStateNotifier &controller, int timeoutMs)
{
    return QTest::qWaitFor([&controller] { return !controller.view()->property("loading").toBool(); }, timeoutMs);
}

// Sets the view up and waits until the web host's home page has loaded in it.
[[nodiscard]] inline bool startOnHome(ui::webview::WebViewControllerStateNotifier &controller,
                                      const FakeService &service, int timeoutMs)
{
    awaitTask(controller.initialize());
    return QTest::qWaitFor([&service] { return pageLoads(service, QStringLiteral("/")) >= 1; }, timeoutMs)
        && waitIdle(controller, timeoutMs);
}

// Opens a page and waits for its load report.
[[nodiscard]] inline bool openAndWait(ui::webview::WebViewControllerStateNotifier &controller,
                                      const FakeService &service, const QString &url, const QString &path,
                                      int timeoutMs)
{
    const int before = pageLoads(service, path);
    awaitTask(controller.openPage(url));
    return QTest::qWaitFor([&] { return pageLoads(service, path) > before; }, timeoutMs)
        && waitIdle(controller, timeoutMs);
}

} // namespace tindral::test
