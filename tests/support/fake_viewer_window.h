#pragma once

// The service's side of opening and closing a viewer window: the close logs of the given books
// (the PC log, the reading-book log, the member history) and, on the web host, a page that a
// reader may frame, which asks the client a prompt from its own origin and hands the answer to
// its parent ("/viewer/frame.html").
//
//   answerViewerWindow(service, {"B1", "E1"});

#include "support/fake_service.h"

#include <QString>
#include <QStringList>

namespace tindral::test {

inline constexpr auto kViewerFramePath = "/viewer/frame.html";

void answerViewerWindow(FakeService &service, const QStringList &bookIds);

} // namespace tindral::test
