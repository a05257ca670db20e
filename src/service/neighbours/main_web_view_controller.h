#pragma once

// The main window's web view, implemented by the main-window subsystem. Callers find it in the
// container; while none is registered, they skip the step and say so in the info log.

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tindral {

class MainWebviewController
{
public:
    virtual ~MainWebviewController() = default;

    // One-time set-up; starts the first page load without waiting for it.
    virtual QCoro::Task<void> initialize() = 0;
    // Never fails to the caller; `webUri` becomes `url` even when it does not parse.
    virtual QCoro::Task<void> openPage(QString url) = 0;
    virtual QCoro::Task<void> reload() = 0;
    // Fixed scripts of the client only; page data goes through callPageFunction.
    virtual QCoro::Task<void> runJavaScript(QString script) = 0;
    // Calls a page function with JSON-encoded arguments, never pasted into the script text.
    virtual QCoro::Task<void> callPageFunction(QString name, QJsonArray arguments) = 0;
    // The login cookie from session_id, library_seq, mem_seq and free_payment_target_yn; a
    // missing or null member is written as the text null in quotes.
    virtual QCoro::Task<void> setLoginCookie(QJsonObject values) = 0;
    // The cookie naming the service's domain, as after the first finished page.
    virtual QCoro::Task<void> setDomainCookie() = 0;

    // Whether the web view has finished loading a page at least once in this process.
    [[nodiscard]] virtual bool firstPageFinished() const = 0;
    // The address last handed to openPage; the web host until then.
    [[nodiscard]] virtual QString webUri() const = 0;
    virtual void setWebUri(const QString &url) = 0;
    // Back to the web host.
    virtual void resetWebUri() = 0;
};

} // namespace tindral
