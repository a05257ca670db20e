#pragma once

// Records shared inside the process; neither has a JSON form.

#include <QString>

#include <functional>

class QObject;

namespace tindral {

// One row of the list-of-actions dialog.
struct ListModalModel final
{
    QString icon; // asset path of the row's leading icon
    QString title;
    std::function<void()> onTap;
};

// The start message of the local content server worker, read once when the worker starts.
struct ServerIsolateParams final
{
    QObject *sendPort = nullptr; // main-side receiver of replies, state and the port map
    QString supportDirectory; // readers and books are served from below it
    QObject *rootHandle = nullptr; // main-thread object through which the worker reaches platform services
};

} // namespace tindral
