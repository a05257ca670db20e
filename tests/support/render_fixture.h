#pragma once

// Renders design-system QML offscreen with the software scene graph, so that pixels are the
// same on every machine, and writes the pictures to the build folder for people to look at.

#include "design/design_system.h"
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
#include <QTest>

#include <functional>
#include <memory>

namespace tindral::test {

class DesignRenderer
{
public:
    // `prepare` puts into the container what must be there before the design system reads it.
    explicit DesignRenderer(const std::function<void(Container &)> &prepare = {})
    {
        if (prepare)
            prepare(container);
        design::installDesignSystem(engine, container);
    }

    // Sets the theme without waiting for its animation.
    void setDark(bool dark)
    {
        container.read<design::ThemeModeNotifier>().select(dark ? design::DarkModeType::dark
                                                                : design::DarkModeType::light);
        auto &animation = container.read<design::Theme>().animation();
        if (animation.state() == QAbstractAnimation::Running)
            animation.setCurrentTime(animation.duration());
    }

    // Shows qml (a root item) in a window of size, made the active window when asked (keys and
    // focus need it); QVERIFY-style failures come back as null.
    QQuickItem *show(const QByteArray &qml, QSize size, bool activate = false)
    {
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/render_test.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        view->setContent(component.url(), &component, component.create());
        view->show();
        if (activate)
            view->requestActivate();
        if (!QTest::qWaitForWindowExposed(view.get()) || (activate && !QTest::qWaitForWindowActive(view.get())))
            return nullptr;
        return view->rootObject();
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

    // The centre of an item in window pixels; {-1, -1} without one.
    [[nodiscard]] static QPoint centreOf(const QQuickItem *item)
    {
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint(-1, -1);
    }
    [[nodiscard]] QPoint centreOf(const QString &objectName) const { return centreOf(find(objectName)); }

    void click(const QString &objectName) { click(centreOf(objectName)); }
    void click(QPoint at) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, at); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(view.get(), key, modifiers); }

    // Not checked for its dynamic type: a web view's tree holds the web engine's own items, whose
    // library is built without run-time type information, so the check cannot tell them apart
    // from a bad pointer.
    __attribute__((no_sanitize("vptr"))) static QQuickItem *findIn(QQuickItem *item, const QString &objectName)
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

// A render test's object: it draws in software from the start, and `theme_data` gives a case one
// row per theme (column `dark`). Without Q_OBJECT: it has no slots of its own, and the support
// library, which would compile its meta-object, does not link the design system.
class RenderTest : public QObject
{
public:
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

protected:
    static void theme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
};

// Pixels are compared with a little slack for anti-aliasing and blending.
inline bool closeTo(QRgb actual, QRgb expected, int tolerance = 3)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

inline QString hex(QRgb value) { return QStringLiteral("#%1").arg(value & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

} // namespace tindral::test
