#pragma once

// Reaching a view's items by their objectName and pressing them as a pointer would. Header-only:
// the support library itself links no Qt Quick, the tests that draw views do.

#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

namespace tindral::test {

// The first item named `name` in the tree under `root` (depth first), or null. Not checked for
// its dynamic type: a web view's tree holds the web engine's own items, built without run-time
// type information.
__attribute__((no_sanitize("vptr"))) inline QQuickItem *findQuickItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findQuickItem(child, name))
            return found;
    }
    return nullptr;
}

// The first object of type T named `name` in the item tree under `root`: an item itself, or a
// non-visual child an item holds (a model declared inside a view). Unchecked, as above.
template<class T>
__attribute__((no_sanitize("vptr"))) T *findQuickObject(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name) {
            if (auto *found = qobject_cast<T *>(item))
                return found;
        }
        if (T *found = item->findChild<T *>(name, Qt::FindDirectChildrenOnly))
            return found;
        pending += item->childItems();
    }
    return nullptr;
}

// A left click at the item's centre; a missing item fails the test.
inline void clickCentre(QQuickWindow *window, QQuickItem *target)
{
    QVERIFY(target);
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace tindral::test
