#pragma once

#include "design/modal/modal_host.h"
#include "service/container/container.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tindral::shell {

// A key with its modifiers and the identifier it was registered under.
struct HotKey
{
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString identifier; // a random (version 4) UUID per registration
};

// `KeyUtil`: the in-application hot keys, active while one of the application's windows has the
// keyboard focus. The platform's command modifier is Control here (Qt reports Command as Control on
// macOS as well). A registered key is consumed; auto-repeats are ignored.
class KeyUtil final : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const HotKey &)>;

    // `quit` runs the normal close path of the application (never a bare exit).
    explicit KeyUtil(std::function<void()> quit = {}, QObject *parent = nullptr);
    ~KeyUtil() override;

    // Escape, Ctrl+F, Ctrl+Q, Ctrl+W, Ctrl+D, Ctrl+S, Ctrl+M, in this order.
    Q_INVOKABLE void registerHotKeys();
    Q_INVOKABLE void unregisterAll();
    [[nodiscard]] QList<HotKey> registered() const;

    // What receives Escape, Ctrl+F and Ctrl+W; whoever set it last wins. None: those keys do nothing.
    void setCallback(Callback callback) { m_callback = std::move(callback); }
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // Whether a dialog is open over the window. While one is, every key but quit is left to it,
    // so that Escape and Enter reach the dialog and no hot key acts on the page beneath.
    void setDialogOpen(std::function<bool()> dialogOpen) { m_dialogOpen = std::move(dialogOpen); }

    // Handles a key press as the registry would; true when a registered key was matched.
    bool handleKeyPress(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Action { callback, quit, nothing };
    struct Registration
    {
        HotKey hotKey;
        Action action;
    };

    QList<Registration> m_registrations;
    Callback m_callback;
    std::function<void()> m_quit;
    std::function<bool()> m_dialogOpen;
    bool m_filterInstalled = false;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::KeyUtil>
{
    static std::unique_ptr<shell::KeyUtil> create(Container &container)
    {
        auto keys = std::make_unique<shell::KeyUtil>();
        // The window's dialogs are the modal host's; none are open before it exists.
        keys->setDialogOpen([&container] {
            const design::ModalHost *host = container.find<design::ModalHost>();
            return host && !host->dialogs().isEmpty();
        });
        return keys;
    }
};
} // namespace tindral
