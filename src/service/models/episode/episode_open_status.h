#pragma once

// The outcome of the check before an episode is opened or downloaded.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral {

enum class EpisodeOpenStatus { ok, noSummary, downloading, noSaveDevice, orderCheckFail, alreadyDownload };
inline constexpr int kEpisodeOpenStatusCount = enums::countOf<EpisodeOpenStatus>();

[[nodiscard]] QString enumName(EpisodeOpenStatus v);
// The message shown for it; a value outside the enum reads as ok (no message).
[[nodiscard]] QString message(EpisodeOpenStatus v);

} // namespace tindral
