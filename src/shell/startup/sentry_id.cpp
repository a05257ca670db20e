/*
 * Turns a member number into its scrambled identifier and back. Both directions share one XOR
 * helper, since applying it twice with the same key text restores the bytes. Encoding scrambles
 * first and then writes Base64; decoding checks and unwraps the Base64 before it unscrambles.
 */
#include "shell/startup/sentry_id.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <exception>
#include <stdexcept>

namespace tindral::shell {
namespace {

QByteArray xorWithKey(const QByteArray &data, const QString &keyText)
{
    const QByteArray key = QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256);
    if (key.isEmpty())
        throw std::runtime_error("no digest");
    QByteArray output(data.size(), '\0');
    // The digest repeats over longer input: for 40 bytes, the last 8 use key bytes 0 to 7 again.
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
    // Drops the reason, so a failure and an identifier of an empty member number both come back as
    // an empty string.
    return decodeSentryId(identifier, keyText).memberSeq.value_or(QString());
}

SentryIdDecoding decodeSentryId(const QString &identifier, const QString &keyText)
{
    // Qt's decoder alone would take text without its padding and map characters outside Latin-1
    // to '?' first; the identifier is always whole, padded standard Base64.
    static const QRegularExpression standardBase64(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    if (!standardBase64.match(identifier).hasMatch())
        return {std::nullopt, QStringLiteral("not standard Base64 text")};
    // The pattern's $ also matches before a final newline; the abort option rejects such text
    // here.
    const auto decoded = QByteArray::fromBase64Encoding(identifier.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {std::nullopt, QStringLiteral("not standard Base64 text")};
    QByteArray bytes;
    try {
        bytes = xorWithKey(*decoded, keyText);
    } catch (const std::exception &failure) {
        return {std::nullopt, QString::fromUtf8(failure.what())};
    }
    // Stateless makes a sequence cut off at the end an error instead of input held for a next
    // call. ConvertInitialBom keeps a leading byte order mark as a character, so the text still
    // matches the bytes.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return {std::nullopt, QStringLiteral("the decoded bytes are not UTF-8 text")};
    return {text, QString()};
}

} // namespace tindral::shell
