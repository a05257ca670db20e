/*
 * Scripts the business-member send and check routes with one reply per result code, and turns a
 * recorded request body back into JSON for tests to inspect.
 */
#include "support/fake_b2b.h"

#include <QJsonDocument>
#include <QList>

namespace tindral::test {

FakeReply b2bReply(const QString &resultCode, int status)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("result_code"), resultCode},
                                       {QStringLiteral("message"), QStringLiteral("scripted")}},
                           status);
}

namespace {

QList<FakeReply> replies(const QStringList &codes)
{
    QList<FakeReply> list;
    for (const QString &code : codes)
        list.append(b2bReply(code));
    return list;
}

} // namespace

void answerB2B(FakeService &service, const QStringList &sendCodes, const QStringList &checkCodes)
{
    // An empty list registers nothing, so that path keeps whatever answer it had; leaving out
    // checkCodes scripts the sends alone.
    if (!sendCodes.isEmpty())
        service.on(FakeHost::apis, "POST", QString::fromLatin1(kB2BSendPath), replies(sendCodes));
    if (!checkCodes.isEmpty())
        service.on(FakeHost::apis, "POST", QString::fromLatin1(kB2BCheckPath), replies(checkCodes));
}

// A body that is not a JSON object gives an empty object, not an error.
QJsonObject requestJson(const RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

} // namespace tindral::test
