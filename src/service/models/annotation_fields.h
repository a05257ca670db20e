#pragma once

// What the bookmark and highlight models of books, of episodes and of PDF books share: the row
// updates a merge over a stored row carries, and the conversions each of them runs over its field
// table. Every model keeps its own methods; their bodies are these.

#include "service/models/base/field_table.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

namespace tindral {

// What a merge writes over a stored bookmark row, of a book or of an episode; a value that is none
// leaves the column as the model wrote it.
struct BookmarkRowUpdates
{
    std::optional<bool> deleteYnUpdated;
    std::optional<bool> isPushedUpdated;
    std::optional<qint64> syncTimeUpdated;
    std::optional<qint64> updatedAtUpdated;
};

// The same for highlights, which also take a new colour and memo.
struct HighlightRowUpdates
{
    std::optional<QString> colorUpdated;
    std::optional<bool> deleteYnUpdated;
    std::optional<bool> isPushedUpdated;
    std::optional<QString> memoUpdated;
    std::optional<qint64> syncTimeUpdated;
    std::optional<qint64> updatedAtUpdated;
};

// PDF bookmarks keep one modification time, "updated", and no sync time.
struct PdfBookmarkRowUpdates
{
    std::optional<bool> deleteYnUpdated;
    std::optional<bool> isPushedUpdated;
    std::optional<qint64> updatedUpdated;
};

namespace annotations {

// A model's row form with the given updates written over their columns.
[[nodiscard]] Companion withUpdates(Companion row, const BookmarkRowUpdates &updates);
[[nodiscard]] Companion withUpdates(Companion row, const HighlightRowUpdates &updates);
[[nodiscard]] Companion withUpdates(Companion row, const PdfBookmarkRowUpdates &updates);

template<class Model>
[[nodiscard]] Model fromJson(const QJsonObject &json, fields::Fields<Model> table)
{
    Model model;
    fields::readJson(model, json, table);
    return model;
}

template<class Model>
[[nodiscard]] Model fromRow(const RowValues &row, fields::Fields<Model> table)
{
    Model model;
    fields::readRow(model, row, table);
    return model;
}

template<class Model, class Updates>
[[nodiscard]] Companion toCompanion(const Model &model, fields::Fields<Model> table, const Updates &updates)
{
    return withUpdates(fields::toRow(model, table), updates);
}

// One field a model's copyWith takes from its Changes: given there, it replaces the model's own.
template<class Model>
struct Change
{
    template<class T>
    using Pair = std::pair<std::optional<T> Model::Changes::*, std::optional<T> Model::*>;

    template<class T>
    constexpr Change(std::optional<T> Model::Changes::*given, std::optional<T> Model::*field)
        : members(std::in_place_type<Pair<T>>, given, field)
    {
    }

    std::variant<Pair<QString>, Pair<qint64>, Pair<bool>> members;
};

// A copy with every field the changes give replaced, marked pushed.
template<class Model>
[[nodiscard]] Model pushedCopy(Model copy, const typename Model::Changes &changes,
                               std::type_identity_t<std::span<const Change<Model>>> table)
{
    for (const Change<Model> &change : table) {
        std::visit(
            [&](const auto &pair) {
                if (const auto &given = changes.*pair.first)
                    copy.*pair.second = given;
            },
            change.members);
    }
    copy.isPushed = true;
    return copy;
}

} // namespace annotations

} // namespace tindral
