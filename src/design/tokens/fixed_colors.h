#pragma once

// Colours that components draw with that do not follow the theme (the same in light and dark).

#include <QColor>

#include <array>

namespace tindral::design {

struct FixedColor
{
    const char *name;
    QRgb value;
};

inline constexpr std::array<FixedColor, 18> kFixedColors{{
    {"white", 0xFFFFFFFF}, // text on danger, cancel and tertiary buttons; the web view's loading cover
    {"black", 0xFF000000},
    {"primaryButtonText", 0xFF242424}, // text on primary fills, the same in both themes
    {"dialogBarrier", 0x8A000000}, // behind dialogs: black at 54 %
    {"overlayBarrier", 0xB3000000}, // behind the modal overlays: black at 70 %
    {"toastBox", 0xCC000000}, // toast and download notice: black at 80 %
    {"spinnerTrack", 0x80F2C641},
    {"spinnerIndicator", 0xFFFFEB60},
    {"speechBubble", 0xFFA451F7},
    {"buttonShadowNear", 0x28000000},
    {"buttonShadowFar", 0x14000000},
    {"showcaseToggle", 0xFFBDBDBD}, // showcase page
    {"showcaseChipText", 0xFF2196F3},
    {"showcaseChipBox", 0xFFE3F2FD},
    {"showcaseRule", 0xFFDFDFDF},
    {"showcaseDarkPage", 0xFF171717},
    {"showcaseDarkText", 0xFFFBFBFB},
    {"showcaseLightText", 0xFF242424},
}};

} // namespace tindral::design
