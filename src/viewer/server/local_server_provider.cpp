#include "viewer/server/local_server_state_notifier.h"

#include "library/install/reader_installer.h"

namespace tindral {

std::unique_ptr<viewer::LocalServerStateNotifier>
Provider<viewer::LocalServerStateNotifier>::create(Container &container)
{
    // Read first, so the container destroys the installer after the server that calls it.
    library::ReaderInstaller &readers = container.read<library::ReaderInstaller>();
    auto notifier = std::make_unique<viewer::LocalServerStateNotifier>();
    notifier->setReaderInstaller([&readers] { return readers.installReaders(); });
    return notifier;
}

} // namespace tindral
