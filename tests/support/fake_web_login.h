#pragma once

// The service's web login as the browser sees it: "/v3/logout/" on the web host (its query,
// with the client's uid and version, recorded like every request) answers a small sign-in page
// whose button leads to "/v3/login/complete", which redirects (302) to the client's login link
// for the fake member.
//
//   answerWebLogin(service, member);
//   … the client opens <web host>/v3/logout/?callback=login&from=tindralpcviewer&uid=…&ver=… …
//   GET <web host>/v3/login/complete → 302 Location: tindralpcviewer://login/<payload>

#include "support/fake_member.h"
#include "support/fake_service.h"

#include <QString>

namespace tindral::test {

inline constexpr auto kWebLoginPagePath = "/v3/logout/";
inline constexpr auto kWebLoginCompletePath = "/v3/login/complete";

// The login link the page ends in: the member's session, numbers and a device uuid.
[[nodiscard]] QString webLoginLink(const FakeMember &member, const QString &scheme = QStringLiteral("tindralpcviewer"));

void answerWebLogin(FakeService &service, const FakeMember &member = {});

} // namespace tindral::test
