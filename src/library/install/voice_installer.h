#pragma once

// Unpacks the voice data of the read-aloud engine once, into the folder "voices" beside the
// application-support folder (in its parent folder). Only the archive's "voices/" entries are
// written; they stream straight out of the archive, and the folder appears only once complete.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace tindral::library {

class VoiceInstaller final
{
public:
    // The archive shipped among the resources (present only when the build packed voices).
    static constexpr auto kShippedVoices = ":/voices/voices.zip";
    static constexpr auto kVoicesFolder = "voices";

    explicit VoiceInstaller(Container &container, QString archive = QString::fromLatin1(kShippedVoices));

    // The parent folder of the application-support folder.
    [[nodiscard]] static QString getSupportParentPath();

    // Nothing when <base>/voices exists, whatever it holds; else unpacks the archive, once more
    // after a failure. False when the voices are still missing: the failure is logged, nothing
    // of the client's own folders was touched, and the client goes on without voices.
    QCoro::Task<bool> installVoices();
    // Unpacks the archive's "voices/" entries into <base>/voices, writing the percentage. Throws
    // on failure, leaving <base> as it was.
    QCoro::Task<void> unzipVoices(QString base);

private:
    Container &m_container;
    QString m_archive;
    // Coroutines suspended while the container goes check it before they touch anything again.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::VoiceInstaller>
{
    static std::unique_ptr<library::VoiceInstaller> create(Container &container)
    {
        return std::make_unique<library::VoiceInstaller>(container);
    }
};
} // namespace tindral
