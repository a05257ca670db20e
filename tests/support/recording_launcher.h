#pragma once

// The desktop's opener in tests: it records every address it is handed and opens nothing.

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>

namespace tindral::test {

class RecordingLauncher final : public platform::UrlLauncher
{
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }

    QList<QUrl> opened;
    // What the desktop answers: false as when the machine has nothing to open the address with.
    bool answer = true;
};

} // namespace tindral::test
