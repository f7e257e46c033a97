#pragma once
// Numbers as text, independent of the C locale (Qt changes it): the one general
// number form of the whole program, and strict parsers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovk {

// The general form: up to 15 significant digits, '.' as decimal point, no digit
// grouping, trailing zeros dropped, '-' only when negative (-0 gives "0").
// Exponent form ("1E-7", "1.5E20": no '+', no leading zeros in the exponent) when
// |x| < 0.00001 or when more than 15 integer digits would be needed.
std::string FormatNumber(double x);

// Parses a decimal number: blanks (characters <= ' ') around it are ignored, then an
// optional sign, digits with an optional '.', and an optional exponent. Refuses
// empty text, inf, nan, hexadecimal, digit grouping and trailing junk.
std::optional<double> ParseNumber(std::string_view text);

// Parses a decimal Int32 (blanks around it ignored, optional sign); nothing else.
std::optional<int32_t> ParseInt32(std::string_view text);

// x rounded half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); nothing when x is not
// finite or the result is outside Int32.
std::optional<int32_t> RoundToInt32(double x);

// Decimal text of an integer.
std::string FormatInt(int64_t v);

// Characters <= ' ' removed at both ends (the platform's Trim).
std::string_view TrimBlanks(std::string_view s);

}  // namespace tovk
