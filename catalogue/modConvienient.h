// Small helpers: the double line break, the increment and the swap of two values.
#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <utility>

/// Small conveniences shared by the windows and the catalogue.
namespace modConvienient
{

/// Throws RuntimeError (Overflow).
[[noreturn]] void throwOverflow();

/// Adds step to counter. Throws RuntimeError (Overflow) when the sum leaves the 32-bit range; counter then keeps
/// its value.
void increment(std::int32_t &counter, double step);

/// Adds 1 to counter, with the same overflow rule. Inline: the sort moves its counters on two million times.
inline void increment(std::int32_t &counter)
{
    if (counter == std::numeric_limits<std::int32_t>::max()) [[unlikely]]
        throwOverflow();
    ++counter;
}

/// CR LF CR LF: the blank line between two parts of a text.
[[nodiscard]] QString doubleLineBreak();

/// Exchanges two values in place.
template <typename T> void swapValues(T &first, T &second)
{
    std::swap(first, second);
}

} // namespace modConvienient
