#include "ui/ui_registration.h"

#include "service/container/container.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/prompt_dialogs.h"
#include "shell/shell_context.h"
#include "ui/dialogs/prompt_dialogs_impl.h"
#include "ui/rail/main_rail_screen_state.h"
#include "ui/rail/rail_offline_shelf.h"
#include "ui/web_view/web_message_handler.h"
#include "ui/web_view/web_view_controller_state_notifier.h"

#include <memory>

namespace tindral::ui {

void registerUi(Container &container)
{
    // The screens reach the view itself through the concrete type; everyone else through the interface.
    auto &webview = container.put(std::make_unique<webview::WebViewControllerStateNotifier>(container));
    container.registerRef<MainWebviewController>(webview);
    // The root handler answers the pages for the whole run; a screen's own handler, attached
    // later, takes over while that screen lives.
    webview.attachHandler(&container.put(std::make_unique<webview::PageMessageHandler>(container, webview)));
    container.put<PromptDialogs>(std::make_unique<PromptDialogsImpl>(container));
    auto &screens = container.read<shell::ScreenRegistry>();
    // The rail screen frames every location after sign-in; offline, the router selects its shelf tab.
    screens.registerScreen(QString::fromLatin1(rail::MainRailScreenState::kScreenName),
                           QUrl(QString::fromLatin1(rail::MainRailScreenState::kScreenSource)));
    container.registerRef<shell::OfflineShelfSelection>(
        container.put(std::make_unique<rail::RailOfflineShelf>(container)));
    screens.registerScreen(QStringLiteral("MainWebviewScreen"), QUrl(QLatin1String(kMainWebviewScreen)));
    // The shelf page and its grid, the offline location's screens.
    screens.registerScreen(QStringLiteral("MyShelfScreen"), QUrl(QLatin1String(kMyShelfScreen)));
    screens.registerScreen(QStringLiteral("MyShelfAllScreen"), QUrl(QLatin1String(kMyShelfAllScreen)));
    // The design system's own screens, wrapped for the router's back step and load report.
    screens.registerScreen(QStringLiteral("DarkModeSettingScreen"), QUrl(QLatin1String(kDarkModeSettingScreen)));
    screens.registerScreen(QStringLiteral("DesignSystemScreen"), QUrl(QLatin1String(kDesignSystemScreen)));
}

} // namespace tindral::ui
