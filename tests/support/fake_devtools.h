#pragma once

// The service's side of the developer screen in a local run: the status-test address that
// always answers 503, named in the hosts file under "statusTestUrl".
//
//   answerDevtools(service, hostsObject);

#include "support/fake_service.h"

#include <QJsonObject>

namespace tindral::test {

inline constexpr auto kStatusTestPath = "/status/503";

void answerDevtools(FakeService &service, QJsonObject &hosts);

} // namespace tindral::test
