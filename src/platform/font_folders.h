#pragma once

#include <QStringList>

#include <optional>

namespace tindral::platform {

// The folders whose font files the viewer's font list covers: the system's font folders and the
// member's own. Each ends with "/". Tests replace the list.
[[nodiscard]] QStringList fontFolders();
void setFontFoldersOverride(std::optional<QStringList> folders);

} // namespace tindral::platform
