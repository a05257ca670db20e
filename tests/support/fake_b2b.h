#pragma once

// The business-member certification on the fake service: the send and check routes of the second
// API host, each answering the scripted result codes in turn.
//
//   answerB2B(service, {"E003", "S000"}, {"E007"});
//   … the client sends twice and checks once …
//   service.requests(FakeHost::apis, kB2BSendPath)

#include "support/fake_service.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tindral::test {

inline constexpr auto kB2BSendPath = "/v1/b2b/auth_email/send/";
inline constexpr auto kB2BCheckPath = "/v1/b2b/auth_email/check/";

// A 200 reply with `result_code`, as the service answers success and refusals alike.
[[nodiscard]] FakeReply b2bReply(const QString &resultCode, int status = 200);
void answerB2B(FakeService &service, const QStringList &sendCodes, const QStringList &checkCodes = {});
// The JSON body of a recorded request.
[[nodiscard]] QJsonObject requestJson(const RecordedRequest &request);

} // namespace tindral::test
