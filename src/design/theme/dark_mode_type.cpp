/*
 * Translates the appearance choice to its stored name and display texts, and a stored name back to
 * the choice. The three tables are indexed by enumerator value, so their rows must stay in the
 * order light, dark, system.
 */
#include "design/theme/dark_mode_type.h"

namespace tindral::design {
namespace {

constexpr std::array kDarkModeNames{"light", "dark", "system"};
static_assert(enums::covers(kDarkModeNames, kDarkModeTypeCount));
constexpr std::array kDarkModeTitles{"라이트 모드", "다크 모드", "시스템 설정에 따름"};
static_assert(enums::covers(kDarkModeTitles, kDarkModeTypeCount));
constexpr std::array kDarkModeDescriptions{"기본적으로 제공되는 흰 배경의 화면입니다.",
                                           "검은 배경으로 눈의 피로도를 줄여주는 모드입니다.",
                                           "시스템 디스플레이 설정에 따라\n라이트/다크 모드로 자동 전환됩니다."};
static_assert(enums::covers(kDarkModeDescriptions, kDarkModeTypeCount));

} // namespace

namespace dark_mode {

QString enumName(DarkModeType v) { return enums::nameFrom(kDarkModeNames, v); }
// The saved text is the enum name itself, so renaming a row makes choices saved earlier
// unreadable.
QString storedText(DarkModeType v) { return enumName(v); }
QString title(DarkModeType v) { return QString::fromUtf8(enums::entryOr(kDarkModeTitles, v, DarkModeType::system)); }
QString description(DarkModeType v)
{
    return QString::fromUtf8(enums::entryOr(kDarkModeDescriptions, v, DarkModeType::system));
}

} // namespace dark_mode

std::optional<DarkModeType> darkModeFromStoredText(const QString &text)
{
    for (int i = 0; i < kDarkModeTypeCount; ++i) {
        // Case counts: "dark" matches at i = 1, while "Dark" runs through the loop to nullopt.
        if (text == QLatin1String(kDarkModeNames[std::size_t(i)]))
            return static_cast<DarkModeType>(i);
    }
    return std::nullopt;
}

} // namespace tindral::design
