/*
 * Builds log text through overload resolution. TextForm::add passes each field to textOf; the
 * optional, list, shared pointer and map templates unwrap what they hold and call textOf again,
 * until a plain value or a model with toString() is reached. Fields appear in the order of the add
 * calls, and str() joins them.
 */
#pragma once

// Text forms of models for log lines: "Name{field: value, other: null}".

#include "service/models/book/book_download_state.h"
#include "service/models/book/file_type_code.h"
#include "service/models/episode/episode_open_status.h"
#include "service/models/member/os_type.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tindral {

[[nodiscard]] QString textOf(const QString &value);
[[nodiscard]] QString textOf(qint64 value);
[[nodiscard]] QString textOf(int value);
[[nodiscard]] QString textOf(double value);
[[nodiscard]] QString textOf(bool value);
[[nodiscard]] QString textOf(FileTypeCode value);
[[nodiscard]] QString textOf(BookDownloadState value);
[[nodiscard]] QString textOf(OSType value);
[[nodiscard]] QString textOf(EpisodeOpenStatus value);
[[nodiscard]] QString textOf(const QJsonObject &value);
[[nodiscard]] QString textOf(const QJsonValue &value);

// The templates are declared before any of them is defined because they call one another. For
// std::optional<QList<QString>>, argument-dependent lookup does not search this namespace, so the
// list form must already be visible where the optional form is defined.
template<class T>
QString textOf(const std::optional<T> &value);
template<class T>
QString textOf(const QList<T> &values);
template<class T>
QString textOf(const std::shared_ptr<T> &value);
template<class K, class V>
QString textOf(const QMap<K, V> &values);
template<class M>
requires requires(const M &m) { m.toString(); }
QString textOf(const M &model);

template<class T>
QString textOf(const std::optional<T> &value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}

template<class T>
QString textOf(const QList<T> &values)
{
    QStringList parts;
    for (const T &value : values)
        parts.append(textOf(value));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template<class T>
QString textOf(const std::shared_ptr<T> &value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}

// QMap iterates in key order, so equal maps give equal text, such as "{a: 1, b: null}".
template<class K, class V>
QString textOf(const QMap<K, V> &values)
{
    QStringList parts;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts.append(textOf(it.key()) + QStringLiteral(": ") + textOf(it.value()));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

template<class M>
requires requires(const M &m) { m.toString(); }
QString textOf(const M &model) { return model.toString(); }

// Device ids and other secrets never reach a log: their text form only tells whether one is set.
[[nodiscard]] QString redactedTextOf(const std::optional<QString> &secret);

class TextForm final
{
public:
    explicit TextForm(QString className)
        : m_className(std::move(className))
    {
    }

    // Text is added without quotes or escapes. A secret must go through redactedTextOf first; its
    // result is a QString, which textOf passes on unchanged.
    template<class T>
    TextForm &add(const char *name, const T &value)
    {
        m_parts.append(QLatin1String(name) + QStringLiteral(": ") + textOf(value));
        return *this;
    }

    // Leaves the parts in place, so more fields can follow a call; with no fields the result is
    // "Name{}".
    [[nodiscard]] QString str() const
    {
        return m_className + QLatin1Char('{') + m_parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }

private:
    QString m_className;
    QStringList m_parts;
};

} // namespace tindral
