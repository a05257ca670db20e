#pragma once

// Who receives the script channel's messages: the web-message handler of whichever screen built
// it last. The controller holds handlers weakly, so a screen that goes takes its handler with it
// and the one before it receives again.

#include "service/models/server/web_message_models.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace tindral::ui::webview {

class WebMessageHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Started and not awaited by the controller; whatever it throws is logged.
    virtual QCoro::Task<void> handle(WebMessageModel message) = 0;
    // The open-book busy flag goes back to false (the controller is going).
    virtual void clearProcessing() { }
};

} // namespace tindral::ui::webview
