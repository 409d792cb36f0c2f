#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

/// Small conveniences shared by the windows and the catalogue.
namespace modConvienient
{

/// Adds step (1 when left out) to counter. Throws RuntimeError (Overflow) when the sum leaves the 32-bit range;
/// counter then keeps its value.
void increment(std::int32_t &counter, std::optional<double> step = std::nullopt);

/// CR LF CR LF: the blank line between two parts of a text.
[[nodiscard]] QString doubleLineBreak();

/// Exchanges two values in place.
template <typename T> void swapValues(T &first, T &second)
{
    std::swap(first, second);
}

} // namespace modConvienient
