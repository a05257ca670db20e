/*
 * Maps voices to names and back, and turns stored indices into voices after a range check.
 */
#include "service/models/viewer/tts_speaker.h"

namespace tindral {
namespace {

// Position i must name enumerator i: the lookup by name casts the matching position straight to
// the enum.
constexpr std::array kTTSSpeakerNames{"yujin", "sujin", "minjun", "maru", "richard", "sarah"};
static_assert(enums::covers(kTTSSpeakerNames, kTTSSpeakerCount));

} // namespace

QString enumName(TTSSpeaker v) { return enums::nameFrom(kTTSSpeakerNames, v); }

std::optional<TTSSpeaker> ttsSpeakerFromName(const QString &name)
{
    for (int i = 0; i < kTTSSpeakerCount; ++i) {
        if (name == QLatin1String(kTTSSpeakerNames[std::size_t(i)]))
            return static_cast<TTSSpeaker>(i);
    }
    return std::nullopt;
}

std::optional<TTSSpeaker> ttsSpeakerFromIndex(qint64 index)
{
    // Six voices allow 0 to 5. The test runs on the full qint64, before the cast could narrow it.
    if (index < 0 || index >= kTTSSpeakerCount)
        return std::nullopt;
    return static_cast<TTSSpeaker>(index);
}

} // namespace tindral
