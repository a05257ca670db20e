#pragma once

// The functions the main web view's pages call through the script channel.

#include "service/enums/enum_names.h"

#include <QString>

#include <optional>

namespace tindral {

// Matched by name against the "function" of main web view messages.
enum class WebMessageType {
    getBookDownloadInfoList,
    getBookDownloadInfo,
    bookListDownload,
    openBook,
    barcodeScan,
    deleteBookFile,
    webviewVisibility,
    getBookDownloadCount,
    logout,
    share,
    getSeriesDownloadCount,
    getEpisodeDownloadCount,
    newWindow,
    payment,
    youtubePlayed,
    download,
    reading,
    bookDownload,
    bookDetailBack,
    webviewClose,
    myshelf,
    closeingLibrary,
    themeSetting,
    getUserData,
    ma,
    episodeDownload,
    getEpisodeDownloadInfoList,
    getFirstOpenTab,
};
inline constexpr int kWebMessageTypeCount = enums::countOf<WebMessageType>();

[[nodiscard]] QString enumName(WebMessageType v);
// Exact, case-sensitive match; none for any other name.
[[nodiscard]] std::optional<WebMessageType> webMessageTypeFromName(const QString &name);

} // namespace tindral
