/*
 * Moves an episode's bookmarks, highlights and reading position between the service's JSON and
 * database rows. Field tables tie keys to members, and the same table drives the JSON reader, the
 * JSON writer and the row functions. Incoming JSON goes through normaliseTimes before the table
 * read, since the time members hold numbers. Bookmarks and highlights use the annotations helpers,
 * which also take row updates and make pushed copies; the position has neither and calls the field
 * functions directly.
 */
#include "service/models/episode/episode_annotation_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// One space between date and time and no zone; a text with "T" in the middle does not match.
constexpr auto kDateTextFormat = "yyyy-MM-dd HH:mm:ss";

// The key serves as JSON key and as column name alike, so renaming one changes both what the
// service sees and the column that is stored.
constexpr Field<EpisodeBookmarkModel> kBookmarkFields[] = {
    {u"episode_uuid", &EpisodeBookmarkModel::episodeUuid, stored},
    {u"location", &EpisodeBookmarkModel::location, stored},
    {u"preview", &EpisodeBookmarkModel::preview, stored},
    {u"chapter", &EpisodeBookmarkModel::chapter, stored},
    {u"sync_time", &EpisodeBookmarkModel::syncTime, stored},
    {u"delete_yn", &EpisodeBookmarkModel::deleteYn, stored | yn},
    {u"updated_at", &EpisodeBookmarkModel::updatedAt, stored},
    {u"is_pushed", &EpisodeBookmarkModel::isPushed, stored},
};

constexpr Field<EpisodeHighlightModel> kHighlightFields[] = {
    {u"episode_uuid", &EpisodeHighlightModel::episodeUuid, stored},
    {u"preview", &EpisodeHighlightModel::preview, stored},
    {u"delete_yn", &EpisodeHighlightModel::deleteYn, stored | yn},
    {u"memo", &EpisodeHighlightModel::memo, stored},
    {u"sync_time", &EpisodeHighlightModel::syncTime, stored},
    {u"color", &EpisodeHighlightModel::color, stored},
    {u"location", &EpisodeHighlightModel::location, stored},
    {u"updated_at", &EpisodeHighlightModel::updatedAt, stored},
    {u"is_pushed", &EpisodeHighlightModel::isPushed, stored},
};

using BookmarkChanges = EpisodeBookmarkModel::Changes;
// Pairs the members of Changes with the fields they replace. copyWith hands over this table, so a
// new member of Changes needs a pair here; location, preview and chapter have none and cannot be
// changed through copyWith.
constexpr annotations::Change<EpisodeBookmarkModel> kBookmarkChanges[] = {
    {&BookmarkChanges::deleteYn, &EpisodeBookmarkModel::deleteYn},
    {&BookmarkChanges::episodeUuid, &EpisodeBookmarkModel::episodeUuid},
    {&BookmarkChanges::syncTime, &EpisodeBookmarkModel::syncTime},
    {&BookmarkChanges::updatedAt, &EpisodeBookmarkModel::updatedAt},
};

using HighlightChanges = EpisodeHighlightModel::Changes;
constexpr annotations::Change<EpisodeHighlightModel> kHighlightChanges[] = {
    {&HighlightChanges::deleteYn, &EpisodeHighlightModel::deleteYn},
    {&HighlightChanges::episodeUuid, &EpisodeHighlightModel::episodeUuid},
    {&HighlightChanges::location, &EpisodeHighlightModel::location},
    {&HighlightChanges::syncTime, &EpisodeHighlightModel::syncTime},
    {&HighlightChanges::updatedAt, &EpisodeHighlightModel::updatedAt},
};

// `delete_yn` goes without the `yn` flag here; copying the flag over from the tables above would
// turn a JSON boolean into "Y"/"N" text.
constexpr Field<EpisodeHistoryModel> kHistoryFields[] = {
    {u"episode_uuid", &EpisodeHistoryModel::episodeUuid, stored},
    {u"location_percent", &EpisodeHistoryModel::locationPercent, stored | decimalText},
    {u"location", &EpisodeHistoryModel::location, stored},
    {u"sync_time", &EpisodeHistoryModel::syncTime, stored},
    {u"delete_yn", &EpisodeHistoryModel::deleteYn, stored},
    {u"updated_at", &EpisodeHistoryModel::updatedAt, stored},
};

// The position table keeps the percentage last.
constexpr auto kHistoryColumnOrder = columnOrder(kHistoryFields,
                                                 {
                                                     u"episode_uuid",
                                                     u"location",
                                                     u"sync_time",
                                                     u"delete_yn",
                                                     u"updated_at",
                                                     u"location_percent",
                                                 });

// Times may come as local date texts; a text that does not parse stays and fails the read.
QJsonObject normaliseTimes(QJsonObject json)
{
    for (const QString &key : {u"sync_time"_s, u"updated_at"_s}) {
        const QJsonValue value = json.value(key);
        // Numbers and null pass through as they came, and a missing key reads as undefined, so it
        // is not added.
        if (!value.isString())
            continue;
        QDateTime parsed = QDateTime::fromString(value.toString(), QLatin1String(kDateTextFormat));
        if (!parsed.isValid())
            continue;
        // Takes the clock reading as the device's zone without shifting it: "1970-01-02 00:00:00"
        // at UTC+9 becomes 54000, nine hours short of 86400.
        parsed.setTimeSpec(Qt::LocalTime);
        json.insert(key, parsed.toSecsSinceEpoch());
    }
    return json;
}

} // namespace

// EpisodeBookmarkModel

EpisodeBookmarkModel EpisodeBookmarkModel::fromJson(const QJsonObject &json)
{
    // Times are normalised first because syncTime and updatedAt are integers, and a date text left
    // in place would fail the read.
    return annotations::fromJson<EpisodeBookmarkModel>(normaliseTimes(json), kBookmarkFields);
}

json::OrderedObject EpisodeBookmarkModel::toJson() const
{
    return fields::toJson(*this, kBookmarkFields, fields::Absent::asNull);
}

EpisodeBookmarkModel EpisodeBookmarkModel::copyWith(const Changes &changes) const
{
    return annotations::pushedCopy(*this, changes, kBookmarkChanges);
}

Companion EpisodeBookmarkModel::toCompanion(const RowUpdates &updates) const
{
    return annotations::toCompanion(*this, kBookmarkFields, updates);
}

EpisodeBookmarkModel EpisodeBookmarkModel::fromRow(const RowValues &row)
{
    // Rows skip normaliseTimes, so the time columns must hold seconds already.
    return annotations::fromRow<EpisodeBookmarkModel>(row, kBookmarkFields);
}

QString EpisodeBookmarkModel::toString() const
{
    // The members are listed by hand, not taken from kBookmarkFields, so a new field has to be
    // added here as well.
    return TextForm(QString())
        .add("episodeUuid", episodeUuid)
        .add("location", location)
        .add("preview", preview)
        .add("chapter", chapter)
        .add("syncTime", syncTime)
        .add("deleteYn", deleteYn)
        .add("updatedAt", updatedAt)
        .add("isPushed", isPushed)
        .str();
}

// EpisodeHighlightModel

EpisodeHighlightModel EpisodeHighlightModel::fromJson(const QJsonObject &json)
{
    return annotations::fromJson<EpisodeHighlightModel>(normaliseTimes(json), kHighlightFields);
}

void EpisodeHighlightModel::clearEmptyMemo()
{
    // A memo of length zero is dropped, one holding a single space is kept, and a memo that is
    // none stays none.
    if (memo && memo->isEmpty())
        memo.reset();
}

json::OrderedObject EpisodeHighlightModel::toJson() const
{
    // Clears the memo in a copy, so this highlight keeps its empty text. toCompanion does not
    // clear it; a caller that wants none in the row calls clearEmptyMemo first.
    EpisodeHighlightModel sent = *this;
    sent.clearEmptyMemo();
    return fields::toJson(sent, kHighlightFields, fields::Absent::asNull);
}

EpisodeHighlightModel EpisodeHighlightModel::copyWith(const Changes &changes) const
{
    return annotations::pushedCopy(*this, changes, kHighlightChanges);
}

Companion EpisodeHighlightModel::toCompanion(const RowUpdates &updates) const
{
    return annotations::toCompanion(*this, kHighlightFields, updates);
}

EpisodeHighlightModel EpisodeHighlightModel::fromRow(const RowValues &row)
{
    return annotations::fromRow<EpisodeHighlightModel>(row, kHighlightFields);
}

QString EpisodeHighlightModel::toString() const
{
    return TextForm(QString())
        .add("episodeUuid", episodeUuid)
        .add("preview", preview)
        .add("deleteYn", deleteYn)
        .add("memo", memo)
        .add("syncTime", syncTime)
        .add("color", color)
        .add("location", location)
        .add("updatedAt", updatedAt)
        .add("isPushed", isPushed)
        .str();
}

// EpisodeHistoryModel

EpisodeHistoryModel EpisodeHistoryModel::fromJson(const QJsonObject &json)
{
    EpisodeHistoryModel history;
    fields::readJson(history, normaliseTimes(json), kHistoryFields);
    return history;
}

json::OrderedObject EpisodeHistoryModel::toJson() const
{
    return fields::toJson(*this, kHistoryFields, fields::Absent::asNull);
}

// kHistoryColumnOrder names the same six keys as the table, so a stored field added to one belongs
// in the other too.
Companion EpisodeHistoryModel::toCompanion() const { return fields::toRow(*this, kHistoryFields, kHistoryColumnOrder); }

EpisodeHistoryModel EpisodeHistoryModel::fromRow(const RowValues &row)
{
    EpisodeHistoryModel history;
    fields::readRow(history, row, kHistoryFields);
    return history;
}

QString EpisodeHistoryModel::toString() const
{
    return TextForm(QString())
        .add("episodeUuid", episodeUuid)
        .add("locationPercent", locationPercent)
        .add("location", location)
        .add("syncTime", syncTime)
        .add("deleteYn", deleteYn)
        .add("updatedAt", updatedAt)
        .str();
}

} // namespace tindral
