/*
 * Keeps key order by storing entries in a list and offers two ways out of it. toText() walks the
 * list and writes the text itself, so order survives at each nested level, while toObject()
 * converts the same entries to a QJsonObject, which sorts its keys. Each entry holds one of three
 * forms: a plain value, one child or a list of children. The insert overloads build that form and
 * hand it to set(), the single place that decides between replacing and appending.
 */
#include "service/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tindral::json {

// A linear scan, with -1 for an absent key. set() keeps keys unique, so the first match is the
// only one.
qsizetype OrderedObject::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key == key)
            return i;
    }
    return -1;
}

void OrderedObject::set(Entry entry)
{
    // The index has to be found before the entry is moved, since the move may empty its key.
    const qsizetype index = indexOf(entry.key);
    if (index >= 0)
        m_entries[index] = std::move(entry);
    else
        m_entries.append(std::move(entry));
}

void OrderedObject::insert(const QString &key, const QJsonValue &value) { set({key, value, nullptr, nullptr}); }

// The child is copied, so later changes to the caller's object don't show here. Copies of the
// parent share that one const child.
void OrderedObject::insert(const QString &key, const OrderedObject &child)
{
    set({key, QJsonValue(), std::make_shared<const OrderedObject>(child), nullptr});
}

void OrderedObject::insert(const QString &key, const QList<OrderedObject> &children)
{
    set({key, QJsonValue(), nullptr, std::make_shared<const QList<OrderedObject>>(children)});
}

void OrderedObject::remove(const QString &key)
{
    // Later entries move up one place; a key inserted again after removal goes to the end.
    const qsizetype index = indexOf(key);
    if (index >= 0)
        m_entries.removeAt(index);
}

bool OrderedObject::contains(const QString &key) const { return indexOf(key) >= 0; }

QStringList OrderedObject::keys() const
{
    QStringList list;
    list.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        list.append(entry.key);
    return list;
}

// Child forms are tested first because the plain value of such an entry is only a null
// placeholder.
QJsonValue OrderedObject::entryValue(const Entry &entry)
{
    if (entry.child)
        return entry.child->toObject();
    if (entry.children) {
        QJsonArray array;
        for (const OrderedObject &child : *entry.children)
            array.append(child.toObject());
        return array;
    }
    return entry.value;
}

QJsonValue OrderedObject::value(const QString &key) const
{
    const qsizetype index = indexOf(key);
    // Undefined marks an absent key, which differs from a key stored with JSON null.
    return index >= 0 ? entryValue(m_entries[index]) : QJsonValue(QJsonValue::Undefined);
}

QJsonObject OrderedObject::toObject() const
{
    QJsonObject object;
    for (const Entry &entry : m_entries)
        object.insert(entry.key, entryValue(entry));
    return object;
}

namespace {
QByteArray encodeValue(const QJsonValue &value)
{
    // QJsonDocument encodes only containers: wrap the value in a one-element array.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the two brackets: ["a"] is 5 bytes, and the 3 bytes from index 1 are "a" with its
    // quotes.
    return text.mid(1, text.size() - 2);
}
} // namespace

QByteArray OrderedObject::toText() const
{
    QByteArray text("{");
    bool first = true;
    for (const Entry &entry : m_entries) {
        if (!first)
            text += ',';
        first = false;
        text += encodeValue(entry.key);
        text += ':';
        // Children write themselves recursively; going through toObject() here would lose their
        // key order.
        if (entry.child) {
            text += entry.child->toText();
        } else if (entry.children) {
            text += '[';
            for (qsizetype i = 0; i < entry.children->size(); ++i) {
                if (i > 0)
                    text += ',';
                text += entry.children->at(i).toText();
            }
            text += ']';
        } else {
            text += encodeValue(entry.value);
        }
    }
    text += '}';
    return text;
}

void put(OrderedObject &object, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(OrderedObject &object, const QString &key, const std::optional<int> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(OrderedObject &object, const QString &key, const std::optional<double> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(OrderedObject &object, const QString &key, const std::optional<QString> &value)
{
    // An empty text is still a value and is written as "".
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(OrderedObject &object, const QString &key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(OrderedObject &object, const QString &key, const std::optional<QJsonObject> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void putValue(OrderedObject &object, const QString &key, const QJsonValue &value)
{
    if (!isNone(value))
        object.insert(key, value);
}

void putTexts(OrderedObject &object, const QString &key, const std::optional<QList<QString>> &texts)
{
    // An empty list is written as [].
    if (texts)
        object.insert(key, QJsonArray::fromStringList(*texts));
}

} // namespace tindral::json
