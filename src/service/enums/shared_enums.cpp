/*
 * Converts the client's enums to names, labels, keys and codes, and turns received text, numbers
 * and JSON back into enum values. Nearly all of it rests on constant tables read by enum value, so
 * an entry's position must equal its value. On the way out, nameFrom gives empty text for a value
 * past its table, while entryOr gives the entry of a chosen fallback. On the way in, unknown names
 * and indexes give an empty optional. The service codes of FileTypeCode are stricter: serviceCode
 * and fileTypeCodeFromJson throw std::invalid_argument for what they do not know.
 */
#include "service/enums/shared_enums.h"

#include <QHash>
#include <QJsonValue>
#include <QStringList>

#include <array>
#include <stdexcept>

namespace tindral {
namespace {

// Gives empty text, not a fallback name, for a value past the table, so that callers can tell an
// unknown value from a known one.
template<class E, std::size_t N>
QString nameFrom(const std::array<const char *, N> &names, E value)
{
    // The cast to an unsigned type lets one comparison cover both ends: -1 becomes a huge index
    // and fails index < N just as a too large value does.
    const auto index = static_cast<std::size_t>(value);
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

// Values cast from stored or received numbers may lie outside the enum: those read the entry
// of `fallback` instead of memory past the table.
template<class T, std::size_t N, class E>
const T &entryOr(const std::array<T, N> &table, E value, E fallback)
{
    const auto index = static_cast<std::size_t>(value);
    // The fallback is used as an index without a check of its own, so it must be a value that has
    // an entry in this table.
    return table[index < N ? index : static_cast<std::size_t>(fallback)];
}

// The position in the list is the enum value. Too many entries fail the build, but too few leave
// null pointers at the end, so a new value needs its entry here and in kFileTypeCodes together.
constexpr std::array<const char *, kFileTypeCodeCount> kFileTypeNames{
    "none",         "epub",           "pdf",        "pdfReadingBook", "epubReadingBook", "chatBook",
    "docent",       "comics",         "webtoon",    "epubAudioBook",  "mp3AudioBook",    "docentBook",
    "objetArtBook", "objetMovieBook", "storyComic", "storyWebtoon"};
// Runs parallel to kFileTypeNames: position 1 is epub with 288, position 3 is pdfReadingBook with
// 849. The codes must stay distinct, since fileTypeCodeFromJson searches this table backwards and
// takes the first match.
constexpr std::array<int, kFileTypeCodeCount> kFileTypeCodes{0,   288, 290, 849, 850, 877, 880, 883,
                                                             893, 901, 902, 905, 906, 907, 911, 912};

constexpr std::array<const char *, 5> kBookDownloadStateNames{"waiting", "downloading", "pause", "error", "done"};
// The first entry, for waiting, is deliberately present though empty: dropping it would shift each
// later label by one state.
constexpr std::array<const char *, 5> kBookDownloadStateLabels{"", "다운로드 중", "일시정지", "다운로드 실패",
                                                               "다운로드 완료"};
constexpr std::array<const char *, 3> kBookFileStateNames{"permissionDenied", "openRead", "noDownload"};
constexpr std::array<const char *, 3> kNetworkStateNames{"connected", "disconnected", "serviceUnavailable"};
constexpr std::array<const char *, 1> kServerErrorCodeNames{"sessionExpiry"};
constexpr std::array<const char *, 2> kServerStateNames{"running", "killed"};
constexpr std::array<const char *, 4> kPermissionStateNames{"granted", "denied", "noExist", "failed"};
constexpr std::array<const char *, 2> kOsTypeNames{"mac", "windows"};
// These names are also the stored form of the theme, through storedText and
// darkModeFromStoredText. Renaming one would make a setting saved under the old name unreadable.
constexpr std::array<const char *, 3> kDarkModeNames{"light", "dark", "system"};
constexpr std::array<const char *, 3> kDarkModeTitles{"라이트 모드", "다크 모드", "시스템 설정에 따름"};
constexpr std::array<const char *, 3> kDarkModeDescriptions{
    "기본적으로 제공되는 흰 배경의 화면입니다.", "검은 배경으로 눈의 피로도를 줄여주는 모드입니다.",
    "시스템 디스플레이 설정에 따라\n라이트/다크 모드로 자동 전환됩니다."};
constexpr std::array<const char *, 6> kEpisodeOpenStatusNames{"ok",           "noSummary",      "downloading",
                                                              "noSaveDevice", "orderCheckFail", "alreadyDownload"};
// Same order as kEpisodeOpenStatusNames; ok has no message and holds an empty string in its place.
// The line breaks inside the texts are part of what is returned.
constexpr std::array<const char *, 6> kEpisodeOpenStatusMessages{
    "",
    "에피소드 정보를 가져오는데 실패하였습니다.",
    "다운로드 중인 파일이 있습니다.\n완료후에 다시 시도해주세요",
    "등록되지 않은 기기입니다.",
    "다운로드 권한을 확인하는데 \n잠시 문제가 생겼습니다.\n잠시 후 다시 시도해주세요.문제가 지속되면 고객센터로 문의 "
    "부탁드립니다.",
    "이미 다운로드 완료된 도서입니다."};
constexpr std::array<const char *, 5> kModalTypeNames{"primaryOneButton", "primaryTwoButton", "dangerOneButton",
                                                      "dangerTwoButton", "cancelOneButton"};
constexpr std::array<const char *, kGnbTabCount> kGnbTabNames{"home", "story", "feed", "search", "shelf"};
constexpr std::array<const char *, kGnbTabCount> kGnbTabLabels{"투데이", "웹툰", "피드", "검색", "내서재"};
constexpr std::array<const char *, kGnbTabCount> kGnbTabPaths{"/", "/v4/story", "/v3/feed", "/v3/search",
                                                              "/v4/library"};
constexpr std::array<const char *, kGnbTabCount> kGnbTabSelectedIcons{
    "assets/images/icon-today-24_2-yellow.png", "assets/images/icon-webtoon-24_2-yellow.png",
    "assets/images/icon-feed-24_2-yellow.png", "assets/images/icon-search_v2-24_2-yellow.png",
    "assets/images/icon-shelf-24_2-yellow.png"};
constexpr std::array<const char *, 7> kShelfFilterNames{"all",      "epub", "audiobook", "chatbook",
                                                        "download", "read", "end"};
constexpr std::array<const char *, 7> kShelfFilterLabels{"전체",          "전자책",  "오디오북", "챗북",
                                                         "다운로드한 책", "읽은 책", "종료예정"};
constexpr std::array<const char *, 6> kShelfSortNames{"negCreatedAt", "negReadAt", "title",
                                                      "author",       "publisher", "negPublishedAt"};
// The leading minus goes with the orders whose label puts the most recent first: negCreatedAt has
// the key -created_at, while title, author and publisher have none.
constexpr std::array<const char *, 6> kShelfSortKeys{"-created_at", "-read_at",  "title",
                                                     "author",      "publisher", "-published_at"};
constexpr std::array<const char *, 6> kShelfSortLabels{"최근 담은 순", "최근 본 순", "책 제목 순",
                                                       "저자명 순",    "출판사 순",  "최근 발행 순"};
constexpr std::array<const char *, 2> kViewerLogContentTypeNames{"book", "episode"};
constexpr std::array<const char *, 2> kViewerLogModeNames{"open", "close"};
// webMessageTypeFromName compares against these spellings letter by letter, closeingLibrary
// included, so changing one here makes the message of that name unknown.
constexpr std::array<const char *, kWebMessageTypeCount> kWebMessageTypeNames{"getBookDownloadInfoList",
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

// One row of kUpdateStatus: everything the start-up display needs for a status, kept together so
// that a status cannot have its texts and its step in different orders.
struct UpdateStatusInfo
{
    const char *name;
    // Several statuses may share a step: 5 covers downloading and unpacking for both epubReader
    // and spinoffReader, so this number does not identify a status.
    int step;
    const char *firstLine;
    const char *message; // nullptr: only the percentage is shown
    // Also true for the unpacking rows, such as pdfReaderUnZip, and false for the checks that come
    // before a download.
    bool downloadStep;
};
// Rows follow the enum's order, not the step order: the epubReader rows with step 5 stand before
// the pdfReader rows with step 4. Do not sort them by step, as info finds a row by position. A
// null message can occur in a download row too, as in webtoonReaderDownload and voiceUnZip.
constexpr std::array<UpdateStatusInfo, 21> kUpdateStatus{{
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
}};

// An unknown status reads the whole idle row, so its step is 1, it has no message and it is not a
// download step.
const UpdateStatusInfo &info(AppUpdateStatus v) { return entryOr(kUpdateStatus, v, AppUpdateStatus::idle); }

} // namespace

// This overload and those below share one rule: the value picks the name from its own table, and a
// value outside the table gives an empty string.
QString enumName(FileTypeCode v) { return nameFrom(kFileTypeNames, v); }
QString enumName(BookDownloadState v) { return nameFrom(kBookDownloadStateNames, v); }
QString enumName(BookFileState v) { return nameFrom(kBookFileStateNames, v); }
QString enumName(NetworkState v) { return nameFrom(kNetworkStateNames, v); }
QString enumName(ServerErrorCode v) { return nameFrom(kServerErrorCodeNames, v); }
QString enumName(ServerState v) { return nameFrom(kServerStateNames, v); }
QString enumName(PermissionState v) { return nameFrom(kPermissionStateNames, v); }
QString enumName(OSType v) { return nameFrom(kOsTypeNames, v); }
QString enumName(DarkModeType v) { return nameFrom(kDarkModeNames, v); }
QString enumName(EpisodeOpenStatus v) { return nameFrom(kEpisodeOpenStatusNames, v); }
QString enumName(ModalType v) { return nameFrom(kModalTypeNames, v); }
QString enumName(GnbTab v) { return nameFrom(kGnbTabNames, v); }
QString enumName(ShelfBookFilter v) { return nameFrom(kShelfFilterNames, v); }
QString enumName(ShelfBookSort v) { return nameFrom(kShelfSortNames, v); }
QString enumName(ViewerLogContentType v) { return nameFrom(kViewerLogContentTypeNames, v); }
QString enumName(ViewerLogMode v) { return nameFrom(kViewerLogModeNames, v); }
QString enumName(WebMessageType v) { return nameFrom(kWebMessageTypeNames, v); }
// Checks the range itself instead of relying on info, whose fallback would report an unknown
// status under the name idle.
QString enumName(AppUpdateStatus v)
{
    return static_cast<std::size_t>(v) < kUpdateStatus.size() ? QString::fromLatin1(info(v).name) : QString();
}

namespace {
constexpr std::array<const char *, kTTSSpeakerCount> kTTSSpeakerNames{"yujin", "sujin",   "minjun",
                                                                      "maru",  "richard", "sarah"};
} // namespace

QString enumName(TTSSpeaker v) { return nameFrom(kTTSSpeakerNames, v); }

// The match is exact and case-sensitive: sarah gives a speaker, Sarah gives none.
std::optional<TTSSpeaker> ttsSpeakerFromName(const QString &name)
{
    for (int i = 0; i < kTTSSpeakerCount; ++i) {
        if (name == QLatin1String(kTTSSpeakerNames[std::size_t(i)]))
            return static_cast<TTSSpeaker>(i);
    }
    return std::nullopt;
}

std::optional<TTSSpeaker> ttsSpeakerFromIndex(qint64 index)
{
    // The check comes before the cast, while the index still has its 64 bits: in a 32-bit enum
    // 4294967296 would be cut down to 0 and pass for yujin.
    if (index < 0 || index >= kTTSSpeakerCount)
        return std::nullopt;
    return static_cast<TTSSpeaker>(index);
}

// The number the service uses for a kind, not its index: epub has index 1 and code 288. The value
// none is known too and gives 0.
int serviceCode(FileTypeCode v)
{
    const auto index = static_cast<std::size_t>(v);
    if (index >= kFileTypeCodes.size()) {
        // No code stands for an unknown kind: sending a made-up one would mislabel the content.
        throw std::invalid_argument(QStringLiteral("`%1` is not a FileTypeCode index (0 to %2)")
                                        .arg(static_cast<int>(v))
                                        .arg(kFileTypeCodeCount - 1)
                                        .toStdString());
    }
    return kFileTypeCodes[index];
}

// Reverse of serviceCode for a JSON field. An absent or null field gives an empty optional, the
// number 0 gives FileTypeCode::none, and 849 matches at position 3 and gives pdfReadingBook.
// Everything else throws, including a code sent as a string, so callers need to handle both the
// empty result and the exception.
std::optional<FileTypeCode> fileTypeCodeFromJson(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    // The comparison is made on doubles, so 288.5 is not rounded to a known code but falls through
    // to the exception.
    if (value.isDouble()) {
        for (int i = 0; i < kFileTypeCodeCount; ++i) {
            if (value.toDouble() == kFileTypeCodes[std::size_t(i)])
                return static_cast<FileTypeCode>(i);
        }
    }
    // Reached only when no code matched; the supported codes are listed from the table so that the
    // error text keeps up with it.
    QStringList codes;
    for (int code : kFileTypeCodes)
        codes << QString::number(code);
    // 17 digits keep a near miss visible: with the default six, 288.0000001 would be shown as 288,
    // which is in the list of supported values.
    QString shown = value.isDouble() ? QString::number(value.toDouble(), 'g', 17) : value.toVariant().toString();
    // Both texts go in through a single arg call. With two chained calls, a received string
    // containing %2 would itself be replaced by the list of codes.
    throw std::invalid_argument(QStringLiteral("`%1` is not one of the supported values: %2")
                                    .arg(shown, codes.join(QStringLiteral(", ")))
                                    .toStdString());
}

// Folder name by kind of content. The default takes in the audio books, none and values outside
// the enum as well, so a newly added kind lands in epub unless it gets a case. Note that
// storyWebtoon goes to image but webtoon to epub.
QString folderName(FileTypeCode v)
{
    switch (v) {
    case FileTypeCode::storyComic:
    case FileTypeCode::storyWebtoon: return QStringLiteral("image");
    case FileTypeCode::pdf:
    case FileTypeCode::pdfReadingBook:
    case FileTypeCode::comics: return QStringLiteral("pdf");
    default: return QStringLiteral("epub");
    }
}

// Takes the enum's index, not the service code: 1 gives epub, while 288 is out of range and gives
// none.
std::optional<FileTypeCode> fileTypeCodeFromIndex(int index)
{
    if (index < 0 || index >= kFileTypeCodeCount)
        return std::nullopt;
    return static_cast<FileTypeCode>(index);
}

// An unknown state reads as waiting, whose label is empty, so nothing is shown for either.
QString label(BookDownloadState v)
{
    return QString::fromUtf8(entryOr(kBookDownloadStateLabels, v, BookDownloadState::waiting));
}

// Only mac is tested: any other value, even one outside the enum, reads as windows, here and in
// deviceOsVersion.
QString crashOsName(OSType v)
{
    return v == OSType::mac ? QStringLiteral("tindral-mac") : QStringLiteral("tindral-windows");
}
QString deviceOsVersion(OSType v) { return v == OSType::mac ? QStringLiteral("mac") : QStringLiteral("windows"); }

// Must stay the inverse of darkModeFromStoredText: dark is stored as dark and read back as the
// same value. A value outside the enum is stored as empty text, which reads back as none.
QString storedText(DarkModeType v) { return enumName(v); }

// Gives none for unknown text rather than picking a theme, leaving the default to the caller.
std::optional<DarkModeType> darkModeFromStoredText(const QString &text)
{
    for (int i = 0; i < int(kDarkModeNames.size()); ++i) {
        if (text == QLatin1String(kDarkModeNames[std::size_t(i)]))
            return static_cast<DarkModeType>(i);
    }
    return std::nullopt;
}

// An unknown theme value reads as system, as an unknown stored text does.
QString title(DarkModeType v) { return QString::fromUtf8(entryOr(kDarkModeTitles, v, DarkModeType::system)); }
QString description(DarkModeType v)
{
    return QString::fromUtf8(entryOr(kDarkModeDescriptions, v, DarkModeType::system));
}

// An empty result stands for ok and equally for a value outside the enum.
QString message(EpisodeOpenStatus v)
{
    return QString::fromUtf8(entryOr(kEpisodeOpenStatusMessages, v, EpisodeOpenStatus::ok));
}

// The argument is ignored, as sessionExpiry is the one name in kServerErrorCodeNames; a second
// error with another code would need a choice here.
int code(ServerErrorCode) { return 700; }

// Unknown tabs, filters and sort orders read as the ones the client starts with.
QString label(GnbTab v) { return QString::fromUtf8(entryOr(kGnbTabLabels, v, GnbTab::home)); }
QString pagePath(GnbTab v) { return QString::fromLatin1(entryOr(kGnbTabPaths, v, GnbTab::home)); }
// Plain joining: each path begins with a slash, so webHost must not end with one. The home tab
// gives webHost followed by a single slash.
QString url(GnbTab v, const QString &webHost) { return webHost + pagePath(v); }
QString selectedIcon(GnbTab v) { return QString::fromLatin1(entryOr(kGnbTabSelectedIcons, v, GnbTab::home)); }

QString label(ShelfBookFilter v) { return QString::fromUtf8(entryOr(kShelfFilterLabels, v, ShelfBookFilter::all)); }
// Differs from enumName for the same value: negReadAt is the name, -read_at the key.
QString sortKey(ShelfBookSort v)
{
    return QString::fromLatin1(entryOr(kShelfSortKeys, v, ShelfBookSort::negCreatedAt));
}
QString label(ShelfBookSort v) { return QString::fromUtf8(entryOr(kShelfSortLabels, v, ShelfBookSort::negCreatedAt)); }

// An unknown name gives none instead of an exception, so a message type this client does not know
// can be passed over by the caller.
std::optional<WebMessageType> webMessageTypeFromName(const QString &name)
{
    for (int i = 0; i < kWebMessageTypeCount; ++i) {
        if (name == QLatin1String(kWebMessageTypeNames[std::size_t(i)]))
            return static_cast<WebMessageType>(i);
    }
    return std::nullopt;
}

// None means that the status has no text of its own and only the percentage is shown; an unknown
// status gives none too, through the idle row.
std::optional<QString> message(AppUpdateStatus v)
{
    if (!info(v).message)
        return std::nullopt;
    return QString::fromUtf8(info(v).message);
}

QString firstLine(AppUpdateStatus v) { return QString::fromUtf8(info(v).firstLine); }
int stepNumber(AppUpdateStatus v) { return info(v).step; }

// For webView2UnZip this is its first line followed by [3/ and the step count. The first line is
// filled in before the numbers, so a table text must not contain a marker such as %2, which the
// next arg call would replace.
QString stepText(AppUpdateStatus v)
{
    return QStringLiteral("%1 [%2/%3]").arg(firstLine(v)).arg(stepNumber(v)).arg(kAppUpdateStepCount);
}

bool isDownloadStep(AppUpdateStatus v) { return info(v).downloadStep; }

// Text for a refusal code that came as a string. Keys are compared as text, not as numbers: 01 and
// -01 have separate entries with the same message, and -1 finds nothing.
std::optional<QString> bookReadMessage(const QString &code)
{
    // Built once, on the first call, and only read afterwards.
    static const QHash<QString, QString> table{
        {QStringLiteral("01"), QStringLiteral("정기구독 회원 전용입니다")},
        {QStringLiteral("-01"), QStringLiteral("정기구독 회원 전용입니다")},
        {QStringLiteral("-02"), QStringLiteral("종이책 정기구독 회원 전용입니다")},
        {QStringLiteral("-03"), QStringLiteral("종이책 전용도서를 열람할 수 없습니다")},
        {QStringLiteral("-40"), QStringLiteral("서비스를 하지 않는 책입니다")},
        {QStringLiteral("-41"), QStringLiteral("전자책을 제공하지 않는 책입니다")},
        {QStringLiteral("-42"), QStringLiteral("기업 전용 책입니다")},
        {QStringLiteral("-43"),
         QStringLiteral("이용 중인 구독권은 19금 및 판타지/무협/로맨스 등의\n장르 콘텐츠를 열람하실 수 없습니다")},
        {QStringLiteral("-44"), QStringLiteral("19금 콘텐츠는 열람할 수 없습니다")},
        {QStringLiteral("-45"),
         QStringLiteral("기업회원으로 이용하시는 경우, 출판사의\n요청으로 해당 콘텐츠 열람이 제한됩니다")},
        {QStringLiteral("-46"),
         QStringLiteral("보유하신 이용권으로는 이벤트 지정 도서만 이용이 가능합니다\n정기 구독을 통해 모든 도서를 "
                        "무제한으로 열람하세요")},
        {QStringLiteral("-50"), QStringLiteral("이메일 인증이 필요 합니다")},
        {QStringLiteral("-51"), QStringLiteral("구독 권한 정지")},
        {QStringLiteral("-99"), QStringLiteral("일시적인 오류가 발생했습니다")},
    };
    const auto it = table.constFind(code);
    // An unlisted code gives none rather than the general error text of -99, so the caller can
    // tell the two apart.
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tindral
