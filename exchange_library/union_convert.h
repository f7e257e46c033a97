#pragma once
// Conversions of attribute texts of the exchange XML into the values of imported rows.
// Every conversion is total: a text that does not parse gives the conversion's
// fallback (NULL, 0, -1 or false), never an error. Numbers use '.' as decimal point,
// whatever the locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovk::import {

// "number": trimmed decimal number with optional exponent; nullopt when the text is
// empty or is not a number (no inf, nan, hexadecimal or digit grouping).
std::optional<double> NumOrNull(std::string_view text);

// "integer-or-0": a whole decimal Int32 (blanks around it ignored), else 0.
int32_t IntOr0(std::string_view text);

// "integer-or-minus-1": as IntOr0 but -1 when the text is not an integer.
int32_t IntOrMinus1(std::string_view text);

// "float-or-0": as NumOrNull but 0 in place of NULL.
double FloatOr0(std::string_view text);

// "Boolean-or-false": absent (nullptr) is false; "True"/"False" in any letter case,
// else a number, non-zero being true; anything else false.
bool BoolOrFalse(const char* textOrNull);

// "GUID check": the braced 38-character GUID re-formatted in upper case; nullopt when
// the text is not one.
std::optional<std::string> GuidOrNull(std::string_view text);

}  // namespace tovk::import
