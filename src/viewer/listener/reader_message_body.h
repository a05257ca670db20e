#pragma once

// Reading the bodies of the reader page's messages. A body arrives as the page posted it: the JSON
// text of an object, or already an object. Members of the wrong kind make the handler give up
// before it writes anything: it throws `RejectedMessage`, whose reason names what was wrong and
// never repeats the body.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tindral::viewer {

class RejectedMessage final : public std::runtime_error
{
public:
    explicit RejectedMessage(const QString &reason)
        : std::runtime_error(reason.toStdString())
        , m_reason(reason)
    {
    }
    [[nodiscard]] const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

// Null, undefined and "" count as no body.
[[nodiscard]] bool hasBody(const QJsonValue &body);
// The body's object: an object as it came, or the object its JSON text holds. Rejects anything
// else; callers check hasBody first.
[[nodiscard]] QJsonObject objectBody(const QJsonValue &body);
// The value as text the way the page's own values print: text as it is, whole numbers without a
// fraction, other numbers in their shortest form, true/false, "null", objects and arrays as JSON.
[[nodiscard]] QString valueText(const QJsonValue &value);
// The body as text: its text when it is text, else valueText.
[[nodiscard]] QString bodyText(const QJsonValue &body);

// Members. Absent and null give none; a value of another kind rejects the message.
[[nodiscard]] std::optional<QString> textMember(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<qint64> integerMember(const QJsonObject &object, const QString &key);
// A number, taken down to the whole number at or below it; absent or not a number rejects.
[[nodiscard]] qint64 flooredMember(const QJsonObject &object, const QString &key);
// A JSON number that is whole, or text that reads as one.
[[nodiscard]] std::optional<qint64> wholeNumber(const QJsonValue &value);

} // namespace tindral::viewer
