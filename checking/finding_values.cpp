#include "checking/finding_values.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace tovk {

namespace {

const char* const kQuantityChecks[] = {"FBFXQDGCLFZ", "FBFXDEGCLKZ", "FBFXDEGCLFZ", "RCJZYCLSLFZ", "RCJZYCLSLKZ"};
// Codes and names: shown exactly as reported, whatever they read as.
const char* const kTextChecks[] = {"FBFXFBMCCF", "FBFXQDBMCF", "FBFXQDBMCD"};
// Coefficients: shown with the digits they were reported with.
const char* const kRatioChecks[] = {"FBFXDEXSKZ", "FBFXDEXSFZ"};

template <class List>
bool Listed(const List& list, const std::string& checkType) {
    return std::find(std::begin(list), std::end(list), checkType) != std::end(list);
}

// The most decimals shown; beyond it the shortest text that reads back as the value.
constexpr int kMaxDecimals = 15;

std::string Fixed(double v, int decimals) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : FormatNumber(v);
}

std::string Shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool HasNonZeroDigit(std::string_view text) {
    return text.find_first_of("123456789") != std::string_view::npos;
}

// A number, read from a text that is one; 0 for a negative zero.
std::optional<double> NumberOf(const std::string& text) {
    std::optional<double> v = ParseNumber(text);
    if (v && *v == 0) v = 0.0;
    return v;
}

}  // namespace

FindingValueTexts ShowFindingValues(const std::string& checkType, const std::string& reported,
                                    const std::string& computed) {
    if (Listed(kTextChecks, checkType)) return {reported, computed};
    std::optional<double> a = NumberOf(reported), b = NumberOf(computed);
    // The empty marker is no value at all.
    FindingValueTexts out{reported, computed};
    if (a && *a == NullDouble) {
        out.reported.clear();
        a.reset();
    }
    if (b && *b == NullDouble) {
        out.computed.clear();
        b.reset();
    }
    if (Listed(kRatioChecks, checkType) || (!a && !b)) return out;

    // The fewest decimals, from the field's own, that show both values truthfully.
    const auto truthful = [&](int d) {
        const std::string x = a ? Fixed(*a, d) : std::string(), y = b ? Fixed(*b, d) : std::string();
        if (a && *a < 0 && !HasNonZeroDigit(x)) return false;
        if (b && *b < 0 && !HasNonZeroDigit(y)) return false;
        return !(a && b && *a != *b && x == y);
    };
    int d = Listed(kQuantityChecks, checkType) ? 3 : 2;
    while (d < kMaxDecimals && !truthful(d)) ++d;
    const bool exact = truthful(d);
    if (a) out.reported = exact ? Fixed(*a, d) : Shortest(*a);
    if (b) out.computed = exact ? Fixed(*b, d) : Shortest(*b);
    return out;
}

}  // namespace tovk
