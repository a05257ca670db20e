#include "shell/startup/sentry_id.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <exception>

namespace tindral::shell {
namespace {

QByteArray xorWithKey(const QByteArray &data, const QString &keyText)
{
    const QByteArray key = QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256);
    if (key.isEmpty())
        throw std::runtime_error("no digest");
    QByteArray output(data.size(), '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        output[i] = char(data.at(i) ^ key.at(i % key.size()));
    return output;
}

} // namespace

QString encryptSentryId(const QString &memberSeq, const QString &keyText)
{
    const QByteArray data = memberSeq.toUtf8();
    try {
        return QString::fromLatin1(xorWithKey(data, keyText).toBase64());
    } catch (const std::exception &) {
        return QString::fromLatin1(data.toBase64());
    }
}

QString decryptSentryId(const QString &identifier, const QString &keyText)
{
    const auto decoded = QByteArray::fromBase64Encoding(identifier.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return QString::fromUtf8(xorWithKey(*decoded, keyText));
}

} // namespace tindral::shell
