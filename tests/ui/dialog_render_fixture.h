#pragma once

// Renders the main window's dialog layer offscreen with the software scene graph, so that pixels
// are the same on every machine, and shows the dialogs of the ui module through the modal host
// the way the client does. Pictures go to the build folder for people to look at.

#include "design/design_system.h"
#include "design/modal/modal_host.h"
#include "design/theme/theme.h"
#include "design/theme/theme_mode_notifier.h"
#include "service/container/container.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

#include <memory>

namespace tindral::test {

class DialogRenderer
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

    DialogRenderer()
    {
        design::installDesignSystem(engine, container);
        design::registerDesignServices(container);
    }

    [[nodiscard]] design::ModalHost &host() { return container.read<design::ModalHost>(); }

    // Sets the theme without waiting for its animation.
    void setDark(bool dark)
    {
        container.read<design::ThemeModeNotifier>().select(dark ? design::DarkModeType::dark
                                                                : design::DarkModeType::light);
        auto &animation = container.read<design::Theme>().animation();
        if (animation.state() == QAbstractAnimation::Running)
            animation.setCurrentTime(animation.duration());
    }

    // Shows the page with the dialog layer in a window of size; false on failure.
    bool show(QSize size)
    {
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        QQmlComponent component(&engine);
        component.setData(kPageQml, QUrl(QStringLiteral("qrc:/dialog_render_test.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        view->setContent(component.url(), &component, component.create());
        view->show();
        view->requestActivate();
        return QTest::qWaitForWindowExposed(view.get()) && QTest::qWaitForWindowActive(view.get());
    }

    // Whether every dialog has closed (soon): awaiting one that stays open would never return.
    [[nodiscard]] bool closesAll()
    {
        return QTest::qWaitFor([this] { return host().dialogs().isEmpty(); }, 1000);
    }

    void resize(QSize size)
    {
        view->resize(size);
        QCoreApplication::processEvents();
    }

    QImage grab(const QString &name)
    {
        QCoreApplication::processEvents();
        QImage image = view->grabWindow();
        QDir().mkpath(QStringLiteral(TINDRAL_SCREENSHOT_DIR));
        image.save(QStringLiteral(TINDRAL_SCREENSHOT_DIR "/%1.png").arg(name));
        return image;
    }

    // The first visible item of that name in the visual tree (delegates included).
    [[nodiscard]] QQuickItem *find(const QString &objectName) const { return findIn(view->rootObject(), objectName); }

    // The centre of a named item in window pixels.
    [[nodiscard]] QPoint centreOf(const QString &objectName) const
    {
        QQuickItem *item = find(objectName);
        if (!item)
            return {-1, -1};
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    void click(const QString &objectName) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(objectName)); }
    void click(QPoint at) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, at); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(view.get(), key, modifiers); }

    // Key presses that reached the page below the dialogs.
    [[nodiscard]] int pageKeys() const { return find(QStringLiteral("page"))->property("keys").toInt(); }

    static QQuickItem *findIn(QQuickItem *item, const QString &objectName)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == objectName)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, objectName))
                return found;
        }
        return nullptr;
    }

    static void useSoftwareRendering() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    Container container;
    QQmlEngine engine;
    std::unique_ptr<QQuickView> view;
};

// Pixels are compared with a little slack for anti-aliasing and blending.
inline bool closeTo(QRgb actual, QRgb expected, int tolerance = 3)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

inline QString hex(QRgb value) { return QStringLiteral("#%1").arg(value & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

} // namespace tindral::test
