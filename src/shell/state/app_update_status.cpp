/*
 * Keeps the splash screen's texts and step numbers in one table with a row per status, in the
 * order of the enum. The accessors look up their row by the status value and hand out one column
 * or a combination of them.
 */
#include "shell/state/app_update_status.h"

namespace tindral::shell {
namespace {

struct UpdateStatusInfo
{
    const char *name;
    int step;
    const char *firstLine;
    const char *message; // nullptr: only the percentage is shown
    bool downloadStep;
};
// A new status needs its row at the same position as in the enum. Step numbers need not rise with
// the rows: the epub and spinoff rows carry 5, the pdf rows after them 4.
constexpr auto kUpdateStatus = std::to_array<UpdateStatusInfo>({
    {"idle", 1, "앱을 초기화 하는 중입니다.", nullptr, false},
    {"checkVersion", 2, "업데이트 버전을 확인하고 있습니다.", nullptr, false},
    {"newVersion", 2, "새로운 버전이 확인되어 다운로드를 진행합니다.", nullptr, false},
    {"webView2DownloadCheck", 3, "뷰어 사용을 위한 프로그램 상태를 확인중입니다.", nullptr, false},
    {"webView2Download", 3, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "웹뷰 다운로드 중...", true},
    {"webView2UnZip", 3, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "웹뷰 압축해제 중...", true},
    {"epubReaderDownload", 5, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "이펍 리더 다운로드 중...", true},
    {"epubReaderUnZip", 5, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "이펍 리더 압축해제 중...", true},
    {"spinoffReaderDownload", 5, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "Spinoff 리더 다운로드 중...", true},
    {"spinoffReaderUnZip", 5, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "Spinoff 리더 압축해제 중...", true},
    {"pdfReaderDownloadCheck", 4, "뷰어 사용을 위한 프로그램 상태를 확인중입니다.", nullptr, false},
    {"pdfReaderDownload", 4, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "PDF 리더 다운로드 중...", true},
    {"pdfReaderUnZip", 4, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "PDF 리더 압축해제 중...", true},
    {"storyReaderDownload", 6, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "스토리 리더 다운로드 중...", true},
    {"storyReaderUnZip", 6, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "스토리 리더 압축해제 중...", true},
    {"webtoonReaderDownload", 7, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", nullptr, true},
    {"webtoonReaderUnZip", 7, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", "웹툰 리더 압축해제 중...", true},
    {"voiceDownloadCheck", 8, "뷰어 사용을 위한 프로그램 상태를 확인중입니다.", nullptr, false},
    {"voiceUnZip", 8, "뷰어 사용을 위한 프로그램을 다운로드중입니다.", nullptr, true},
    {"autoLogin", 9, "자동 로그인 여부를 확인하는 중입니다.", nullptr, false},
    {"latestVersion", 10, "앱을 시작하는 중입니다.", nullptr, false},
});
// Checks the table against the enum's count while compiling.
static_assert(enums::covers(kUpdateStatus, kAppUpdateStatusCount));

const UpdateStatusInfo &info(AppUpdateStatus v) { return enums::entryOr(kUpdateStatus, v, AppUpdateStatus::idle); }

} // namespace

QString enumName(AppUpdateStatus v)
{
    // The cast to an unsigned type lets one comparison reject both ends: -1 becomes a huge number
    // and fails it like a value of 21 does.
    return static_cast<std::size_t>(v) < kUpdateStatus.size() ? QString::fromLatin1(info(v).name) : QString();
}

std::optional<QString> message(AppUpdateStatus v)
{
    // A download step may have no text of its own: webtoonReaderDownload and voiceUnZip are marked
    // as download steps and still return none here.
    if (!info(v).message)
        return std::nullopt;
    return QString::fromUtf8(info(v).message);
}

// The Korean texts need the UTF-8 conversion; the names are plain ASCII, so Latin-1 is enough for
// them.
QString firstLine(AppUpdateStatus v) { return QString::fromUtf8(info(v).firstLine); }
int stepNumber(AppUpdateStatus v) { return info(v).step; }

QString stepText(AppUpdateStatus v)
{
    // For autoLogin the suffix reads [9/10].
    return QStringLiteral("%1 [%2/%3]").arg(firstLine(v)).arg(stepNumber(v)).arg(kAppUpdateStepCount);
}

bool isDownloadStep(AppUpdateStatus v) { return info(v).downloadStep; }

} // namespace tindral::shell
