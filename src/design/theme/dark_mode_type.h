#pragma once

// The member's appearance choice, with its stored text, title and description.

#include "service/enums/enum_names.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tindral::design {

// A namespace of its own so that QML reads the values by name: DarkMode.DarkModeType.dark.
namespace dark_mode {
Q_NAMESPACE
QML_NAMED_ELEMENT(DarkMode)

// Stored as text in the "theme_mode" preference.
enum class DarkModeType { light, dark, system };
Q_ENUM_NS(DarkModeType)
inline constexpr int kDarkModeTypeCount = enums::countOf<DarkModeType>();

[[nodiscard]] QString enumName(DarkModeType v);
// An unknown value stores no text, and reads as system for its title and description.
[[nodiscard]] QString storedText(DarkModeType v);
[[nodiscard]] QString title(DarkModeType v);
[[nodiscard]] QString description(DarkModeType v);

} // namespace dark_mode

using dark_mode::DarkModeType;
using dark_mode::kDarkModeTypeCount;

// Exact match of a stored text; none for any other text.
[[nodiscard]] std::optional<DarkModeType> darkModeFromStoredText(const QString &text);

} // namespace tindral::design
