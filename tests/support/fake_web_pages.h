#pragma once

// The service's web pages, as the fake's web host serves them for every GET no test scripted:
// the rail's tab pages, book details, library pages and a plain page for any other path, each
// running pagora.js (the script channel, the replies, the login cookie, the theme), and the web
// fonts under the font host's paths.
//
// pagora.js reports what the page sees to the web host, so tests read it from the recorded
// requests: GET /__loaded?path=… once a page has loaded, GET /__event?kind=…&data=<JSON> for a
// reply, a userDataCallback, appMoveToPage or the member it shows.

#include "support/fake_service.h"

namespace tindral::test {

void answerWebPages(FakeService &service);

// How many times the page at `path` has reported its load.
[[nodiscard]] int pageLoads(const FakeService &service, const QString &path);

// The JSON `data` of the page's reports of that kind, oldest first.
[[nodiscard]] QList<QJsonValue> pageEvents(const FakeService &service, const QString &kind);

} // namespace tindral::test
