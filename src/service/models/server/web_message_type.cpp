/*
 * Translates between WebMessageType values and the names pages use, in both directions from one
 * table. The position of a name is the numeric value of its enumerator, so the table and the enum
 * must keep the same order.
 */
#include "service/models/server/web_message_type.h"

namespace tindral {
namespace {

constexpr std::array kWebMessageTypeNames{"getBookDownloadInfoList",
                                          "getBookDownloadInfo",
                                          "bookListDownload",
                                          "openBook",
                                          "barcodeScan",
                                          "deleteBookFile",
                                          "webviewVisibility",
                                          "getBookDownloadCount",
                                          "logout",
                                          "share",
                                          "getSeriesDownloadCount",
                                          "getEpisodeDownloadCount",
                                          "newWindow",
                                          "payment",
                                          "youtubePlayed",
                                          "download",
                                          "reading",
                                          "bookDownload",
                                          "bookDetailBack",
                                          "webviewClose",
                                          "myshelf",
                                          "closeingLibrary",
                                          "themeSetting",
                                          "getUserData",
                                          "ma",
                                          "episodeDownload",
                                          "getEpisodeDownloadInfoList",
                                          "getFirstOpenTab"};
// The check receives just the table and a count, so it cannot notice two swapped names; those
// would silently map a message to the wrong function.
static_assert(enums::covers(kWebMessageTypeNames, kWebMessageTypeCount));

} // namespace

QString enumName(WebMessageType v) { return enums::nameFrom(kWebMessageTypeNames, v); }

std::optional<WebMessageType> webMessageTypeFromName(const QString &name)
{
    // A linear search whose index becomes the enumerator: "openBook" matches at 3, the value of
    // WebMessageType::openBook. The cast holds because the enumerators count up from 0 without
    // gaps. Spelling must match exactly, so correcting a name such as "closeingLibrary" here would
    // stop messages that use it from matching.
    for (int i = 0; i < kWebMessageTypeCount; ++i) {
        if (name == QLatin1String(kWebMessageTypeNames[std::size_t(i)]))
            return static_cast<WebMessageType>(i);
    }
    return std::nullopt;
}

} // namespace tindral
