#pragma once

// The main window's dialog layer drawn by the design system's renderer, showing the dialogs of
// the ui module through the modal host the way the client does.

#include "design/design_system.h"
#include "design/modal/modal_host.h"
#include "support/render_fixture.h"

namespace tindral::test {

class DialogRenderer : public DesignRenderer
{
public:
    // The page below the dialogs takes the keyboard focus first, as the routed page does.
    static constexpr auto kPageQml
        = "import QtQuick\nimport Tindral.Design\n"
          "Loading {\n"
          "  Rectangle {\n"
          "    objectName: \"page\"; anchors.fill: parent; color: Theme.colors.uiBackground\n"
          "    property int keys: 0\n"
          "    focus: true\n"
          "    Keys.onPressed: (event) => { keys++; event.accepted = true }\n"
          "  }\n"
          "}\n";

    DialogRenderer() { design::registerDesignServices(container); }

    [[nodiscard]] design::ModalHost &host() { return container.read<design::ModalHost>(); }

    // Shows the page with the dialog layer in the active window of size; false on failure.
    bool show(QSize size) { return DesignRenderer::show(kPageQml, size, true) != nullptr; }

    // Whether every dialog has closed (soon): awaiting one that stays open would never return.
    [[nodiscard]] bool closesAll()
    {
        return QTest::qWaitFor([this] { return host().dialogs().isEmpty(); }, 1000);
    }

    // Key presses that reached the page below the dialogs.
    [[nodiscard]] int pageKeys() const { return find(QStringLiteral("page"))->property("keys").toInt(); }
};

} // namespace tindral::test
