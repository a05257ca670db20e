#pragma once

// Request data shown in logs and crash reports with its secrets masked: session ids, login
// payloads, e-mail addresses, verification codes and device uuids never leave the process.

#include "service/http/http_types.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>

namespace tindral {

inline constexpr auto kRedacted = "***";

// True for field, query and header names that carry a secret.
[[nodiscard]] bool isSecretKey(const QString &name);

// JSON with the values of secret keys, and any e-mail address, masked.
[[nodiscard]] QJsonValue redactedJson(const QJsonValue &value);
// A body as a log line: JSON masked; a form as the list of its text fields, masked; other
// text, and any body marked secret, only by its size.
[[nodiscard]] QString redactedBody(const HttpBody &body);
[[nodiscard]] QString redactedUrl(const QUrl &url);
[[nodiscard]] QString redactedHeaders(const HttpHeaders &headers);

} // namespace tindral
