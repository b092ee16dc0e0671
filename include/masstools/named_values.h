// Named values: one small table {name, value} per enum of choices, from which reading a
// name, the name of a value and the "a, b or c" of a refusal all follow, so a name is
// written once.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace masstools {

template <class T>
struct Named {
    std::string_view name;
    T value;
};

// The value called name, or none.
template <class T>
constexpr std::optional<T> value_named(std::span<const Named<T>> table, std::string_view name)
{
    for (const Named<T>& n : table)
        if (n.name == name)
            return n.value;
    return std::nullopt;
}

// The first name of value, or empty when the table has none.
template <class T>
constexpr std::string_view name_of(std::span<const Named<T>> table, T value)
{
    for (const Named<T>& n : table)
        if (n.value == value)
            return n.name;
    return {};
}

// The names alone, in table order, for option rows and word lists.
template <class T, std::size_t N>
constexpr std::array<std::string_view, N> names_of(const Named<T> (&table)[N])
{
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i)
        names[i] = table[i].name;
    return names;
}

// "a, b or c": the names as a refusal lists them.
inline std::string choice_list(std::span<const std::string_view> names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

template <class T, std::size_t N>
std::string choice_list(const Named<T> (&table)[N])
{
    const std::array<std::string_view, N> names = names_of(table);
    return choice_list(names);
}

}  // namespace masstools
