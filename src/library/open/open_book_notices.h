#pragma once

// Every notice the open-book flows end a refusal or a failure with, under a stable name, with
// its exact texts, buttons and barrier. The flows never spell a notice themselves.

#include "service/neighbours/prompt_dialogs.h"

#include <QString>

namespace tindral::library {

enum class OpenBookNotice {
    mobileOnly,
    oneBookPlan,
    alreadyDownloaded,
    concurrentReading,
    adultVerification,
    businessRestriction,
    emailCertification,
    suspendedSubscription,
    downloadLimitVerification,
    downloadLimit,
    // The episode flow's own notices.
    episodeInfoFailed,
    permissionCheckFailed,
    episodeAlreadyDownloaded,
    // The batch and series downloads' own notices.
    nothingToDownload,
    minorSeriesRestriction,
    partlyDownloaded,
    partlyRefused,
    seriesBusinessRestriction,
    seriesAdultOnly,
    seriesAdultVerification,
};

[[nodiscard]] PromptNotice openBookNotice(OpenBookNotice name);
// More items than one batch takes: the member confirms that the excess is left out.
[[nodiscard]] PromptNotice overLimitNotice();
// A refusal message of the rights check or of the download; the title follows the message.
[[nodiscard]] PromptNotice messageNotice(const QString &message);
// A failure code of the download: the detail text and the advice below it.
[[nodiscard]] PromptNotice downloadErrorNotice(const QString &detail);
// The service's own refusal of an episode, its message as it came.
[[nodiscard]] PromptNotice episodeDownloadFailedNotice(const QString &serverMessage);

namespace noticetexts {
inline constexpr auto kBusyQueueToast = "다운로드 중인 파일이 있습니다.\n완료후에 다시 시도해주세요";
inline constexpr auto kNoEbookMessage = "전자책을 제공하지 않는 책입니다";
} // namespace noticetexts

// Pages of the web host the notices lead to.
namespace noticepages {
inline constexpr auto kEmailCert = "/v3/emailCert";
inline constexpr auto kConsent = "/v3/consent";
inline constexpr auto kAdultCertification = "/v3/certification?type=adult&code=01";
inline constexpr auto kDevices = "/v3/device";
inline constexpr auto kProduct = "/v3/product";
inline constexpr auto kInquiry = "/v3/customer/qna?nav_hidden=y";
} // namespace noticepages

} // namespace tindral::library
