#pragma once

// The service's web login in the member's browser, the way both actions of the sign-in screen
// start it. The page ends in a login link that signs the client in.

#include "service/container/container.h"

#include <QString>
#include <QUrl>

namespace tindral::shell::auth {

inline constexpr auto kBrowserLoginPath = "/v3/logout/?callback=login&from=tindralpcviewer&uid=";

// The uid of the address: base64url of the UTF-8 text, with its "=" padding.
[[nodiscard]] QString browserLoginUid(const QString &deviceId);
// This computer's id for the login: the system id, or a fresh random UUID (never stored) when
// the system has none.
[[nodiscard]] QString browserLoginDeviceId();
[[nodiscard]] QUrl browserLoginUrl(const QString &webHost, const QString &uid, const QString &version);

// Opens the web login with the container's URL launcher; the launch's result is ignored.
void startBrowserLogin(Container &container);

} // namespace tindral::shell::auth
