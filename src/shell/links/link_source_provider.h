#pragma once

// The container's one LinkSource. Its own header because the platform layer sits below the
// container: start-up puts the launch link into this instance before the shell listens to it.

#include "platform/link_source.h"
#include "service/container/container.h"

#include <memory>

namespace tindral {

template<>
struct Provider<platform::LinkSource> : DefaultProvider<platform::LinkSource>
{
};

} // namespace tindral
