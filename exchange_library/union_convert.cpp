#include "exchange_library/union_convert.h"

#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace tovk::import {

std::optional<double> NumOrNull(std::string_view text) { return ParseNumber(text); }

int32_t IntOr0(std::string_view text) { return ParseInt32(text).value_or(0); }

int32_t IntOrMinus1(std::string_view text) { return ParseInt32(text).value_or(-1); }

double FloatOr0(std::string_view text) { return ParseNumber(text).value_or(0.0); }

namespace {
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

bool BoolOrFalse(const char* textOrNull) {
    if (!textOrNull) return false;
    std::string_view t(textOrNull);
    if (EqualsNoCase(t, "true")) return true;
    if (EqualsNoCase(t, "false")) return false;
    std::optional<double> n = ParseNumber(t);
    return n && *n != 0.0;
}

std::optional<std::string> GuidOrNull(std::string_view text) {
    Guid g;
    if (!TryStringToGuid(text, g)) return std::nullopt;
    return GuidToString(g);
}

}  // namespace tovk::import
