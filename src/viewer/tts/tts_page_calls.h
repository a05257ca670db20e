#pragma once

// The viewer window's read-aloud calls into its reader page: each hands the page the current
// sentence's CFI and the player settings and asks for the sentence after (or before) it. Nothing
// runs without an open window.

#include "service/container/container.h"
#include "viewer/tts/tts_state.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>

namespace tindral::viewer {

inline constexpr auto kLoadTtsPlayerOption = "window.loadTtsPlayerOption";
inline constexpr auto kPrevLoadTtsPlayerOption = "window.prevLoadTtsPlayerOption";

// The page's message "initTts" ({cfi}): the CFI becomes current, and the page is asked for the
// next sentence, with "null" settings when none can be loaded.
QCoro::Task<void> initTts(Container &container, QJsonValue message);
// Ask for the next or the previous sentence; nothing without stored settings.
QCoro::Task<void> loadNextTts(Container &container);
QCoro::Task<void> loadPrevTts(Container &container);
// A status from the engine: a FINISH asks for the next sentence (not awaited); then it is stored.
void onTtsStatus(Container &container, TtsStatus status);

// The call's script: the function with one JSON object of texts {cfi, speaker, speed, isLoop,
// parens}; settings none gives "null" for each.
[[nodiscard]] QString ttsOptionScript(const char *function, const QString &cfi,
                                      const std::optional<TTSPlayerModel> &settings);

} // namespace tindral::viewer
