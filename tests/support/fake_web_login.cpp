/*
 * Plays a web login in two steps: a sign-in page whose form leads to the completion path, and a
 * 302 from there to a custom-scheme link carrying the member's session. Both replies are built at
 * setup, so the link stays that of the member passed then.
 */
#include "support/fake_web_login.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace tindral::test {
namespace {

constexpr auto kDeviceUuid = "uuid-web-login-0001";

constexpr auto kLoginPage = R"(<!doctype html>
<html lang="ko"><head><meta charset="utf-8"><title>로그인</title></head>
<body>
<h1>파고라문고 로그인</h1>
<form id="login" method="get" action="%1"><button id="loginButton" type="submit">로그인</button></form>
</body></html>
)";

} // namespace

QString webLoginLink(const FakeMember &member, const QString &scheme)
{
    // Five fields joined by dots: session S, member 7 and library 9 give
    // "web.S.7.9.uuid-web-login-0001". The URL-safe alphabet keeps '+' and '/' out of the link;
    // '=' padding stays.
    const QByteArray fields = "web." + member.sessionBefore.toUtf8() + '.' + QByteArray::number(member.memberSeq) + '.'
        + QByteArray::number(member.librarySeq) + '.' + kDeviceUuid;
    return scheme + u"://login/"_s + QString::fromLatin1(fields.toBase64(QByteArray::Base64UrlEncoding));
}

void answerWebLogin(FakeService &service, const FakeMember &member)
{
    FakeReply page = FakeReply::text(QString::fromUtf8(kLoginPage).arg(QLatin1String(kWebLoginCompletePath)).toUtf8());
    page.contentType = "text/html; charset=utf-8";
    service.on(FakeHost::web, "GET", QLatin1String(kWebLoginPagePath), page);

    FakeReply redirect = FakeReply::empty(302);
    redirect.headers.append({"Location", webLoginLink(member).toLatin1()});
    service.on(FakeHost::web, "GET", QLatin1String(kWebLoginCompletePath), redirect);
}

} // namespace tindral::test
