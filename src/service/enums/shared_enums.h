#pragma once

// The client's closed vocabularies. Declaration order is the index order: several of these are
// stored by index in the database or sent by name, so values are only ever appended.

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tindral {

// Stored by index in the book and episode tables; sent as the service code. Append only.
enum class FileTypeCode {
    none,
    epub,
    pdf,
    pdfReadingBook,
    epubReadingBook,
    chatBook,
    docent,
    comics,
    webtoon,
    epubAudioBook,
    mp3AudioBook,
    docentBook,
    objetArtBook,
    objetMovieBook,
    storyComic,
    storyWebtoon,
};
inline constexpr int kFileTypeCodeCount = 16;

enum class BookDownloadState { waiting, downloading, pause, error, done };
enum class BookFileState { permissionDenied, openRead, noDownload };
enum class NetworkState { connected, disconnected, serviceUnavailable };
enum class ServerErrorCode { sessionExpiry };
enum class ServerState { running, killed };
enum class PermissionState { granted, denied, noExist, failed };
enum class OSType { mac, windows };
// Stored as text in the "theme_mode" preference.
enum class DarkModeType { light, dark, system };
enum class EpisodeOpenStatus { ok, noSummary, downloading, noSaveDevice, orderCheckFail, alreadyDownload };
enum class ModalType { primaryOneButton, primaryTwoButton, dangerOneButton, dangerTwoButton, cancelOneButton };
enum class GnbTab { home, story, feed, search, shelf };
inline constexpr int kGnbTabCount = 5;
// Stored by index in shelf_book_filters. Append only.
enum class ShelfBookFilter { all, epub, audiobook, chatbook, download, read, end };
// Stored by index in shelf_book_filters. Append only.
enum class ShelfBookSort { negCreatedAt, negReadAt, title, author, publisher, negPublishedAt };
// Sent by name in viewer logs.
enum class ViewerLogContentType { book, episode };
enum class ViewerLogMode { open, close };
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
inline constexpr int kWebMessageTypeCount = 28;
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
// A voice of the speech engine. Sent by name; stored by index in t_t_s_player. Append only.
enum class TTSSpeaker { yujin, sujin, minjun, maru, richard, sarah };
inline constexpr int kTTSSpeakerCount = 6;

// Value names ("epub"), and the text form "FileTypeCode.epub".
[[nodiscard]] QString enumName(FileTypeCode v);
[[nodiscard]] QString enumName(BookDownloadState v);
[[nodiscard]] QString enumName(BookFileState v);
[[nodiscard]] QString enumName(NetworkState v);
[[nodiscard]] QString enumName(ServerErrorCode v);
[[nodiscard]] QString enumName(ServerState v);
[[nodiscard]] QString enumName(PermissionState v);
[[nodiscard]] QString enumName(OSType v);
[[nodiscard]] QString enumName(DarkModeType v);
[[nodiscard]] QString enumName(EpisodeOpenStatus v);
[[nodiscard]] QString enumName(ModalType v);
[[nodiscard]] QString enumName(GnbTab v);
[[nodiscard]] QString enumName(ShelfBookFilter v);
[[nodiscard]] QString enumName(ShelfBookSort v);
[[nodiscard]] QString enumName(ViewerLogContentType v);
[[nodiscard]] QString enumName(ViewerLogMode v);
[[nodiscard]] QString enumName(WebMessageType v);
[[nodiscard]] QString enumName(AppUpdateStatus v);
[[nodiscard]] QString enumName(TTSSpeaker v);

template<class E>
[[nodiscard]] QString enumText(E value, const char *enumTypeName)
{
    return QString::fromLatin1(enumTypeName) + QLatin1Char('.') + enumName(value);
}

// The lookups below take values cast from stored or received numbers. One outside its enum reads
// as the enum's starting value (waiting, system, ok, home, all, negCreatedAt, idle) and has an
// empty enumName; serviceCode refuses it instead.

// FileTypeCode. serviceCode throws std::invalid_argument for a value outside the enum.
[[nodiscard]] int serviceCode(FileTypeCode v);
// JSON null gives none; an unknown code throws std::invalid_argument naming the supported codes.
[[nodiscard]] std::optional<FileTypeCode> fileTypeCodeFromJson(const QJsonValue &value);
[[nodiscard]] QString folderName(FileTypeCode v);
// Index as stored in the database; out-of-range indexes give none.
[[nodiscard]] std::optional<FileTypeCode> fileTypeCodeFromIndex(int index);

[[nodiscard]] QString label(BookDownloadState v);

// OSType: crash-report os ("tindral-mac") and the device record's os_ver ("mac").
[[nodiscard]] QString crashOsName(OSType v);
[[nodiscard]] QString deviceOsVersion(OSType v);
inline constexpr OSType kHostOsType = OSType::mac;

[[nodiscard]] QString storedText(DarkModeType v);
[[nodiscard]] std::optional<DarkModeType> darkModeFromStoredText(const QString &text);
[[nodiscard]] QString title(DarkModeType v);
[[nodiscard]] QString description(DarkModeType v);

[[nodiscard]] QString message(EpisodeOpenStatus v);

[[nodiscard]] int code(ServerErrorCode v);

// GnbTab
[[nodiscard]] QString label(GnbTab v);
[[nodiscard]] QString pagePath(GnbTab v);
[[nodiscard]] QString url(GnbTab v, const QString &webHost);
[[nodiscard]] QString selectedIcon(GnbTab v);

[[nodiscard]] QString label(ShelfBookFilter v);
[[nodiscard]] QString sortKey(ShelfBookSort v);
[[nodiscard]] QString label(ShelfBookSort v);

[[nodiscard]] std::optional<WebMessageType> webMessageTypeFromName(const QString &name);

// AppUpdateStatus
[[nodiscard]] std::optional<QString> message(AppUpdateStatus v);
[[nodiscard]] QString firstLine(AppUpdateStatus v);
[[nodiscard]] int stepNumber(AppUpdateStatus v);
[[nodiscard]] QString stepText(AppUpdateStatus v);
[[nodiscard]] bool isDownloadStep(AppUpdateStatus v);
inline constexpr int kAppUpdateStepCount = 10;

// TTSSpeaker: none for an unknown name or an index out of range.
[[nodiscard]] std::optional<TTSSpeaker> ttsSpeakerFromName(const QString &name);
[[nodiscard]] std::optional<TTSSpeaker> ttsSpeakerFromIndex(qint64 index);

// The service's read-permission codes and the message shown for each; none for other codes.
[[nodiscard]] std::optional<QString> bookReadMessage(const QString &code);

} // namespace tindral
