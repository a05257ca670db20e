/*
 * Recognises a title-bar process by its first argument and reads the window id and an optional
 * number after it.
 */
#include "shell/startup/entry_arguments.h"

namespace tindral::shell {
namespace {

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<TitleBarStart> parseEntryArguments(const QStringList &arguments)
{
    if (arguments.size() < 2 || arguments.at(0) != QLatin1String(TitleBarStart::kArgument))
        return std::nullopt;
    const std::optional<qint64> windowId = wholeNumber(arguments.at(1));
    if (!windowId)
        return std::nullopt;
    // A bad window id rejects everything, but a bad extra does not: "12" followed by "x" gives
    // window 12 with extra 0.
    const qint64 extra = arguments.size() > 2 ? wholeNumber(arguments.at(2)).value_or(0) : 0;
    return TitleBarStart{*windowId, extra};
}

} // namespace tindral::shell
