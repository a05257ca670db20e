/*
 * Turns the text of a login link into four checked fields or a typed failure. The steps run in a
 * fixed order: cut out the payload, decode base64url, decode UTF-8, split, check the fields. The
 * first step that fails decides the error, so a caller never receives a partly filled result.
 */
#include "shell/links/login_link.h"

#include "shell/links/link_values.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

namespace tindral::shell::links {
namespace {

constexpr int kBase64Quantum = 4;

} // namespace

std::variant<LoginFields, LoginPayloadFailure> parseLoginLink(const QString &link)
{
    // Without a "/" lastIndexOf gives -1 and the whole link is the payload. An empty payload
    // passes both decoders and ends as tooFewParts with a count of 1.
    const QByteArray payload = link.mid(link.lastIndexOf(QLatin1Char('/')) + 1).toLatin1();
    // The padding is required: without it the payload may have been cut short on its way.
    if (payload.size() % kBase64Quantum != 0)
        return LoginPayloadFailure{LoginPayloadError::undecodable};
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return LoginPayloadFailure{LoginPayloadError::undecodable};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        return LoginPayloadFailure{LoginPayloadError::undecodable};

    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < kLoginPayloadParts)
        return LoginPayloadFailure{LoginPayloadError::tooFewParts, parts.size()};
    // For "a.b.c.d.e.f" this takes b, c, d and e.
    LoginFields fields{parts.at(1), parts.at(2), parts.at(3), parts.at(4)};
    if (fields.sessionId.isEmpty() || fields.memberSeq.isEmpty() || fields.librarySeq.isEmpty() || fields.uuid.isEmpty()
        || !isHeaderValue(fields.sessionId))
        return LoginPayloadFailure{LoginPayloadError::invalidField, parts.size()};
    return fields;
}

} // namespace tindral::shell::links
