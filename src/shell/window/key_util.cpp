#include "shell/window/key_util.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QUuid>
#include <QWindow>

#include <algorithm>

namespace tindral::shell {
namespace {
// Modifiers that take part in matching; keypad and group switches do not.
constexpr Qt::KeyboardModifiers kMatchedModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
} // namespace

KeyUtil::KeyUtil(std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , m_quit(std::move(quit))
{
}

KeyUtil::~KeyUtil() { unregisterAll(); }

void KeyUtil::registerHotKeys()
{
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        Action action;
    } table[] = {
        {Qt::Key_Escape, Qt::NoModifier, Action::callback}, {Qt::Key_F, Qt::ControlModifier, Action::callback},
        {Qt::Key_Q, Qt::ControlModifier, Action::quit},     {Qt::Key_W, Qt::ControlModifier, Action::callback},
        {Qt::Key_D, Qt::ControlModifier, Action::nothing},  {Qt::Key_S, Qt::ControlModifier, Action::nothing},
        {Qt::Key_M, Qt::ControlModifier, Action::nothing},
    };
    for (const auto &row : table) {
        const HotKey hotKey{row.key, row.modifiers, QUuid::createUuid().toString(QUuid::WithoutBraces)};
        m_registrations.append({hotKey, row.action});
    }
    if (!m_filterInstalled && qGuiApp) {
        qGuiApp->installEventFilter(this);
        m_filterInstalled = true;
    }
}

void KeyUtil::unregisterAll()
{
    m_registrations.clear();
    if (m_filterInstalled && qGuiApp)
        qGuiApp->removeEventFilter(this);
    m_filterInstalled = false;
}

QList<HotKey> KeyUtil::registered() const
{
    QList<HotKey> keys;
    for (const Registration &registration : m_registrations)
        keys.append(registration.hotKey);
    return keys;
}

bool KeyUtil::handleKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers pressed = modifiers & kMatchedModifiers;
    for (const Registration &registration : m_registrations) {
        if (registration.hotKey.key != key || registration.hotKey.modifiers != pressed)
            continue;
        if (registration.action != Action::quit && m_dialogOpen && m_dialogOpen())
            return false;
        switch (registration.action) {
        case Action::callback:
            if (m_callback)
                m_callback(registration.hotKey);
            break;
        case Action::quit:
            if (m_quit)
                m_quit();
            break;
        case Action::nothing: break;
        }
        return true;
    }
    return false;
}

bool KeyUtil::eventFilter(QObject *watched, QEvent *event)
{
    // A key event passes the application filter once per receiver; act on the window's copy only.
    // The receiver is found among the windows by address, not by a cast: the web engine's own
    // items pass here too, and their types are not ones a cast may look into.
    if (event->type() != QEvent::KeyPress)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    if (std::none_of(windows.cbegin(), windows.cend(),
                     [watched](const QWindow *window) { return static_cast<const QObject *>(window) == watched; }))
        return false;
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (keyEvent->isAutoRepeat())
        return false;
    return handleKeyPress(keyEvent->key(), keyEvent->modifiers());
}

} // namespace tindral::shell
