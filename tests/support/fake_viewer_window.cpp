/*
 * Scripts fixed replies for the posts a viewer window sends on opening and closing, on both API
 * hosts, and one framed page on the web host.
 */
#include "support/fake_viewer_window.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tindral::test {

void answerViewerWindow(FakeService &service, const QStringList &bookIds)
{
    for (const FakeHost host : {FakeHost::api, FakeHost::apis}) {
        for (const QString &id : bookIds) {
            for (const char *mode : {"open", "close"})
                service.on(host, "POST", u"/v3/viewer/pc/%1/%2/"_s.arg(id, QLatin1String(mode)), FakeReply::empty());
        }
        service.on(host, "POST", u"/v3/member/history/"_s, FakeReply::json(QJsonObject{}));
        service.on(host, "POST", u"/v3/viewer/readingbooklog/"_s, FakeReply::json(QJsonObject{}));
    }
    // The frame's script runs while the page loads: `prompt` blocks until the client answers, and
    // only then is the answer posted, with target '*' so that a parent of another origin receives
    // it.
    FakeReply frame = FakeReply::text(R"(<!DOCTYPE html><html><body><script>
var answer = prompt('getBookData');
parent.postMessage({ fromFrame: true, answer: answer }, '*');
</script></body></html>)");
    frame.contentType = "text/html; charset=utf-8";
    service.on(FakeHost::web, "GET", QLatin1String(kViewerFramePath), frame);
}

} // namespace tindral::test
