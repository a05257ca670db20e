#pragma once

// The container's folder opener: the desktop's unless a test put its own.

#include "platform/folder_opener.h"
#include "service/container/container.h"

#include <memory>

namespace tindral {

template<>
struct Provider<platform::FolderOpener> : DefaultProvider<platform::FolderOpener, platform::DesktopFolderOpener>
{
};

} // namespace tindral
