#pragma once

// A JSON object that keeps its keys in insertion order. Model writers build one so that the text
// sent to the service or a reader page lists keys in the order the model declares them;
// QJsonObject alone would sort them.

#include "service/json/json_fields.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tindral::json {

class OrderedObject final
{
public:
    OrderedObject() = default;

    // Inserting an existing key replaces its value and keeps its position.
    void insert(const QString &key, const QJsonValue &value);
    void insert(const QString &key, const OrderedObject &child);
    void insert(const QString &key, const QList<OrderedObject> &children);
    void remove(const QString &key);

    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] QJsonValue value(const QString &key) const;

    [[nodiscard]] QJsonObject toObject() const;
    operator QJsonObject() const { return toObject(); } // NOLINT: writers are used where objects are expected
    // Compact JSON text with the keys in insertion order, nested models included.
    [[nodiscard]] QByteArray toText() const;

    // Same content, whatever the order.
    friend bool operator==(const OrderedObject &a, const OrderedObject &b) { return a.toObject() == b.toObject(); }

private:
    struct Entry
    {
        QString key;
        QJsonValue value; // used when neither child form is set
        std::shared_ptr<const OrderedObject> child;
        std::shared_ptr<const QList<OrderedObject>> children;
    };
    [[nodiscard]] qsizetype indexOf(const QString &key) const;
    void set(Entry entry);
    [[nodiscard]] static QJsonValue entryValue(const Entry &entry);

    QList<Entry> m_entries;
};

// Writers: none is left out.
void put(OrderedObject &object, const QString &key, const std::optional<qint64> &value);
void put(OrderedObject &object, const QString &key, const std::optional<int> &value);
void put(OrderedObject &object, const QString &key, const std::optional<double> &value);
void put(OrderedObject &object, const QString &key, const std::optional<QString> &value);
void put(OrderedObject &object, const QString &key, const std::optional<bool> &value);
void put(OrderedObject &object, const QString &key, const std::optional<QJsonObject> &value);
// Undefined or null is left out (a converter's result).
void putValue(OrderedObject &object, const QString &key, const QJsonValue &value);

// Always written: none becomes JSON null.
template<class T>
void putOrNull(OrderedObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
    else
        object.insert(key, QJsonValue(QJsonValue::Null));
}

// A list of texts; none is left out, an empty list is written.
void putTexts(OrderedObject &object, const QString &key, const std::optional<QList<QString>> &texts);

// A nested model written by its own toJson(); none is left out.
template<class M>
void putModel(OrderedObject &object, const QString &key, const std::optional<M> &model)
{
    if (model)
        object.insert(key, model->toJson());
}

// A list of models, each written by its own toJson(); none is left out, an empty list is written.
template<class M>
void putModels(OrderedObject &object, const QString &key, const std::optional<QList<M>> &models)
{
    if (!models)
        return;
    QList<OrderedObject> children;
    children.reserve(models->size());
    for (const M &model : *models)
        children.append(model.toJson());
    object.insert(key, children);
}

} // namespace tindral::json
