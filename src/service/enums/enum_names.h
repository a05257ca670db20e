#pragma once

// What every closed vocabulary of the client shares. Each enum sits beside its owner with its count
// and tables indexed by value; declaration order is the index order. Several are stored by index
// or sent by name, so values are only ever appended, and each table is checked against its enum's
// count where it is defined.

#include <QString>

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tindral {

// The text form "FileTypeCode.epub": the enum's own name, then the value name that the
// enumName overload beside the enum gives.
template<class E>
[[nodiscard]] QString enumText(E value, const char *enumTypeName)
{
    return QString::fromLatin1(enumTypeName) + QLatin1Char('.') + enumName(value);
}

namespace enums {

namespace detail {

// The compiler spells a named value of an enum by its name in a function's signature, and any
// other value as a cast: "[with auto V = tindral::GnbTab::home]" but "[with auto V = (tindral::GnbTab)5]".
template<auto V>
constexpr bool isNamedValue()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t at = signature.rfind("V = ");
    static_assert(at != std::string_view::npos, "unknown signature form");
    return signature[at + 4] != '(';
}

template<class E, std::size_t... I>
constexpr int countNamed(std::index_sequence<I...>)
{
    constexpr bool named[] = {isNamedValue<static_cast<E>(I)>()...};
    int count = 0;
    while (count < int(sizeof...(I)) && named[count])
        ++count;
    return count;
}

inline constexpr std::size_t kMaxEnumValues = 64;

} // namespace detail

// How many values the enum declares, counted by the compiler from 0 up: a value appended to the
// enum raises its count, and the check beside each of its tables fails until the table has an
// entry for it.
template<class E>
[[nodiscard]] constexpr int countOf()
{
    static_assert(std::is_enum_v<E> && !std::is_convertible_v<E, int>, "a scoped enum is expected");
    constexpr int count = detail::countNamed<E>(std::make_index_sequence<detail::kMaxEnumValues>());
    static_assert(count > 0 && count < int(detail::kMaxEnumValues),
                  "the values must start at 0 and number fewer than kMaxEnumValues");
    return count;
}

// The compile-time check beside each table: one entry per value of an enum of `count` values, so
// that a value appended without its entries fails the build.
template<class Table>
[[nodiscard]] constexpr bool covers(const Table &table, int count)
{
    return table.size() == static_cast<std::size_t>(count);
}

// Values cast from stored or received numbers may lie outside their enum: such a value has no
// name, and the tables below read the entry of a fallback value instead of memory past the end.
template<class E, std::size_t N>
[[nodiscard]] QString nameFrom(const std::array<const char *, N> &names, E value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

template<class T, std::size_t N, class E>
[[nodiscard]] const T &entryOr(const std::array<T, N> &table, E value, E fallback)
{
    const auto index = static_cast<std::size_t>(value);
    return table[index < N ? index : static_cast<std::size_t>(fallback)];
}

} // namespace enums
} // namespace tindral
