/*
 * Turns the speech player's settings into JSON and into a database row, reads them back from the
 * row, and converts the spoken sentence to and from JSON. Settings start from defaults or fromRow,
 * take changes through copyWith and leave through toJson or toCompanion. The voice travels as a
 * name in JSON but as an enum index in the row. Both types have hashes that match their comparison
 * by value, so they can serve as hash keys.
 */
#include "service/models/viewer/tts_models.h"

#include "service/models/base/model_json.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace tindral {

TTSPlayerModel TTSPlayerModel::defaults() { return {TTSSpeaker::yujin, true, 1.0, false}; }

json::OrderedObject TTSPlayerModel::toJson() const
{
    json::OrderedObject json;
    if (speaker)
        json.insert(u"speaker"_s, enumName(*speaker));
    json::put(json, u"is_read_bracket"_s, isReadBracket);
    json::put(json, u"speed"_s, speed);
    json::put(json, u"is_loop"_s, isLoop);
    return json;
}

TTSPlayerModel TTSPlayerModel::copyWith(const Changes &changes) const
{
    // An absent change keeps the current value, so copyWith can't set an option back to absent.
    // Changes holding just speed 1.5 turn the defaults into yujin, true, 1.5, false.
    TTSPlayerModel copy = *this;
    if (changes.isLoop)
        copy.isLoop = changes.isLoop;
    if (changes.isReadBracket)
        copy.isReadBracket = changes.isReadBracket;
    if (changes.speaker)
        copy.speaker = changes.speaker;
    if (changes.speed)
        copy.speed = changes.speed;
    return copy;
}

Companion TTSPlayerModel::toCompanion(const QString &memberSeq) const
{
    Companion row;
    row.set(u"member_seq"_s, std::optional<QString>(memberSeq));
    // The index is the enumerator's position: yujin is stored as 0, sarah as 5. Reordering the
    // enum would give existing rows another voice.
    row.set(u"speaker"_s, speaker ? std::optional<qint64>(static_cast<qint64>(*speaker)) : std::nullopt);
    row.set(u"is_read_bracket"_s, isReadBracket);
    row.set(u"speed"_s, speed);
    row.set(u"is_loop"_s, isLoop);
    return row;
}

TTSPlayerModel TTSPlayerModel::fromRow(const RowValues &row)
{
    TTSPlayerModel player;
    if (const std::optional<qint64> index = row.integer(u"speaker"_s)) {
        player.speaker = ttsSpeakerFromIndex(*index);
        // Index 5 gives sarah, while 6 or -1 gives none and throws. A row without a speaker value
        // skips this check and leaves the voice absent.
        if (!player.speaker)
            throw RowError(QStringLiteral("voice index %1 is out of range").arg(*index));
    }
    player.isReadBracket = row.flag(u"is_read_bracket"_s);
    player.speed = row.real(u"speed"_s);
    player.isLoop = row.flag(u"is_loop"_s);
    return player;
}

std::size_t qHash(const TTSPlayerModel &player, std::size_t seed)
{
    // -1 keeps an absent voice apart from yujin, which is 0. The has_value flags do the same for
    // the other options, so an absent speed and a speed of 0.0 feed different input to the hash.
    return qHashMulti(seed, player.speaker ? int(*player.speaker) : -1, player.isReadBracket.value_or(false),
                      player.isReadBracket.has_value(), player.speed.value_or(0.0), player.speed.has_value(),
                      player.isLoop.value_or(false), player.isLoop.has_value());
}

BookTTSItemModel BookTTSItemModel::fromJson(const QJsonObject &json)
{
    const QJsonValue text = json.value(u"text"_s);
    const QJsonValue cfi = json.value(u"cfi"_s);
    // A missing key yields an undefined value and fails this test as well. Without the test,
    // toString would quietly turn a number or null into an empty text. An empty string is
    // accepted.
    if (!text.isString())
        throw json::JsonTypeError(u"text"_s, "text", text);
    if (!cfi.isString())
        throw json::JsonTypeError(u"cfi"_s, "text", cfi);
    return {text.toString(), cfi.toString()};
}

json::OrderedObject BookTTSItemModel::toJson() const
{
    json::OrderedObject json;
    json.insert(u"text"_s, text);
    json.insert(u"cfi"_s, cfi);
    return json;
}

QString BookTTSItemModel::toString() const { return u"BookTTSItemModel{text: "_s + text + u", cfi: "_s + cfi + u'}'; }

std::size_t qHash(const BookTTSItemModel &item, std::size_t seed) { return qHashMulti(seed, item.text, item.cfi); }

} // namespace tindral
