/*
 * Loads the bundled fonts once per process and ties a QML engine to a container.
 * installDesignSystem stores the container on the engine under one property and containerForEngine
 * reads it back, which is how ModalHost::create finds its instance when QML asks for the
 * singleton. registerDesignServices works on the container alone and publishes its objects under
 * the interfaces that callers use.
 */
#include "design/design_system.h"

#include "design/modal/modal_host.h"
#include "design/overlay/overlay_slot.h"
#include "design/theme/theme.h"
#include "design/theme/tinted_image_provider.h"
#include "design/tokens/text_styles.h"
#include "service/container/engine_attachment.h"
#include "service/log/pagora_log.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

#include <array>

namespace tindral::design {

namespace {

constexpr auto kImportPath = "qrc:/qt/qml";

constexpr std::array kFontFiles{
    ":/assets/fonts/Pretendard-Regular.otf",   ":/assets/fonts/Pretendard-Medium.otf",
    ":/assets/fonts/Pretendard-Bold.otf",      ":/assets/fonts/SpoqaHanSansNeo-Regular.otf",
    ":/assets/fonts/SpoqaHanSansNeo-Bold.otf",
};

// The engine's container, for the module's singletons.
constexpr auto kContainerProperty = "tindralContainer";

} // namespace

void loadDesignFonts()
{
    static bool loaded = false;
    // Without a GUI application the flag stays unset, so a later call can still load the fonts.
    if (loaded || !qGuiApp)
        return;
    // Set before the loop: a font that fails is logged once and not tried again.
    loaded = true;
    QStringList spoqaFamilies;
    for (const char *file : kFontFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0) {
            PagoraLog::error(QStringLiteral("Font could not be loaded: ") + QString::fromLatin1(file));
            continue;
        }
        if (QLatin1String(file).contains(QLatin1String("Spoqa")))
            spoqaFamilies << QFontDatabase::applicationFontFamilies(id);
    }
    // The overlays ask for the family by its compact name.
    spoqaFamilies.removeDuplicates();
    // The compact name is taken out so that it never becomes its own substitute.
    spoqaFamilies.removeAll(QString::fromLatin1(kSpoqaFamily));
    if (!spoqaFamilies.isEmpty())
        QFont::insertSubstitutions(QString::fromLatin1(kSpoqaFamily), spoqaFamilies);
}

void installDesignSystem(QQmlEngine &engine, Container &container)
{
    loadDesignFonts();
    attachToEngine(engine, kContainerProperty, &container);
    engine.addImportPath(QString::fromLatin1(kImportPath));
    // The engine takes ownership of the provider.
    engine.addImageProvider(QString::fromLatin1(TintedImageProvider::kProviderId), new TintedImageProvider);
}

Container *containerForEngine(QQmlEngine *engine) { return attachedToEngine<Container>(engine, kContainerProperty); }

void registerDesignServices(Container &container)
{
    // One OverlaySlot answers for both interfaces, so their users share its state.
    container.registerRef<DialogOverlay>(container.read<OverlaySlot>());
    container.registerRef<Overlays>(container.read<OverlaySlot>());
    container.registerRef<DialogPresenter>(container.read<ModalHost>());
}

} // namespace tindral::design
