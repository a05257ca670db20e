#pragma once

// The text-to-speech player settings and the sentence being spoken.

#include "service/json/ordered_json.h"
#include "service/models/base/row_values.h"
#include "service/models/viewer/tts_speaker.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <optional>

namespace tindral {

// The member's player settings; compared by value. No JSON reader: the reader page reports changed
// options in a message of its own and the player applies them through copyWith.
struct TTSPlayerModel final
{
    std::optional<TTSSpeaker> speaker; // written by name
    std::optional<bool> isReadBracket;
    std::optional<double> speed; // 1.0 is normal
    std::optional<bool> isLoop;

    struct Changes
    {
        std::optional<bool> isLoop;
        std::optional<bool> isReadBracket;
        std::optional<TTSSpeaker> speaker;
        std::optional<double> speed;
    };

    // The settings in force before anything is stored.
    [[nodiscard]] static TTSPlayerModel defaults();

    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] TTSPlayerModel copyWith(const Changes &changes) const;
    // The member's row; the voice is stored by its index.
    [[nodiscard]] Companion toCompanion(const QString &memberSeq) const;
    // A voice index out of range throws RowError.
    [[nodiscard]] static TTSPlayerModel fromRow(const RowValues &row);

    friend bool operator==(const TTSPlayerModel &, const TTSPlayerModel &) = default;
};

[[nodiscard]] std::size_t qHash(const TTSPlayerModel &player, std::size_t seed = 0);

// The sentence being spoken and its position; compared by value.
struct BookTTSItemModel final
{
    QString text;
    QString cfi;

    // Both keys must be texts; otherwise json::JsonTypeError.
    [[nodiscard]] static BookTTSItemModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] BookTTSItemModel copyWith(const QString &newCfi) const { return {text, newCfi}; }
    [[nodiscard]] QString toString() const;

    friend bool operator==(const BookTTSItemModel &, const BookTTSItemModel &) = default;
};

[[nodiscard]] std::size_t qHash(const BookTTSItemModel &item, std::size_t seed = 0);

} // namespace tindral
