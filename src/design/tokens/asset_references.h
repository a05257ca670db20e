#pragma once

// Typed references to the design system's fixed pictures, and the icon factories: each draws
// one asset at a fixed square size, themed (the path follows the current asset set) or fixed.

#include "design/tokens/custom_assets.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace tindral::design {

struct AssetGenImage
{
    QString path;
    QStringList flavors;
};

struct SvgGenImage
{
    QString path;
    bool isVecFormat = false;
};

namespace assets {
inline const AssetGenImage icBookEmpty{assetPath("ic_book_empty.png")};
inline const AssetGenImage icCheckBoxOff{assetPath("ic_check_box_off.png")};
inline const AssetGenImage icCheckBoxOn{assetPath("ic_check_box_on.png")};
inline const AssetGenImage icLogo{assetPath("ic_logo.png")};
inline const AssetGenImage icPagoraLogo{assetPath("ic_pagora_logo.png")};
inline const AssetGenImage icUnsupport{assetPath("ic_unsupport.png")};
inline const AssetGenImage iconAlertFilled16{assetPath("icon-alert_filled-16.png")};
inline const AssetGenImage iconBookmarkEmpty242{assetPath("icon-bookmark_empty-24_2.png")};
inline const AssetGenImage iconCheckBox24{assetPath("icon-check_box-24.png")};
inline const AssetGenImage iconCheckBoxEmpty24{assetPath("icon-check_box_empty-24.png")};
inline const AssetGenImage iconDownload241{assetPath("icon-download-24_1.png")};
inline const AssetGenImage iconDownloadedInDesktop241{assetPath("icon-downloaded_inDesktop-24_1.png")};
inline const AssetGenImage iconRefresh242{assetPath("icon-refresh-24_2.png")};
inline const AssetGenImage iconProgressStop{assetPath("icon_progress_stop.png")};
inline const AssetGenImage imgAdultCover{assetPath("img_adult_cover.png")};
inline const AssetGenImage imgBookandgirl280{assetPath("img_bookandgirl_280.png")};
inline const AssetGenImage imgIntro{assetPath("img_intro.png")};
inline const AssetGenImage imgReviewPopup{assetPath("img_review_popup.png")};
inline const AssetGenImage imgShelfAppbarBackground{assetPath("img_shelf_appbar_background.png")};
inline const AssetGenImage introLogo{assetPath("intro_logo.png")};
inline const AssetGenImage noThumbnail{assetPath("no_thumbnail.png")};

inline const SvgGenImage icBadgeAdult{assetPath("ic_badge_adult.svg")};
inline const SvgGenImage icBadgeAudio{assetPath("ic_badge_audio.svg")};
inline const SvgGenImage icBadgeBlank{assetPath("ic_badge_blank.svg")};
inline const SvgGenImage icBadgeChat{assetPath("ic_badge_chat.svg")};
inline const SvgGenImage iconFav{assetPath("icon_fav.svg")};
inline const SvgGenImage only{assetPath("only.svg")};
} // namespace assets

[[nodiscard]] std::span<const AssetGenImage *const> rasterReferences();
[[nodiscard]] std::span<const SvgGenImage *const> vectorReferences();
// Pictures that screens name by path rather than through a reference.
[[nodiscard]] QStringList screenPicturePaths();

enum class IconTint { none, white, text03 };

struct IconFactory
{
    int size;
    std::optional<AssetToken> themed; // set: the path comes from the current asset set
    const char *file; // otherwise this file below kAssetRoot
    IconTint tint;
    const char *shownOn;
};

[[nodiscard]] std::span<const IconFactory> iconFactoryTable();
[[nodiscard]] QString iconPath(const IconFactory &icon, const CustomAssets &assets);

} // namespace tindral::design
