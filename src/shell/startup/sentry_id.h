#pragma once

#include <QString>

#include <optional>

namespace tindral::shell {

// The member identifier of crash reports: the member number's UTF-8 bytes XOR the SHA-256 of the
// key text (repeating every 32 bytes), in standard Base64. The scrambling is read back by the
// service and the developer tools, so its form is fixed; the key is a setting.
[[nodiscard]] QString encryptSentryId(const QString &memberSeq, const QString &keyText);
// The inverse: the member number of an identifier made with the same key; empty when the text
// is not standard Base64 or the bytes it gives are not UTF-8.
[[nodiscard]] QString decryptSentryId(const QString &identifier, const QString &keyText);

// The inverse with its reason on failure, for tools that show why an identifier does not decode:
// padded standard Base64 only (RFC 4648 alphabet), and output that is valid UTF-8 (no silent
// replacement characters).
struct SentryIdDecoding
{
    std::optional<QString> memberSeq;
    QString error; // set when memberSeq is none
};
[[nodiscard]] SentryIdDecoding decodeSentryId(const QString &identifier, const QString &keyText);

} // namespace tindral::shell
