/*
 * Turns an EpisodeOpenStatus into its name or its Korean user message by looking the value up in
 * one of two parallel arrays.
 */
#include "service/models/episode/episode_open_status.h"

namespace tindral {
namespace {

constexpr std::array kEpisodeOpenStatusNames{"ok",           "noSummary",      "downloading",
                                             "noSaveDevice", "orderCheckFail", "alreadyDownload"};
static_assert(enums::covers(kEpisodeOpenStatusNames, kEpisodeOpenStatusCount));
// Entries follow the enum's declaration order, so EpisodeOpenStatus::downloading takes the third
// message; the check below is given only the count and cannot notice two swapped entries.
constexpr std::array kEpisodeOpenStatusMessages{
    "",
    "에피소드 정보를 가져오는데 실패하였습니다.",
    "다운로드 중인 파일이 있습니다.\n완료후에 다시 시도해주세요",
    "등록되지 않은 기기입니다.",
    "다운로드 권한을 확인하는데 \n잠시 문제가 생겼습니다.\n잠시 후 다시 시도해주세요.문제가 지속되면 고객센터로 문의 "
    "부탁드립니다.",
    "이미 다운로드 완료된 도서입니다."};
static_assert(enums::covers(kEpisodeOpenStatusMessages, kEpisodeOpenStatusCount));

} // namespace

QString enumName(EpisodeOpenStatus v) { return enums::nameFrom(kEpisodeOpenStatusNames, v); }

QString message(EpisodeOpenStatus v)
{
    return QString::fromUtf8(enums::entryOr(kEpisodeOpenStatusMessages, v, EpisodeOpenStatus::ok));
}

} // namespace tindral
