// The leading-number rule by which the settings and the delay box read a number out of text.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace platform
{

/// Reads the number at the start of text. Spaces, tabs and line feeds anywhere are ignored; then an optional
/// sign, digits with at most one point and an optional exponent (E or e, optional sign, digits) are taken up to the
/// first character that does not fit. "&H" and "&O" introduce a hexadecimal or octal whole number instead.
/// Text without a number (empty text included) reads as 0. Throws RuntimeError (Overflow) when the number is
/// beyond the range of a double.
[[nodiscard]] double leadingNumber(QStringView text);

/// The shortest decimal text of a number: no leading zeros but a single 0 before the point, no trailing zeros after
/// it, no point for a whole number (2.5, 0.5, 7, -3).
[[nodiscard]] QString decimalText(double value);

/// Rounds to the nearest whole number, halves to the even one (2.5 -> 2, 3.5 -> 4).
[[nodiscard]] double roundHalfEven(double value);

/// Rounds half to even into a 16-bit signed integer; throws RuntimeError (Overflow) outside -32768..32767.
[[nodiscard]] std::int16_t toInteger16(double value);

/// Rounds half to even into a 32-bit signed integer; throws RuntimeError (Overflow) outside its range.
[[nodiscard]] std::int32_t toInteger32(double value);

} // namespace platform
