#include "service/models/episode/episode_annotation_models.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

constexpr auto kDateTextFormat = "yyyy-MM-dd HH:mm:ss";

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
std::optional<T> givenOr(const std::optional<T> &given, const std::optional<T> &field)
{
    return given ? given : field;
}

template<class T>
void replaceIfGiven(std::optional<T> &field, const std::optional<T> &given)
{
    if (given)
        field = given;
}

} // namespace

// EpisodeBookmarkModel

EpisodeBookmarkModel EpisodeBookmarkModel::fromJson(const QJsonObject &input)
{
    const QJsonObject json = normaliseTimes(input);
    EpisodeBookmarkModel bookmark;
    bookmark.episodeUuid = json::readString(json, u"episode_uuid"_s);
    bookmark.location = json::readString(json, u"location"_s);
    bookmark.preview = json::readString(json, u"preview"_s);
    bookmark.chapter = json::readString(json, u"chapter"_s);
    bookmark.syncTime = json::readInt(json, u"sync_time"_s);
    bookmark.deleteYn = json::readYn(json, u"delete_yn"_s);
    bookmark.updatedAt = json::readInt(json, u"updated_at"_s);
    bookmark.isPushed = json::readBool(json, u"is_pushed"_s);
    return bookmark;
}

json::OrderedObject EpisodeBookmarkModel::toJson() const
{
    json::OrderedObject json;
    json::putOrNull(json, u"episode_uuid"_s, episodeUuid);
    json::putOrNull(json, u"location"_s, location);
    json::putOrNull(json, u"preview"_s, preview);
    json::putOrNull(json, u"chapter"_s, chapter);
    json::putOrNull(json, u"sync_time"_s, syncTime);
    json::putYnOrNull(json, u"delete_yn"_s, deleteYn);
    json::putOrNull(json, u"updated_at"_s, updatedAt);
    json::putOrNull(json, u"is_pushed"_s, isPushed);
    return json;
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
    Companion row;
    row.set(u"episode_uuid"_s, episodeUuid);
    row.set(u"location"_s, location);
    row.set(u"preview"_s, preview);
    row.set(u"chapter"_s, chapter);
    row.set(u"sync_time"_s, givenOr(updates.syncTimeUpdated, syncTime));
    row.set(u"delete_yn"_s, givenOr(updates.deleteYnUpdated, deleteYn));
    row.set(u"updated_at"_s, givenOr(updates.updatedAtUpdated, updatedAt));
    row.set(u"is_pushed"_s, givenOr(updates.isPushedUpdated, isPushed));
    return row;
}

EpisodeBookmarkModel EpisodeBookmarkModel::fromRow(const RowValues &row)
{
    EpisodeBookmarkModel bookmark;
    bookmark.episodeUuid = row.text(u"episode_uuid"_s);
    bookmark.location = row.text(u"location"_s);
    bookmark.preview = row.text(u"preview"_s);
    bookmark.chapter = row.text(u"chapter"_s);
    bookmark.syncTime = row.integer(u"sync_time"_s);
    bookmark.deleteYn = row.flag(u"delete_yn"_s);
    bookmark.updatedAt = row.integer(u"updated_at"_s);
    bookmark.isPushed = row.flag(u"is_pushed"_s);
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

EpisodeHighlightModel EpisodeHighlightModel::fromJson(const QJsonObject &input)
{
    const QJsonObject json = normaliseTimes(input);
    EpisodeHighlightModel highlight;
    highlight.episodeUuid = json::readString(json, u"episode_uuid"_s);
    highlight.preview = json::readString(json, u"preview"_s);
    highlight.deleteYn = json::readYn(json, u"delete_yn"_s);
    highlight.memo = json::readString(json, u"memo"_s);
    highlight.syncTime = json::readInt(json, u"sync_time"_s);
    highlight.color = json::readString(json, u"color"_s);
    highlight.location = json::readString(json, u"location"_s);
    highlight.updatedAt = json::readInt(json, u"updated_at"_s);
    highlight.isPushed = json::readBool(json, u"is_pushed"_s);
    return highlight;
}

void EpisodeHighlightModel::clearEmptyMemo()
{
    if (memo && memo->isEmpty())
        memo.reset();
}

json::OrderedObject EpisodeHighlightModel::toJson() const
{
    const std::optional<QString> sentMemo = (memo && memo->isEmpty()) ? std::nullopt : memo;
    json::OrderedObject json;
    json::putOrNull(json, u"episode_uuid"_s, episodeUuid);
    json::putOrNull(json, u"preview"_s, preview);
    json::putYnOrNull(json, u"delete_yn"_s, deleteYn);
    json::putOrNull(json, u"memo"_s, sentMemo);
    json::putOrNull(json, u"sync_time"_s, syncTime);
    json::putOrNull(json, u"color"_s, color);
    json::putOrNull(json, u"location"_s, location);
    json::putOrNull(json, u"updated_at"_s, updatedAt);
    json::putOrNull(json, u"is_pushed"_s, isPushed);
    return json;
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
    Companion row;
    row.set(u"episode_uuid"_s, episodeUuid);
    row.set(u"preview"_s, preview);
    row.set(u"delete_yn"_s, givenOr(updates.deleteYnUpdated, deleteYn));
    row.set(u"memo"_s, givenOr(updates.memoUpdated, memo));
    row.set(u"sync_time"_s, givenOr(updates.syncTimeUpdated, syncTime));
    row.set(u"color"_s, givenOr(updates.colorUpdated, color));
    row.set(u"location"_s, location);
    row.set(u"updated_at"_s, givenOr(updates.updatedAtUpdated, updatedAt));
    row.set(u"is_pushed"_s, givenOr(updates.isPushedUpdated, isPushed));
    return row;
}

EpisodeHighlightModel EpisodeHighlightModel::fromRow(const RowValues &row)
{
    EpisodeHighlightModel highlight;
    highlight.episodeUuid = row.text(u"episode_uuid"_s);
    highlight.preview = row.text(u"preview"_s);
    highlight.deleteYn = row.flag(u"delete_yn"_s);
    highlight.memo = row.text(u"memo"_s);
    highlight.syncTime = row.integer(u"sync_time"_s);
    highlight.color = row.text(u"color"_s);
    highlight.location = row.text(u"location"_s);
    highlight.updatedAt = row.integer(u"updated_at"_s);
    highlight.isPushed = row.flag(u"is_pushed"_s);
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

EpisodeHistoryModel EpisodeHistoryModel::fromJson(const QJsonObject &input)
{
    const QJsonObject json = normaliseTimes(input);
    EpisodeHistoryModel history;
    history.episodeUuid = json::readString(json, u"episode_uuid"_s);
    history.locationPercent = json::readLenientDouble(json, u"location_percent"_s);
    history.location = json::readString(json, u"location"_s);
    history.syncTime = json::readInt(json, u"sync_time"_s);
    history.deleteYn = json::readBool(json, u"delete_yn"_s);
    history.updatedAt = json::readInt(json, u"updated_at"_s);
    return history;
}

json::OrderedObject EpisodeHistoryModel::toJson() const
{
    json::OrderedObject json;
    json::putOrNull(json, u"episode_uuid"_s, episodeUuid);
    const QJsonValue percent = json::DoubleConverter::toJson(locationPercent);
    json.insert(u"location_percent"_s, percent.isUndefined() ? QJsonValue(QJsonValue::Null) : percent);
    json::putOrNull(json, u"location"_s, location);
    json::putOrNull(json, u"sync_time"_s, syncTime);
    json::putOrNull(json, u"delete_yn"_s, deleteYn);
    json::putOrNull(json, u"updated_at"_s, updatedAt);
    return json;
}

Companion EpisodeHistoryModel::toCompanion() const
{
    Companion row;
    row.set(u"episode_uuid"_s, episodeUuid);
    row.set(u"location"_s, location);
    row.set(u"sync_time"_s, syncTime);
    row.set(u"delete_yn"_s, deleteYn);
    row.set(u"updated_at"_s, updatedAt);
    row.set(u"location_percent"_s, locationPercent);
    return row;
}

EpisodeHistoryModel EpisodeHistoryModel::fromRow(const RowValues &row)
{
    EpisodeHistoryModel history;
    history.episodeUuid = row.text(u"episode_uuid"_s);
    history.location = row.text(u"location"_s);
    history.syncTime = row.integer(u"sync_time"_s);
    history.deleteYn = row.flag(u"delete_yn"_s);
    history.updatedAt = row.integer(u"updated_at"_s);
    history.locationPercent = row.real(u"location_percent"_s);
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
