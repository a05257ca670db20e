#pragma once

// Wiring of the design system: fonts, the QML module Tindral.Design and its singletons, and the
// neighbour services it implements for the subsystems below it.

#include "service/container/container.h"

class QQmlEngine;

namespace tindral::design {

// Registers the bundled fonts with the application (once; needs the GUI application).
void loadDesignFonts();

// Makes Tindral.Design importable in engine, with its singletons taken from container (which
// must outlive the engine's use of them).
void installDesignSystem(QQmlEngine &engine, Container &container);
[[nodiscard]] Container *containerForEngine(QQmlEngine *engine);

// Registers the overlay slot as DialogOverlay and the modal host as DialogPresenter.
void registerDesignServices(Container &container);

} // namespace tindral::design
