#pragma once

// The steps of the start-up sequence that the splash screen shows, each with its texts.

#include "service/enums/enum_names.h"

#include <QString>

#include <optional>

namespace tindral::shell {

enum class AppUpdateStatus {
    idle,
    checkVersion,
    newVersion,
    webView2DownloadCheck,
    webView2Download,
    webView2UnZip,
    epubReaderDownload,
    epubReaderUnZip,
    spinoffReaderDownload,
    spinoffReaderUnZip,
    pdfReaderDownloadCheck,
    pdfReaderDownload,
    pdfReaderUnZip,
    storyReaderDownload,
    storyReaderUnZip,
    webtoonReaderDownload,
    webtoonReaderUnZip,
    voiceDownloadCheck,
    voiceUnZip,
    autoLogin,
    latestVersion,
};
inline constexpr int kAppUpdateStatusCount = enums::countOf<AppUpdateStatus>();
// The n of "[n/10]".
inline constexpr int kAppUpdateStepCount = 10;

// Empty for a value outside the enum; the other texts read such a value as idle.
[[nodiscard]] QString enumName(AppUpdateStatus v);
// The progress text shown beside the percentage; none where only the percentage shows.
[[nodiscard]] std::optional<QString> message(AppUpdateStatus v);
[[nodiscard]] QString firstLine(AppUpdateStatus v);
[[nodiscard]] int stepNumber(AppUpdateStatus v);
// The first line, then " [n/10]".
[[nodiscard]] QString stepText(AppUpdateStatus v);
[[nodiscard]] bool isDownloadStep(AppUpdateStatus v);

} // namespace tindral::shell
