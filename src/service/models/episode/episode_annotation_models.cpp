#include "service/models/episode/episode_annotation_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

constexpr auto kDateTextFormat = "yyyy-MM-dd HH:mm:ss";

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
        if (!value.isString())
            continue;
        QDateTime parsed = QDateTime::fromString(value.toString(), QLatin1String(kDateTextFormat));
        if (!parsed.isValid())
            continue;
        parsed.setTimeSpec(Qt::LocalTime);
        json.insert(key, parsed.toSecsSinceEpoch());
    }
    return json;
}

template<class T>
void replaceIfGiven(std::optional<T> &field, const std::optional<T> &given)
{
    if (given)
        field = given;
}

} // namespace

// EpisodeBookmarkModel

EpisodeBookmarkModel EpisodeBookmarkModel::fromJson(const QJsonObject &json)
{
    EpisodeBookmarkModel bookmark;
    fields::readJson(bookmark, normaliseTimes(json), kBookmarkFields);
    return bookmark;
}

json::OrderedObject EpisodeBookmarkModel::toJson() const
{
    return fields::toJson(*this, kBookmarkFields, fields::Absent::asNull);
}

EpisodeBookmarkModel EpisodeBookmarkModel::copyWith(const Changes &changes) const
{
    EpisodeBookmarkModel copy = *this;
    replaceIfGiven(copy.deleteYn, changes.deleteYn);
    replaceIfGiven(copy.episodeUuid, changes.episodeUuid);
    replaceIfGiven(copy.syncTime, changes.syncTime);
    replaceIfGiven(copy.updatedAt, changes.updatedAt);
    copy.isPushed = true;
    return copy;
}

Companion EpisodeBookmarkModel::toCompanion(const RowUpdates &updates) const
{
    Companion row = fields::toRow(*this, kBookmarkFields);
    fields::replaceColumn(row, u"sync_time", updates.syncTimeUpdated);
    fields::replaceColumn(row, u"delete_yn", updates.deleteYnUpdated);
    fields::replaceColumn(row, u"updated_at", updates.updatedAtUpdated);
    fields::replaceColumn(row, u"is_pushed", updates.isPushedUpdated);
    return row;
}

EpisodeBookmarkModel EpisodeBookmarkModel::fromRow(const RowValues &row)
{
    EpisodeBookmarkModel bookmark;
    fields::readRow(bookmark, row, kBookmarkFields);
    return bookmark;
}

QString EpisodeBookmarkModel::toString() const
{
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
    EpisodeHighlightModel highlight;
    fields::readJson(highlight, normaliseTimes(json), kHighlightFields);
    return highlight;
}

void EpisodeHighlightModel::clearEmptyMemo()
{
    if (memo && memo->isEmpty())
        memo.reset();
}

json::OrderedObject EpisodeHighlightModel::toJson() const
{
    EpisodeHighlightModel sent = *this;
    sent.clearEmptyMemo();
    return fields::toJson(sent, kHighlightFields, fields::Absent::asNull);
}

EpisodeHighlightModel EpisodeHighlightModel::copyWith(const Changes &changes) const
{
    EpisodeHighlightModel copy = *this;
    replaceIfGiven(copy.deleteYn, changes.deleteYn);
    replaceIfGiven(copy.episodeUuid, changes.episodeUuid);
    replaceIfGiven(copy.location, changes.location);
    replaceIfGiven(copy.syncTime, changes.syncTime);
    replaceIfGiven(copy.updatedAt, changes.updatedAt);
    copy.isPushed = true;
    return copy;
}

Companion EpisodeHighlightModel::toCompanion(const RowUpdates &updates) const
{
    Companion row = fields::toRow(*this, kHighlightFields);
    fields::replaceColumn(row, u"delete_yn", updates.deleteYnUpdated);
    fields::replaceColumn(row, u"memo", updates.memoUpdated);
    fields::replaceColumn(row, u"sync_time", updates.syncTimeUpdated);
    fields::replaceColumn(row, u"color", updates.colorUpdated);
    fields::replaceColumn(row, u"updated_at", updates.updatedAtUpdated);
    fields::replaceColumn(row, u"is_pushed", updates.isPushedUpdated);
    return row;
}

EpisodeHighlightModel EpisodeHighlightModel::fromRow(const RowValues &row)
{
    EpisodeHighlightModel highlight;
    fields::readRow(highlight, row, kHighlightFields);
    return highlight;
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
