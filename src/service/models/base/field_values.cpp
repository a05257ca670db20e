/*
 * Moves single values between a model's members and JSON objects or database rows. The table walks
 * select an overload at compile time from the member's type and fall back to noSuchForm() when
 * none matches, so a wrong pairing still builds and shows up only when a walk reaches that field.
 * JSON functions pick their reader or writer by the field's flags, and writers of optionals use
 * Absent to settle what happens to none. Row functions take neither and pass none on as a null
 * column. A reader that returns has overwritten its member, so an absent key or null column clears
 * an optional's earlier value.
 */
#include "service/models/base/field_values.h"

#include "service/models/base/model_json.h"

#include <stdexcept>

namespace tindral::fields {

namespace {

template<class T>
void putOptional(json::OrderedObject &json, const QString &key, const std::optional<T> &value, Absent absent)
{
    if (absent == Absent::asNull)
        json::putOrNull(json, key, value);
    else
        json::put(json, key, value);
}

// Takes a value already turned into JSON, with undefined as the mark for none. A JSON null is not
// that mark: passed in here it would be written even under Absent::leftOut.
void putConverted(json::OrderedObject &json, const QString &key, const QJsonValue &value, Absent absent)
{
    if (!value.isUndefined())
        json.insert(key, value);
    else if (absent == Absent::asNull)
        json.insert(key, QJsonValue(QJsonValue::Null));
}

} // namespace

void readJsonValue(std::optional<QString> &value, const QJsonObject &json, const QString &key, unsigned flags)
{
    value = (flags & anyText) ? json::readAnyAsString(json, key) : json::readString(json, key);
}

void readJsonValue(std::optional<qint64> &value, const QJsonObject &json, const QString &key, unsigned)
{
    value = json::readInt(json, key);
}

void readJsonValue(std::optional<bool> &value, const QJsonObject &json, const QString &key, unsigned flags)
{
    // The writer tests the same flag, so one table entry sets the spelling in both directions.
    value = (flags & yn) ? json::readYn(json, key) : json::readBool(json, key);
}

void readJsonValue(std::optional<double> &value, const QJsonObject &json, const QString &key, unsigned flags)
{
    value = (flags & decimalText) ? json::readLenientDouble(json, key) : json::readNumber(json, key);
}

void readJsonValue(std::optional<FileTypeCode> &value, const QJsonObject &json, const QString &key, unsigned)
{
    value = json::readFileType(json, key);
}

void readJsonValue(std::optional<QList<QString>> &value, const QJsonObject &json, const QString &key, unsigned)
{
    value = json::readList(json, key, json::stringElement);
}

void readJsonValue(std::optional<QJsonObject> &value, const QJsonObject &json, const QString &key, unsigned)
{
    value = json::readObject(json, key);
}

void readJsonValue(QString &value, const QJsonObject &json, const QString &key, unsigned)
{
    // The member cannot hold none, so the fallback also wipes any default it was constructed with.
    value = json::readString(json, key).value_or(QString());
}

void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<QString> &value, unsigned,
                    Absent absent)
{
    putOptional(json, key, value, absent);
}

void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<qint64> &value, unsigned,
                    Absent absent)
{
    putOptional(json, key, value, absent);
}

void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<bool> &value, unsigned flags,
                    Absent absent)
{
    if (flags & yn)
        putConverted(json, key, json::BoolConverter::toJson(value), absent);
    else
        putOptional(json, key, value, absent);
}

void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<double> &value, unsigned flags,
                    Absent absent)
{
    if (flags & decimalText)
        putConverted(json, key, json::DoubleConverter::toJson(value), absent);
    else
        putOptional(json, key, value, absent);
}

void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<FileTypeCode> &value, unsigned,
                    Absent absent)
{
    // JSON carries the service's code while a row carries the enum's own number, so the two forms
    // must not be swapped. Both branches are spelled as QJsonValue because undefined is how
    // putConverted() recognises none.
    putConverted(json, key, value ? QJsonValue(serviceCode(*value)) : QJsonValue(QJsonValue::Undefined), absent);
}

void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<QList<QString>> &value, unsigned,
                    Absent absent)
{
    // putTexts() is not told about Absent, so the null case has to be settled before calling it. A
    // list that is present but has no elements is not none and never becomes null here.
    if (!value && absent == Absent::asNull)
        json.insert(key, QJsonValue(QJsonValue::Null));
    else
        json::putTexts(json, key, value);
}

void writeJsonValue(json::OrderedObject &json, const QString &key, const std::optional<QJsonObject> &value, unsigned,
                    Absent absent)
{
    // An object without keys still counts as a value and is written as {}; only a member that is
    // none follows Absent.
    putConverted(json, key, value ? QJsonValue(*value) : QJsonValue(QJsonValue::Undefined), absent);
}

// Absent has no effect: an empty string is a value here and is written even when none would be
// left out.
void writeJsonValue(json::OrderedObject &json, const QString &key, const QString &value, unsigned, Absent)
{
    json.insert(key, value);
}

void readRowValue(std::optional<QString> &value, const RowValues &row, const QString &column)
{
    value = row.text(column);
}

void readRowValue(std::optional<qint64> &value, const RowValues &row, const QString &column)
{
    value = row.integer(column);
}

void readRowValue(std::optional<bool> &value, const RowValues &row, const QString &column) { value = row.flag(column); }

void readRowValue(std::optional<double> &value, const RowValues &row, const QString &column)
{
    value = row.real(column);
}

void readRowValue(std::optional<FileTypeCode> &value, const RowValues &row, const QString &column)
{
    const std::optional<qint64> index = row.integer(column);
    if (!index) {
        value.reset();
        return;
    }
    // The range is checked on the 64-bit number before narrowing. Cast first, 4294967297 would
    // wrap to 1 and pass as a valid index.
    value = (*index >= 0 && *index < kFileTypeCodeCount) ? fileTypeCodeFromIndex(int(*index)) : std::nullopt;
    // Covers an index outside the range as well as one that fileTypeCodeFromIndex() answers with
    // none. By now the member is already empty, so a caller that catches the error does not find
    // the old value in it.
    if (!value)
        throw RowError(QStringLiteral("file type index %1 is out of range").arg(*index));
}

void readRowValue(std::optional<QDateTime> &value, const RowValues &row, const QString &column)
{
    value = row.dateTime(column);
}

void writeRowValue(Companion &row, const QString &column, const std::optional<QString> &value)
{
    row.set(column, value);
}

void writeRowValue(Companion &row, const QString &column, const std::optional<qint64> &value)
{
    row.set(column, value);
}

void writeRowValue(Companion &row, const QString &column, const std::optional<bool> &value) { row.set(column, value); }

void writeRowValue(Companion &row, const QString &column, const std::optional<double> &value)
{
    row.set(column, value);
}

void writeRowValue(Companion &row, const QString &column, const std::optional<FileTypeCode> &value)
{
    // Writes the enumerator's numeric value, which readRowValue() later takes as an index.
    // Reordering FileTypeCode would therefore change the meaning of rows already stored.
    row.set(column, value ? std::optional<qint64>(static_cast<qint64>(*value)) : std::nullopt);
}

void writeRowValue(Companion &row, const QString &column, const std::optional<QDateTime> &value)
{
    row.set(column, toEpochSeconds(value));
}

// A logic_error because the table is at fault, not the data: the walks call this without looking
// at the JSON or row, so it throws even when the key or column is absent there.
void noSuchForm(const QString &name)
{
    throw std::logic_error(("field \"" + name + "\" has no such form").toStdString());
}

} // namespace tindral::fields
