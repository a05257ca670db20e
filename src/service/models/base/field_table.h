#pragma once

// A model's fields described once, in one table: JSON key, member, how it travels and its column.
// The conversions walk the table instead of naming every key in each of them. Whatever a model
// does beyond the common rules (normalising its input first, a key written only sometimes, another
// column order) stays beside its table, in the model's own file.

#include "service/models/base/field_values.h"
#include "service/models/base/model_json.h"

#include <QStringView>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

namespace tindral::fields {

// A field the common rules do not cover, such as a nested model: its own readers and writers.
// A null function means the field has no such form.
template<class M>
struct Custom
{
    void (*readJson)(M &model, const QJsonObject &json, const QString &key) = nullptr;
    void (*writeJson)(const M &model, json::OrderedObject &json, const QString &key) = nullptr;
    void (*readRow)(M &model, const RowValues &row, const QString &column) = nullptr;
    void (*writeRow)(const M &model, Companion &row, const QString &column) = nullptr;
};

// A plain QString member is always written and reads "" when absent.
template<class M>
using Member
    = std::variant<std::optional<QString> M::*, std::optional<qint64> M::*, std::optional<bool> M::*,
                   std::optional<double> M::*, std::optional<FileTypeCode> M::*, std::optional<QDateTime> M::*,
                   std::optional<QList<QString>> M::*, std::optional<QJsonObject> M::*, QString M::*, Custom<M>>;

inline constexpr QStringView noKey{};

template<class M>
struct Field
{
    QStringView key; // noKey: the field has no JSON form
    Member<M> member;
    unsigned flags = 0;
    QStringView column = {}; // only where it differs from the key

    [[nodiscard]] constexpr bool has(Flag flag) const { return (flags & flag) != 0; }
    [[nodiscard]] constexpr QStringView columnName() const { return column.isEmpty() ? key : column; }
};

// Not deduced: M comes from the model argument, and a table's array converts to the span.
template<class M>
using Fields = std::type_identity_t<std::span<const Field<M>>>;

namespace detail {

// Table texts are literals: wrap them without a copy.
[[nodiscard]] inline QString text(QStringView literal) { return QString::fromRawData(literal.data(), literal.size()); }

[[nodiscard]] constexpr bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

template<class P, class M>
inline constexpr bool isCustom = std::is_same_v<std::decay_t<P>, Custom<M>>;

template<class>
struct MemberPointer;
template<class C, class T>
struct MemberPointer<T C::*>
{
    using Class = C;
};

template<class X>
void readNested(std::optional<X> &field, const QJsonObject &json, const QString &key)
{
    field = json::readModel<X>(json, key);
}
template<class X>
void readNested(std::optional<QList<X>> &field, const QJsonObject &json, const QString &key)
{
    field = json::readModels<X>(json, key);
}
template<class X>
void readNested(std::shared_ptr<const X> &field, const QJsonObject &json, const QString &key)
{
    if (std::optional<X> model = json::readModel<X>(json, key))
        field = std::make_shared<const X>(std::move(*model));
}

template<class X>
void writeNested(json::OrderedObject &json, const QString &key, const std::optional<X> &field)
{
    json::putModel(json, key, field);
}
template<class X>
void writeNested(json::OrderedObject &json, const QString &key, const std::optional<QList<X>> &field)
{
    json::putModels(json, key, field);
}
template<class X>
void writeNested(json::OrderedObject &json, const QString &key, const std::shared_ptr<const X> &field)
{
    if (field)
        json.insert(key, field->toJson());
}

} // namespace detail

// A nested model, or list of models, read by its fromJson and written by its toJson; none is left out.
template<auto member>
constexpr auto nested()
{
    using M = typename detail::MemberPointer<decltype(member)>::Class;
    return Custom<M>{
        [](M &model, const QJsonObject &json, const QString &key) { detail::readNested(model.*member, json, key); },
        [](const M &model, json::OrderedObject &json, const QString &key) {
            detail::writeNested(json, key, model.*member);
        },
    };
}

// The walks below visit the fields in table order; `keep`, when given, limits them to the keys it accepts.
template<class M>
void readJson(M &model, const QJsonObject &json, Fields<M> fields, bool (*keep)(QStringView key) = nullptr)
{
    for (const Field<M> &field : fields) {
        if (field.key.isEmpty() || (keep && !keep(field.key)))
            continue;
        const QString key = detail::text(field.key);
        std::visit(
            [&](const auto &member) {
                if constexpr (detail::isCustom<decltype(member), M>) {
                    if (member.readJson)
                        member.readJson(model, json, key);
                } else if constexpr (requires { readJsonValue(model.*member, json, key, field.flags); }) {
                    readJsonValue(model.*member, json, key, field.flags);
                } else {
                    noSuchForm(key);
                }
            },
            field.member);
    }
}

template<class M>
json::OrderedObject toJson(const M &model, Fields<M> fields, Absent absent = Absent::leftOut,
                           bool (*keep)(QStringView key) = nullptr)
{
    json::OrderedObject json;
    for (const Field<M> &field : fields) {
        if (field.key.isEmpty() || (keep && !keep(field.key)))
            continue;
        const QString key = detail::text(field.key);
        std::visit(
            [&](const auto &member) {
                if constexpr (detail::isCustom<decltype(member), M>) {
                    if (member.writeJson)
                        member.writeJson(model, json, key);
                } else if constexpr (requires { writeJsonValue(json, key, model.*member, field.flags, absent); }) {
                    writeJsonValue(json, key, model.*member, field.flags, absent);
                } else {
                    noSuchForm(key);
                }
            },
            field.member);
    }
    return json;
}

template<class M>
void readRow(M &model, const RowValues &row, Fields<M> fields)
{
    for (const Field<M> &field : fields) {
        if (!field.has(stored) && !field.has(loaded))
            continue;
        const QString column = detail::text(field.columnName());
        std::visit(
            [&](const auto &member) {
                if constexpr (detail::isCustom<decltype(member), M>) {
                    if (member.readRow)
                        member.readRow(model, row, column);
                } else if constexpr (requires { readRowValue(model.*member, row, column); }) {
                    readRowValue(model.*member, row, column);
                } else {
                    noSuchForm(column);
                }
            },
            field.member);
    }
}

namespace detail {
template<class M>
void writeRowField(Companion &row, const M &model, const Field<M> &field)
{
    const QString column = detail::text(field.columnName());
    std::visit(
        [&](const auto &member) {
            if constexpr (isCustom<decltype(member), M>) {
                if (member.writeRow)
                    member.writeRow(model, row, column);
            } else if constexpr (requires { writeRowValue(row, column, model.*member); }) {
                writeRowValue(row, column, model.*member);
            } else {
                noSuchForm(column);
            }
        },
        field.member);
}
} // namespace detail

// Every stored field, nulls included, in table order.
template<class M>
Companion toRow(const M &model, Fields<M> fields)
{
    Companion row;
    for (const Field<M> &field : fields) {
        if (field.has(stored))
            detail::writeRowField(row, model, field);
    }
    return row;
}

// The table positions of the stored fields in the order `columns` names them; a column that is not
// a stored field, or a stored field left out, fails the build.
template<class M, std::size_t N, std::size_t K>
consteval std::array<std::size_t, K> columnOrder(const Field<M> (&fields)[N], const QStringView (&columns)[K])
{
    std::array<std::size_t, K> order{};
    std::size_t storedCount = 0;
    for (const Field<M> &field : fields)
        storedCount += field.has(stored) ? 1 : 0;
    if (storedCount != K)
        throw "every stored field is listed once";
    for (std::size_t i = 0; i < K; ++i) {
        order[i] = N;
        for (std::size_t j = 0; j < N; ++j) {
            if (fields[j].has(stored) && detail::sameText(fields[j].columnName(), columns[i]))
                order[i] = j;
        }
        if (order[i] == N)
            throw "a listed column is a stored field";
    }
    return order;
}

// Every stored field, nulls included, in the order columnOrder() gave.
template<class M, std::size_t K>
Companion toRow(const M &model, Fields<M> fields, const std::array<std::size_t, K> &order)
{
    Companion row;
    for (const std::size_t index : order)
        detail::writeRowField(row, model, fields[index]);
    return row;
}

// A given value replaces the column's; none leaves the column as the model wrote it.
template<class T>
void replaceColumn(Companion &row, QStringView column, const std::optional<T> &given)
{
    if (given)
        row.set(detail::text(column), given);
}

// Each empty stored field of `model` takes the value of `other`.
template<class M>
void fillMissing(M &model, const M &other, Fields<M> fields)
{
    for (const Field<M> &field : fields) {
        if (!field.has(stored))
            continue;
        std::visit(
            [&](const auto &member) {
                if constexpr (!detail::isCustom<decltype(member), M>) {
                    auto &value = model.*member;
                    if constexpr (requires { value.has_value(); }) {
                        if (!value)
                            value = other.*member;
                    }
                }
            },
            field.member);
    }
}

} // namespace tindral::fields
