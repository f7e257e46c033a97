/*
 * Wraps the shared number and GUID parsers and replaces their failure results with the fallback
 * that each conversion promises.
 */
#include "exchange_library/union_convert.h"

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace tovk::import {

std::optional<double> NumOrNull(std::string_view text) { return ParseNumber(text); }

// A real 0 and an unreadable text give the same result, so callers cannot tell them apart.
int32_t IntOr0(std::string_view text) { return ParseInt32(text).value_or(0); }

int32_t IntOrMinus1(std::string_view text) { return ParseInt32(text).value_or(-1); }

double FloatOr0(std::string_view text) { return ParseNumber(text).value_or(0.0); }

bool BoolOrFalse(const char* textOrNull) {
    if (!textOrNull) return false;
    std::string_view t(textOrNull);
    if (SameAsciiNoCase(t, "true")) return true;
    if (SameAsciiNoCase(t, "false")) return false;
    // Text that is neither word is tried as a number: "1" and "-0.5" give true, "0" and "abc" give
    // false.
    std::optional<double> n = ParseNumber(t);
    return n && *n != 0.0;
}

std::optional<std::string> GuidOrNull(std::string_view text) {
    Guid g;
    if (!TryStringToGuid(text, g)) return std::nullopt;
    return GuidToString(g);
}

}  // namespace tovk::import
