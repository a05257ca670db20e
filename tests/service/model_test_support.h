#pragma once

// Helpers shared by the model tests: payloads from JSON text, subset checks on written objects and
// the kind of failure a read ends with.

#include "service/json/json_fields.h"
#include "service/models/base/row_values.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tindral::test {

inline QJsonObject object(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject())
        qFatal("bad test payload: %s", qPrintable(error.errorString()));
    return document.object();
}

// Every key of `expected` holds the same value in `actual`; an expected null means "key absent".
inline QString subsetMismatch(const QJsonObject &actual, const QJsonObject &expected)
{
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QJsonValue got = actual.value(it.key());
        if (it.value().isNull()) {
            if (!got.isUndefined())
                return QStringLiteral("%1 should be absent, is %2")
                    .arg(it.key(), QString::fromUtf8(QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact)));
        } else if (got != it.value()) {
            return QStringLiteral("%1: expected %2, got %3")
                .arg(it.key(), QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)),
                     QString::fromUtf8(QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact)));
        }
    }
    return {};
}

enum class Failure { none, typeError, argumentError, rowError, preconditionError, other };

template<class F>
Failure failureOf(F &&body)
{
    try {
        body();
    } catch (const json::JsonTypeError &) {
        return Failure::typeError;
    } catch (const PreconditionError &) {
        return Failure::preconditionError;
    } catch (const std::invalid_argument &) {
        return Failure::argumentError;
    } catch (const RowError &) {
        return Failure::rowError;
    } catch (...) {
        return Failure::other;
    }
    return Failure::none;
}

// The row a companion would leave in the table, read back by column name.
inline RowValues rowFrom(const Companion &companion, const QString &prefix = {})
{
    QHash<QString, ColumnValue> values;
    for (const auto &[column, value] : companion.entries())
        values.insert(prefix.isEmpty() ? column : prefix + QLatin1Char('.') + column, value);
    return RowValues(values, prefix);
}

} // namespace tindral::test

Q_DECLARE_METATYPE(tindral::test::Failure)
