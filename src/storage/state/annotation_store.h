#pragma once

// Book and episode annotations are stored alike: one table per kind, each row found again by its
// owner (a book or an episode) and its place there, and one reading position per owner. The tables
// below describe every kind once, and AnnotationStore runs the operations of all of them, so that
// each named operation of the holder says only what is its own.

#include "storage/state/database_state_notifier.h"
#include "storage/state/query_error.h"

#include <QStringView>

namespace tindral::storage {

namespace annotation {

// The order of a key's two conditions, as the statements have always named them.
enum class KeyOrder { ownerFirst, placeFirst };

// Whether the sync reads list the rows marked removed.
enum class Removed { listed, leftOut };

// Where one kind of annotation is stored and how its rows are found.
template<class Model>
struct Table
{
    const TableSchema &(*schema)();
    std::optional<QString> Model::*owner;
    std::optional<QString> Model::*place; // with the owner, the key of one row
    QStringView ownerColumn;
    QStringView placeColumn;
    KeyOrder keyOrder;
    QStringView changedColumn; // the modification time the sync reads compare
    Removed removed;
};

// Where the reading positions are stored, one row per owner.
template<class Model>
struct PositionTable
{
    const TableSchema &(*schema)();
    QStringView ownerColumn;
    QStringView conflictClause;
};

template<class Model>
extern const Table<Model> kTable;
template<class Model>
extern const PositionTable<Model> kPositionTable;

template<>
inline constexpr Table<Bookmark> kTable<Bookmark>{
    .schema = &AppDatabase::bookmarkDrift,
    .owner = &Bookmark::bookId,
    .place = &Bookmark::location,
    .ownerColumn = u"book_id",
    .placeColumn = u"location",
    .keyOrder = KeyOrder::ownerFirst,
    .changedColumn = u"updated_at",
    .removed = Removed::leftOut,
};

template<>
inline constexpr Table<Highlight> kTable<Highlight>{
    .schema = &AppDatabase::highlightDrift,
    .owner = &Highlight::bookId,
    .place = &Highlight::location,
    .ownerColumn = u"book_id",
    .placeColumn = u"location",
    .keyOrder = KeyOrder::placeFirst,
    .changedColumn = u"updated_at",
    .removed = Removed::listed,
};

template<>
inline constexpr Table<PdfBookmark> kTable<PdfBookmark>{
    .schema = &AppDatabase::pdfBookmarkDrift,
    .owner = &PdfBookmark::bookSeq,
    .place = &PdfBookmark::positionbook,
    .ownerColumn = u"book_seq",
    .placeColumn = u"positionbook",
    .keyOrder = KeyOrder::ownerFirst,
    .changedColumn = u"updated",
    .removed = Removed::listed,
};

template<>
inline constexpr Table<EpisodeBookmarkModel> kTable<EpisodeBookmarkModel>{
    .schema = &AppDatabase::episodeBookmarkDrift,
    .owner = &EpisodeBookmarkModel::episodeUuid,
    .place = &EpisodeBookmarkModel::location,
    .ownerColumn = u"episode_uuid",
    .placeColumn = u"location",
    .keyOrder = KeyOrder::placeFirst,
    .changedColumn = u"updated_at",
    .removed = Removed::leftOut,
};

template<>
inline constexpr Table<EpisodeHighlightModel> kTable<EpisodeHighlightModel>{
    .schema = &AppDatabase::episodeHighlightModelDrift,
    .owner = &EpisodeHighlightModel::episodeUuid,
    .place = &EpisodeHighlightModel::location,
    .ownerColumn = u"episode_uuid",
    .placeColumn = u"location",
    .keyOrder = KeyOrder::placeFirst,
    .changedColumn = u"updated_at",
    .removed = Removed::listed,
};

template<>
inline constexpr PositionTable<History> kPositionTable<History>{
    .schema = &AppDatabase::historyDrift,
    .ownerColumn = u"book_id",
    .conflictClause = u"ON CONFLICT (\"book_id\") DO UPDATE SET \"location\" = excluded.\"location\", "
                      u"\"book_id\" = excluded.\"book_id\"",
};

template<>
inline constexpr PositionTable<EpisodeHistoryModel> kPositionTable<EpisodeHistoryModel>{
    .schema = &AppDatabase::episodeHistoryDrift,
    .ownerColumn = u"episode_uuid",
    .conflictClause = u"ON CONFLICT (\"episode_uuid\") DO UPDATE SET \"episode_uuid\" = "
                      u"excluded.\"episode_uuid\", \"location\" = excluded.\"location\"",
};

// A soft delete: marked removed and unpushed, stamped with the time of the removal.
template<class Updates>
[[nodiscard]] Updates removal(qint64 time)
{
    Updates updates;
    updates.deleteYnUpdated = true;
    updates.isPushedUpdated = false;
    if constexpr (requires { updates.updatedUpdated; }) {
        updates.updatedUpdated = time; // PDF bookmarks keep this one time and no sync time
    } else {
        updates.syncTimeUpdated = time;
        updates.updatedAtUpdated = time;
    }
    return updates;
}

} // namespace annotation

template<class Model>
class DatabaseStateNotifier::AnnotationStore final
{
public:
    explicit AnnotationStore(DatabaseStateNotifier &holder)
        : m_holder(holder)
    {
    }

    // The owner's rows changed since `since`, removed ones included unless the kind leaves them out.
    [[nodiscard]] QList<Model> changedSince(const QString &owner, qint64 since)
    {
        sql::Conditions where{sql::equals(ownerColumn(), owner), sql::atLeast(table().changedColumn.toString(), since)};
        if (table().removed == annotation::Removed::leftOut)
            where.append(sql::isFalse(QStringLiteral("delete_yn")));
        return sql::selectModels<Model>(m_holder.db(), table().schema(), where);
    }

    [[nodiscard]] QList<Model> unpushed(const QString &owner)
    {
        return sql::selectModels<Model>(m_holder.db(), table().schema(),
                                        {sql::equals(ownerColumn(), owner), sql::isFalse(QStringLiteral("is_pushed"))});
    }

    // Writes `whenStored(stored row, now)` over the row stored under the model's key, or inserts the
    // model where none is. A model without both key values writes nothing.
    void merge(const Model &model, const std::function<Companion(const RowValues &, qint64)> &whenStored)
    {
        const auto asNew = [&] { return std::optional(model.toCompanion()); };
        mergeKeyed(model, asNew, whenStored);
    }

    // Marks the row stored under the model's key removed; writes nothing where none is stored.
    void remove(const Model &model)
    {
        const auto noRow = [] { return std::optional<Companion>(); };
        mergeKeyed(model, noRow, [](const RowValues &stored, qint64 time) {
            return Model::fromRow(stored).toCompanion(removal(time));
        });
    }

    // Saves each model through `save` in one transaction.
    void saveEach(const QList<Model> &models, void (DatabaseStateNotifier::*save)(const Model &, bool),
                  bool isPushedUpdated)
    {
        m_holder.transaction([&] {
            for (const Model &model : models)
                (m_holder.*save)(model, isPushedUpdated);
        });
    }

    // Marks every row of the owner removed; "" changes nothing.
    void removeAll(const QString &owner)
    {
        if (owner.isEmpty())
            return;
        const qint64 time = m_holder.now();
        m_holder.transaction([&] {
            const TableSchema &schema = table().schema();
            for (const RowValues &row : sql::select(m_holder.db(), schema, {sql::equals(ownerColumn(), owner)})) {
                const Model stored = Model::fromRow(row);
                // Rows are found again by their key; one without a location cannot be.
                if (!(stored.*table().place))
                    continue;
                m_holder.writeRows(schema, stored.toCompanion(removal(time)), key(owner, *(stored.*table().place)));
            }
        });
    }

    [[nodiscard]] std::optional<Model> storedPosition(const QString &owner)
    {
        const std::optional<RowValues> row
            = sql::firstOrNothing(m_holder.db(), positionTable().schema(), {sql::equals(positionOwnerColumn(), owner)});
        return row ? std::optional<Model>(Model::fromRow(*row)) : std::nullopt;
    }

    // Stores the position under `owner`; over a stored one, a value the model lacks keeps the stored
    // value. A failure is logged under `operation` and rethrown.
    void savePosition(const QString &owner, const Model &position, const char *operation)
    {
        try {
            m_holder.transaction([&] {
                const TableSchema &schema = positionTable().schema();
                // The position belongs to the owner it is saved for, whatever the model carries.
                Companion row = position.toCompanion();
                row.set(positionOwnerColumn(), std::optional<QString>(owner));
                const sql::Conditions key{sql::equals(positionOwnerColumn(), owner)};
                if (sql::firstOrNothing(m_holder.db(), schema, key)) {
                    // A value the position lacks keeps the stored one.
                    m_holder.writeRows(schema, sql::carriedOnly(row), key);
                } else {
                    m_holder.insertRow(schema, row, positionTable().conflictClause.toString());
                }
            });
        } catch (const std::exception &e) {
            logQueryError(e, operation);
            throw;
        }
    }

private:
    // Each looked up only where it is used: a reading position has no annotation table.
    [[nodiscard]] static constexpr const annotation::Table<Model> &table() { return annotation::kTable<Model>; }
    [[nodiscard]] static constexpr const annotation::PositionTable<Model> &positionTable()
    {
        return annotation::kPositionTable<Model>;
    }

    [[nodiscard]] static QString ownerColumn() { return table().ownerColumn.toString(); }
    [[nodiscard]] static QString positionOwnerColumn() { return positionTable().ownerColumn.toString(); }

    [[nodiscard]] static sql::Conditions key(const QString &owner, const QString &place)
    {
        const sql::Condition ownerIs = sql::equals(ownerColumn(), owner);
        const sql::Condition placeIs = sql::equals(table().placeColumn.toString(), place);
        return table().keyOrder == annotation::KeyOrder::ownerFirst ? sql::Conditions{ownerIs, placeIs}
                                                                    : sql::Conditions{placeIs, ownerIs};
    }

    [[nodiscard]] static auto removal(qint64 time) { return annotation::removal<typename Model::RowUpdates>(time); }

    void mergeKeyed(const Model &model, const std::function<std::optional<Companion>()> &whenNew,
                    const std::function<Companion(const RowValues &, qint64)> &whenStored)
    {
        const std::optional<QString> &owner = model.*table().owner;
        const std::optional<QString> &place = model.*table().place;
        if (!owner || !place)
            return;
        const qint64 time = m_holder.now();
        m_holder.mergeByKey(table().schema(), key(*owner, *place), whenNew,
                            [&](const RowValues &stored) { return whenStored(stored, time); });
    }

    DatabaseStateNotifier &m_holder;
};

} // namespace tindral::storage
