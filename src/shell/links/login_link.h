#pragma once

// The login link's payload.

#include <QString>

#include <variant>

namespace tindral::shell::links {

// The four values a login link carries, checked and ready to be stored together.
struct LoginFields
{
    QString sessionId;
    QString memberSeq;
    QString librarySeq;
    QString uuid;
};

enum class LoginPayloadError {
    undecodable, // not padded base64url, or not UTF-8
    tooFewParts, // fewer than five fields
    invalidField, // an empty field, or a session id that cannot travel as a header value
};

struct LoginPayloadFailure
{
    LoginPayloadError error;
    qsizetype partCount = 0; // of the decoded text; 0 when it did not decode
};

inline constexpr qsizetype kLoginPayloadParts = 5;

// Reads the payload after the link's last "/": padded base64url of UTF-8 fields joined by ".".
// Field 0 is unused and may be empty; fields 1 to 4 must be there and not empty; the session id
// becomes a header value, so it must be printable ASCII. Later fields are ignored.
[[nodiscard]] std::variant<LoginFields, LoginPayloadFailure> parseLoginLink(const QString &link);

} // namespace tindral::shell::links
