#include "service/json/literal.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tindral::json {

QString literal(const QJsonValue &value)
{
    // An array of one, without its brackets: the encoder's own escaping for any kind of value.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

} // namespace tindral::json
