#pragma once

#include "platform/key_value_store.h"
#include "service/neighbours/session_preferences.h"
#include "storage/app_database.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::storage {

// Preference keys; the stored document uses exactly these names.
namespace prefkeys {
inline const QString sessionId = QStringLiteral("session_id");
inline const QString memberSeq = QStringLiteral("member_seq");
inline const QString librarySeq = QStringLiteral("library_seq");
inline const QString uuid = QStringLiteral("uuid");
inline const QString adultValid = QStringLiteral("adult_valid");
inline const QString isDevNetwork = QStringLiteral("isDevNetwork");
inline const QString env = QStringLiteral("env");
inline const QString themeMode = QStringLiteral("theme_mode");
inline const QString epubViewerSetting = QStringLiteral("epub_viewer_setting");
inline const QString pdfViewerSetting = QStringLiteral("pdf_viewer_setting");
inline const QString storyImageViewerSetting = QStringLiteral("story_image_viewer_setting");
inline const QString webviewSize = QStringLiteral("webview_size");
inline const QString viewerWindowPosition = QStringLiteral("viewer_window_position");
inline const QString viewerOpacity = QStringLiteral("viewer_opacity");
inline const QString mainWindowSize = QStringLiteral("main_window_size");
inline const QString mainWindowPosition = QStringLiteral("main_window_position");
inline const QString showReviewPopup = QStringLiteral("show_review_popup");
inline const QString showReviewPopupDate = QStringLiteral("show_review_popup_date");
inline const QString showStoryBubble = QStringLiteral("show_story_bubble");
inline const QString showAgreePopup = QStringLiteral("show_agree_popup");
inline const QString memberNickname = QStringLiteral("member_nickname");
inline const QString userActId = QStringLiteral("user_act_id");
inline const QString expiryUserSeq = QStringLiteral("expiry_user_seq");
inline const QString lastVersion = QStringLiteral("last_version");
inline const QString appVersion = QStringLiteral("app_version");
inline const QString buildNumber = QStringLiteral("build_number");
inline const QString comic = QStringLiteral("comic");
inline const QString comicJsPath = QStringLiteral("comic_js_path");
inline const QString epub = QStringLiteral("epub");
inline const QString epubPath = QStringLiteral("epub_path");
inline const QString pdfPath = QStringLiteral("pdf_path");
inline const QString webtoonZip = QStringLiteral("webtoon_zip");
inline const QString storyZip = QStringLiteral("story_zip");
inline const QString spinoffZip = QStringLiteral("spinoff_zip");
inline const QString pdfZip = QStringLiteral("pdf_zip");
inline const QString epubZip = QStringLiteral("epub_zip");
inline const QString readerInstallVersion = QStringLiteral("reader_install_version");
} // namespace prefkeys

// The process-wide preference store: text values under fixed keys, held in memory and written
// as one JSON document into row 1 of preferences_drift. Reads are in-memory lookups; a write
// changes memory at once and then rewrites the row. Only the device uuid lives elsewhere, in the
// platform key-value store.
class PrefHelper final : public SessionPreferences
{
public:
    static constexpr auto kDefaultMainWindowSize = "{\"width\": 900, \"height\": 700}";
    static constexpr auto kKeyValueFileName = "preferences.ini";

    PrefHelper();
    ~PrefHelper() override;

    // Opens (creating or upgrading) the database and loads the document. A document that is not a
    // JSON object is copied whole into a file beside the database and replaced by an empty one.
    // Throws on failure and when called twice. Without arguments it uses db.sqlite and the
    // platform store of the application-support folder.
    void init(std::unique_ptr<AppDatabase> database = {}, std::unique_ptr<platform::KeyValueStore> keyValueStore = {});
    [[nodiscard]] bool isInitialised() const { return m_initialised; }
    [[nodiscard]] AppDatabase &database();

    // Raw access. Throws before init; a member that holds something other than text reads as absent.
    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    void saveData(const QString &key, const QString &value);
    void remove(const QString &key);

    [[nodiscard]] std::optional<QString> getSessionId() const override { return getString(prefkeys::sessionId); }
    void setSessionId(const QString &v) { saveData(prefkeys::sessionId, v); }
    [[nodiscard]] std::optional<QString> getMemberSeq() const override { return getString(prefkeys::memberSeq); }
    void setMemberSeq(const QString &v) { saveData(prefkeys::memberSeq, v); }
    [[nodiscard]] std::optional<QString> getLibrarySeq() const override { return getString(prefkeys::librarySeq); }
    void setLibrarySeq(const QString &v) { saveData(prefkeys::librarySeq, v); }
    [[nodiscard]] bool getAdultValid() const override { return getFlag(prefkeys::adultValid, true); }
    void setAdultValid(bool v) { saveData(prefkeys::adultValid, flagText(v)); }
    [[nodiscard]] bool isDevNetwork() const override { return getFlag(prefkeys::isDevNetwork, false); }
    void setDevNetwork();
    // "production" until init has run.
    [[nodiscard]] QString getEnv() const override;
    void setEnv(const QString &v) override { saveData(prefkeys::env, v); }
    [[nodiscard]] std::optional<QString> getThemeMode() const { return getString(prefkeys::themeMode); }
    void setThemeMode(const QString &v) { saveData(prefkeys::themeMode, v); }
    [[nodiscard]] std::optional<QString> getEpubViewerSetting() const { return getString(prefkeys::epubViewerSetting); }
    void setEpubViewerSetting(const QString &v) { saveData(prefkeys::epubViewerSetting, v); }
    [[nodiscard]] std::optional<QString> getPdfViewerSetting() const { return getString(prefkeys::pdfViewerSetting); }
    void setPdfViewerSetting(const QString &v) { saveData(prefkeys::pdfViewerSetting, v); }
    void removeViewerSettings();
    [[nodiscard]] std::optional<QString> getStoryImageViewerSetting() const
    {
        return getString(prefkeys::storyImageViewerSetting);
    }
    void setStoryImageViewerSetting(const QString &v) { saveData(prefkeys::storyImageViewerSetting, v); }
    [[nodiscard]] std::optional<QString> getWebviewSize() const { return getString(prefkeys::webviewSize); }
    void setWebviewSize(const QString &v) { saveData(prefkeys::webviewSize, v); }
    [[nodiscard]] std::optional<QString> getViewerWindowPosition() const
    {
        return getString(prefkeys::viewerWindowPosition);
    }
    void setViewerWindowPosition(const QString &v) { saveData(prefkeys::viewerWindowPosition, v); }
    [[nodiscard]] std::optional<double> getViewerOpacity() const;
    void setViewerOpacity(double v);
    [[nodiscard]] QString getMainWindowSize() const;
    void setMainWindowSize(double width, double height);
    [[nodiscard]] std::optional<QString> getMainWindowPosition() const
    {
        return getString(prefkeys::mainWindowPosition);
    }
    void setMainWindowPosition(double x, double y);
    [[nodiscard]] bool getShowReviewPopup() const { return getFlag(prefkeys::showReviewPopup, true); }
    void disableReviewPopup() { saveData(prefkeys::showReviewPopup, QStringLiteral("false")); }
    // Throws when the stored text is not a date-time.
    [[nodiscard]] std::optional<QDateTime> getShowReviewPopupDate() const;
    void setShowReviewPopupDate(const QDateTime &moment);
    [[nodiscard]] bool getShowStoryBubble() const { return getFlag(prefkeys::showStoryBubble, true); }
    void setShowStoryBubble(bool v) { saveData(prefkeys::showStoryBubble, flagText(v)); }
    [[nodiscard]] bool getShowAgreePopup() const { return getFlag(prefkeys::showAgreePopup, true); }
    void disableAgreePopup() { saveData(prefkeys::showAgreePopup, QStringLiteral("false")); }
    void removeShowAgreePopup() { remove(prefkeys::showAgreePopup); }
    [[nodiscard]] std::optional<QString> getMemberNickname() const { return getString(prefkeys::memberNickname); }
    void setMemberNickname(const QString &v) { saveData(prefkeys::memberNickname, v); }
    [[nodiscard]] std::optional<QString> getUserActId() const override { return getString(prefkeys::userActId); }
    void setUserActId(const QString &v) { saveData(prefkeys::userActId, v); }
    [[nodiscard]] std::optional<QString> getExpiryUserSeq() const { return getString(prefkeys::expiryUserSeq); }
    void setExpiryUserSeq(const QString &v) { saveData(prefkeys::expiryUserSeq, v); }
    void removeExpiryUserSeq() { remove(prefkeys::expiryUserSeq); }
    [[nodiscard]] std::optional<QString> getLastVersion() const { return getString(prefkeys::lastVersion); }
    void setLastVersion(const QString &v) { saveData(prefkeys::lastVersion, v); }
    void setAppVersion(const QString &v) { saveData(prefkeys::appVersion, v); }
    void setBuildNumber(const QString &v) { saveData(prefkeys::buildNumber, v); }
    [[nodiscard]] std::optional<QString> getComic() const { return getString(prefkeys::comic); }
    void setComic(const QString &v) { saveData(prefkeys::comic, v); }
    void setComicJsPath(const QString &v) { saveData(prefkeys::comicJsPath, v); }
    [[nodiscard]] std::optional<QString> getEpub() const { return getString(prefkeys::epub); }
    void setEpub(const QString &v) { saveData(prefkeys::epub, v); }
    [[nodiscard]] std::optional<QString> getEpubPath() const { return getString(prefkeys::epubPath); }
    void setEpubPath(const QString &v) { saveData(prefkeys::epubPath, v); }
    [[nodiscard]] std::optional<QString> getPdfPath() const { return getString(prefkeys::pdfPath); }
    [[nodiscard]] std::optional<QString> getWebtoonZip() const { return getString(prefkeys::webtoonZip); }
    void setWebtoonZip(const QString &v) { saveData(prefkeys::webtoonZip, v); }
    [[nodiscard]] std::optional<QString> getStoryZip() const { return getString(prefkeys::storyZip); }
    void setStoryZip(const QString &v) { saveData(prefkeys::storyZip, v); }
    [[nodiscard]] std::optional<QString> getSpinoffZip() const { return getString(prefkeys::spinoffZip); }
    void setSpinoffZip(const QString &v) { saveData(prefkeys::spinoffZip, v); }
    [[nodiscard]] std::optional<QString> getPdfZip() const { return getString(prefkeys::pdfZip); }
    void setPdfZip(const QString &v) { saveData(prefkeys::pdfZip, v); }
    [[nodiscard]] std::optional<QString> getEpubZip() const { return getString(prefkeys::epubZip); }
    void setEpubZip(const QString &v) { saveData(prefkeys::epubZip, v); }
    [[nodiscard]] std::optional<QString> getReaderInstallVersion() const
    {
        return getString(prefkeys::readerInstallVersion);
    }
    void setReaderInstallVersion(const QString &v) { saveData(prefkeys::readerInstallVersion, v); }

    // The device uuid, kept in the platform key-value store; an older document copy is moved there.
    [[nodiscard]] std::optional<QString> getUUID();
    void setUUID(const QString &uuid);
    // A login link's four values, stored together or not at all: throws, with every value as it
    // was before, when the document or the uuid cannot be written.
    void setLoginData(const QString &sessionId, const QString &memberSeq, const QString &librarySeq,
                      const QString &uuid);
    // Logout: session, member, library, both uuid copies and the adult flag.
    void removeLoginData();

    [[nodiscard]] static QString flagText(bool value)
    {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    }
    // "Y"/"y"/"true" and "N"/"n"/"false"; anything else is the default.
    [[nodiscard]] static bool readFlag(const std::optional<QString> &text, bool defaultValue);

private:
    [[nodiscard]] bool getFlag(const QString &key, bool defaultValue) const
    {
        return readFlag(getString(key), defaultValue);
    }
    void requireInitialised() const;
    void loadData();
    // The file it wrote; throws, leaving the row alone, when the copy cannot be made.
    [[nodiscard]] QString keepDocumentAside();
    void writeDocument();

    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<platform::KeyValueStore> m_keyValueStore;
    QJsonObject m_lastMap;
    mutable QSet<QString> m_reportedKeys; // members found not to be text, logged once each
    bool m_initialised = false;
};

} // namespace tindral::storage
