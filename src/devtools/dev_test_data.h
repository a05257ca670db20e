#pragma once

// Fixed values of the developer test views: never a real member's or device's.

#include <array>

namespace tindral::devtools {

// The device uuid the device test registers, so that the test never sends this computer's own.
inline constexpr auto kDevTestDeviceUuid = "0d3c7e57-0000-4000-8000-000000000001";
// The member number shown as an example in the crash-report id tool.
inline constexpr auto kExampleMemberSeq = "1234567";

// The episode "open episode" opens through the member's open flow.
inline constexpr auto kDevTestEpisodeId = "5e0d000000000001";
// The books whose reading data "getViewer call" and "postViewer call" read (the latter sends
// it back unchanged).
inline constexpr auto kDevTestViewerBookId = "b00c000000000001";
inline constexpr auto kDevTestPostViewerBookId = "b00c000000000002";
// The book "download call" adds to the library and asks the download information of.
inline constexpr auto kDevTestDownloadBookId = "b00c000000000003";
// The PDF book of the saving-note, last-page and bookmark calls.
inline constexpr auto kDevTestPdfBookId = "b00c000000000004";
// The fixed last page: its location and its time in milliseconds as text.
inline constexpr auto kDevTestPdfLastPageLocation = "30";
inline constexpr auto kDevTestPdfLastPageTime = "1714521600000";
// The one bookmark of the PDF bookmark upload (of the PDF book above).
inline constexpr auto kDevTestPdfBookmarkJson
    = R"({"bookmark_seq":1,"book_seq":"b00c000000000004","chapterindex":0,"positionbook":"3",)"
      R"("positionchapter":"3","description":"dev test bookmark","chaptertitle":"1","createddate":)"
      R"("2024-05-01 09:00:00","device_date":1714521600,"delete_yn":"N","updated":1714521600})";
// The book of "viewerReadingBookLog call" and the read time of that log and of "log call".
inline constexpr auto kDevTestReadingLogBookId = "b00c000000000005";
inline constexpr auto kDevTestReadAt = "2024-05-01 09:00:00";
// The books of "viewerHistory call", "ViewerNext call" and "Viewer transaction".
inline constexpr auto kDevTestHistoryBookId = "b00c000000000006";
inline constexpr auto kDevTestNextBookId = "b00c000000000007";
inline constexpr auto kDevTestTransactionBookId = "b00c000000000008";
// The book the database tests delete and read back ("Delete Book", "call Join").
inline constexpr auto kDevTestBookId = "dev-test-book-0001";
// The open link of the decoding test: an id of 16 hex digits and a Base64URL payload ("개발 테스트").
inline constexpr auto kDevTestOpenLink = "pagora://open/00000000deadbeef/6rCc67CcIO2FjOyKpO2KuA";
// Where "503" sends its GET: a public status-test endpoint that always answers 503. The hosts file
// of a local run may name another under this key.
inline constexpr auto kStatusTestUrl = "https://httpbin.org/status/503";
inline constexpr auto kStatusTestUrlKey = "statusTestUrl";

// The story episodes of the "Story" section, in button order.
inline constexpr std::array<const char *, 15> kStoryEpisodeIds{
    "5a0e000000000001", "5a0e000000000002", "5a0e000000000003", "5a0e000000000004", "5a0e000000000005",
    "5a0e000000000006", "5a0e000000000007", "5a0e000000000008", "5a0e000000000009", "5a0e00000000000a",
    "5a0e00000000000b", "5a0e00000000000c", "5a0e00000000000d", "5a0e00000000000e", "5a0e00000000000f"};
// The audio story episodes of the "StoryAudio" section.
inline constexpr std::array<const char *, 3> kStoryAudioEpisodeIds{"5a0a000000000001", "5a0a000000000002",
                                                                   "5a0a000000000003"};
// The story books of the "StoryBookView" section, each downloaded with all its episodes.
inline constexpr std::array<const char *, 11> kStoryBookIds{"5b00000000000001", "5b00000000000002", "5b00000000000003",
                                                            "5b00000000000004", "5b00000000000005", "5b00000000000006",
                                                            "5b00000000000007", "5b00000000000008", "5b00000000000009",
                                                            "5b0000000000000a", "5b0000000000000b"};

} // namespace tindral::devtools
