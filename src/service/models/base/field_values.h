#pragma once

// How one field's value is read and written, one overload per member type a field table holds.

#include "service/json/ordered_json.h"
#include "service/models/base/row_values.h"
#include "service/models/book/file_type_code.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral::fields {

// How a field travels; combined with |.
enum Flag : unsigned {
    stored = 1u << 0, // written to its column and read back from it
    loaded = 1u << 1, // read from its column, never written
    yn = 1u << 2, // a flag sent as "Y"/"N"
    decimalText = 1u << 3, // a number read leniently ("45.5%") and written as decimal text
    anyText = 1u << 4, // any JSON value taken as its text; absent or null stays none
};

// How a writer treats a field that is none.
enum class Absent { leftOut, asNull };

void readJsonValue(std::optional<QString> &value, const QJsonObject &json, const QString &key, unsigned flags);
void readJsonValue(std::optional<qint64> &value, const QJsonObject &json, const QString &key, unsigned flags);
void readJsonValue(std::optional<bool> &value, const QJsonObject &json, const QString &key, unsigned flags);
void readJsonValue(std::optional<double> &value, const QJsonObject &json, const QString &key, unsigned flags);
void readJsonValue(std::optional<FileTypeCode> &value, const QJsonObject &json, const QString &key, unsigned flags);
void readJsonValue(std::optional<QList<QString>> &value, const QJsonObject &json, const QString &key, unsigned flags);
void readJsonValue(std::optional<QJsonObject> &value, const QJsonObject &json, const QString &key, unsigned flags);
void readJsonValue(QString &value, const QJsonObject &json, const QString &key, unsigned flags);

void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<QString> &value, unsigned flags,
                    Absent absent);
void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<qint64> &value, unsigned flags,
                    Absent absent);
void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<bool> &value, unsigned flags,
                    Absent absent);
void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<double> &value, unsigned flags,
                    Absent absent);
void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<FileTypeCode> &value,
                    unsigned flags, Absent absent);
void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<QList<QString>> &value,
                    unsigned flags, Absent absent);
void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<QJsonObject> &value,
                    unsigned flags, Absent absent);
void writeJsonValue(json::OrderedObject &json, const QString &key, const QString &value, unsigned flags, Absent absent);

// Rows hold texts, numbers, flags (1/0), date-times (epoch seconds) and file types (by index).
void readRowValue(std::optional<QString> &value, const RowValues &row, const QString &column);
void readRowValue(std::optional<qint64> &value, const RowValues &row, const QString &column);
void readRowValue(std::optional<bool> &value, const RowValues &row, const QString &column);
void readRowValue(std::optional<double> &value, const RowValues &row, const QString &column);
void readRowValue(std::optional<FileTypeCode> &value, const RowValues &row, const QString &column);
void readRowValue(std::optional<QDateTime> &value, const RowValues &row, const QString &column);

void writeRowValue(Companion &row, const QString &column, const std::optional<QString> &value);
void writeRowValue(Companion &row, const QString &column, const std::optional<qint64> &value);
void writeRowValue(Companion &row, const QString &column, const std::optional<bool> &value);
void writeRowValue(Companion &row, const QString &column, const std::optional<double> &value);
void writeRowValue(Companion &row, const QString &column, const std::optional<FileTypeCode> &value);
void writeRowValue(Companion &row, const QString &column, const std::optional<QDateTime> &value);

// A table that gives a field a form its member type lacks (a date-time in JSON, a list in a row):
// throws std::logic_error naming the key or column.
[[noreturn]] void noSuchForm(const QString &name);

} // namespace tindral::fields
