#pragma once

#include <QStringList>

#include <optional>

namespace tindral::shell {

// A process started only to draw the title-bar view of a web-view window.
struct TitleBarStart
{
    static constexpr auto kArgument = "web_view_title_bar";
    qint64 windowId = 0;
    qint64 extra = 0; // 0 when missing or not a whole number

    friend bool operator==(const TitleBarStart &, const TitleBarStart &) = default;
};

// The entry arguments without the program name. None: the normal start-up.
[[nodiscard]] std::optional<TitleBarStart> parseEntryArguments(const QStringList &arguments);

} // namespace tindral::shell
