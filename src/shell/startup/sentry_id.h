#pragma once

#include <QString>

namespace tindral::shell {

// The member identifier of crash reports: the member number's UTF-8 bytes XOR the SHA-256 of the
// key text (repeating every 32 bytes), in standard Base64. The scrambling is read back by the
// service and the developer tools, so its form is fixed; the key is a setting.
[[nodiscard]] QString encryptSentryId(const QString &memberSeq, const QString &keyText);
// The inverse: the member number of an identifier made with the same key; empty for bad Base64.
[[nodiscard]] QString decryptSentryId(const QString &identifier, const QString &keyText);

} // namespace tindral::shell
