#pragma once

#include "service/container/container.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

namespace tindral::shell {

// `displaySizeProvider`: the summed size of every attached display (widths added, heights added).
// The viewer checks its stored window position against it.
class DisplaySizeNotifier final : public QObject
{
    Q_OBJECT
public:
    using DisplaysSource = std::function<QList<QRect>()>;

    explicit DisplaySizeNotifier(DisplaysSource displays = {}, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<QSize> &state() const { return m_state; }
    // Sums the displays the platform reports now; with none reported the state stays.
    void setDisplaySize();
    // True when the summed width exceeds |x| and the summed height exceeds |y|; false before the
    // first setDisplaySize.
    [[nodiscard]] bool isInDisplayBounds(int x, int y) const;

Q_SIGNALS:
    void stateChanged();

private:
    DisplaysSource m_displays;
    std::optional<QSize> m_state;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::DisplaySizeNotifier> : DefaultProvider<shell::DisplaySizeNotifier>
{
};
} // namespace tindral
