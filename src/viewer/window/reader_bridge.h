#pragma once

// Routes the reader page's named messages to their handlers. Handlers are registered once per
// name by the parts of the viewer that answer them; a name nobody handles is logged and dropped.
// Web messages ("[name, body]" arrays) reach the same handlers by name, unless they are one of the
// requests with a reply.

#include <QJsonValue>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace tindral::viewer {

struct ViewerWindowContext;
class ViewerWindow;

struct WebMessage
{
    QString name;
    QJsonValue body;
};

// A web message's text: the JSON text of a two-element array, a name (text, not empty) and a body.
// Anything else is none, after one info line with the reason; the text itself is never logged.
[[nodiscard]] std::optional<WebMessage> decodeWebMessage(const QString &text);

class ReaderBridge final
{
public:
    // The window and its context are those of the page that posted.
    using Handler = std::function<void(ViewerWindow &window, ViewerWindowContext &context, const QJsonValue &body)>;

    void setHandler(const QString &name, Handler handler) { m_handlers[name] = std::move(handler); }
    // True when a handler took it. A handler's exception is logged, never passed on.
    bool dispatch(const QString &name, ViewerWindow &window, ViewerWindowContext &context,
                  const QJsonValue &body) const;

private:
    std::map<QString, Handler> m_handlers;
};

} // namespace tindral::viewer
