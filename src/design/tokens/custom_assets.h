#pragma once

// The themed icon paths: 44 asset paths in a light and a dark set. Paths are relative to the
// design system's asset root and all begin "assets/images/".

#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <span>

namespace tindral::design {

inline constexpr auto kAssetRoot = "assets/images/";

enum class AssetToken {
    addPost,
    menu,
    searchGlass,
    arrowRight24,
    arrowRight24Bold,
    arrowBottom24,
    pen24,
    calendar,
    viewerList,
    star,
    heart24,
    post,
    publish,
    review,
    profile,
    lock,
    heart16,
    questionMark,
    share16,
    share24,
    likeBook,
    likeWriter,
    likeKeyword,
    info16,
    info24,
    download,
    downloadedInDesktop,
    highlightFilled,
    clock36,
    paperbook36,
    statisticsRoutine36,
    more,
    trash,
    statisticsBook,
    statisticsTime,
    statisticsRoutine,
    arrowRight16,
    refresh16,
    close24,
    tabFeed,
    tabSearch,
    tabShelf,
    tabToday,
    tabWebtoon,
};
inline constexpr int kAssetTokenCount = 44;

struct AssetTokenInfo
{
    AssetToken token;
    const char *field;
    const char *light; // file name below kAssetRoot
    const char *dark;
};

[[nodiscard]] std::span<const AssetTokenInfo> assetTokenTable();
[[nodiscard]] std::optional<AssetToken> assetTokenByField(const QString &field);

// "assets/images/" + file name.
[[nodiscard]] QString assetPath(const char *fileName);
// The Qt resource URL of an asset path ("qrc:/assets/images/…").
[[nodiscard]] QUrl assetUrl(const QString &path);
// The resource file path of an asset path (":/assets/images/…").
[[nodiscard]] QString assetResourcePath(const QString &path);

class CustomAssets final
{
public:
    [[nodiscard]] static const CustomAssets &light();
    [[nodiscard]] static const CustomAssets &dark();

    [[nodiscard]] const QString &path(AssetToken token) const { return m_paths[std::size_t(token)]; }

    // Paths do not interpolate: this set, whatever other and t are.
    [[nodiscard]] CustomAssets lerp(const CustomAssets *other, double t) const;

    bool operator==(const CustomAssets &) const = default;

private:
    CustomAssets() = default;
    std::array<QString, kAssetTokenCount> m_paths;
};

} // namespace tindral::design
