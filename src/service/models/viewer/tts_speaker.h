#pragma once

// The voices of the speech engine.

#include "service/enums/enum_names.h"

#include <QString>

#include <optional>

namespace tindral {

// Sent by name; stored by index in t_t_s_player. Append only.
enum class TTSSpeaker { yujin, sujin, minjun, maru, richard, sarah };
inline constexpr int kTTSSpeakerCount = enums::countOf<TTSSpeaker>();

[[nodiscard]] QString enumName(TTSSpeaker v);
// None for an unknown name or an index out of range.
[[nodiscard]] std::optional<TTSSpeaker> ttsSpeakerFromName(const QString &name);
[[nodiscard]] std::optional<TTSSpeaker> ttsSpeakerFromIndex(qint64 index);

} // namespace tindral
