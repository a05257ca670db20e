#pragma once

// What belongs to one QML engine, found from the engine alone: a QML singleton's create() and an
// item's qmlEngine() hand over nothing else. Kept as a property of the engine, so it goes with it.

#include <QObject>
#include <QVariant>

namespace tindral {

// Attaches object to engine under name, in place of what was there.
template<class T>
void attachToEngine(QObject &engine, const char *name, T *object)
{
    engine.setProperty(name, QVariant::fromValue(object));
}

// What attachToEngine left under name; null when nothing was attached, or without an engine.
template<class T>
[[nodiscard]] T *attachedToEngine(const QObject *engine, const char *name)
{
    return engine ? engine->property(name).template value<T *>() : nullptr;
}

} // namespace tindral
