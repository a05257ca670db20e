#pragma once

// The fixed addresses and limits of the main web view: settings of the build, named here so that
// none is a bare value inside the logic.

#include <QString>

#include <chrono>

namespace tindral::ui::webview {

// Three load tries, 300 ms apart.
inline constexpr int kOpenPageTries = 3;
inline constexpr std::chrono::milliseconds kOpenPageRetryDelay{300};
// A page load that neither finishes nor fails within this time ends its try as failed.
inline constexpr std::chrono::seconds kPageLoadTimeout{30};
// A navigation or a crashed page drops a script's callback: nobody waits longer than this.
inline constexpr std::chrono::seconds kScriptTimeout{5};
// Channel texts longer than this are dropped unread.
inline constexpr qsizetype kMaxMessageBytes = 256 * 1024;

// The service's registrable domain, written by the domain cookie.
inline constexpr auto kServiceDomain = "pagora.example";
// The identity-verification service's page that may load inside the view.
inline constexpr auto kIdentityVerificationUrl = "https://cert.verify.example/CommonSvl";
// The two terms pages that open in the machine's browser (path and query on the production host).
inline constexpr auto kMarketingTermsPath = "/v3/terms/privacy?type=marketing";
inline constexpr auto kThirdPartyTermsPath = "/v3/terms/third-parties/zq-provision";

inline constexpr auto kLoginCookieName = "pagora";
inline constexpr auto kDomainCookieName = "domain";
inline constexpr auto kChannelName = "tindralChannel";
inline constexpr auto kSaveDialogTitle = "Please select an output file:";
inline constexpr auto kDataImagePrefix = "data:image/png;base64";
inline constexpr auto kDataImageBaseName = "pagora_";

// The production environment's web host (the terms pages and the library page of myshelf live
// there whatever the environment).
[[nodiscard]] QString productionWebHost();
// The host the font script loads the web fonts from.
[[nodiscard]] QString fontHost();
// The whole user-agent string: "pc_tindral/<version>;pc_tindral_macos;".
[[nodiscard]] QString userAgent(const QString &appVersion);

} // namespace tindral::ui::webview
