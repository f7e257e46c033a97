/*
 * Converts between numbers and text with no state of its own, so calls may come in any order.
 * Formatting takes the digits and exponent from a scientific rendering and lays them out by hand.
 * Both parsers trim first, then check the text character by character, and give nothing rather
 * than a partial value when a character does not fit.
 */
#include "data/base/number.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tovk {

// The result is a view into the caller's text and must not outlive it. The casts keep bytes from
// 0x80 up, such as UTF-8 ones, from comparing as negative where char is signed and being trimmed.
std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

std::string FormatNumber(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    if (x == 0) return "0";
    // Round to 15 significant digits first: the rounding may carry into the next
    // power of ten (999999999999999.9 -> 1.00000000000000e+15), so the layout is
    // chosen from the rounded exponent.
    char buf[64];
    // Precision 14 counts the digits after the point; with the one before it that makes 15.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    bool neg = false;
    if (!s.empty() && s[0] == '-') {
        neg = true;
        s.remove_prefix(1);
    }
    size_t ePos = s.find('e');
    std::string digits;
    digits.reserve(15);
    for (char c : s.substr(0, ePos))
        if (c != '.') digits.push_back(c);
    int exp = 0;
    std::string_view es = s.substr(ePos + 1);
    // from_chars accepts '-' but not '+': left in place, the sign would make it fail and leave exp
    // at 0.
    if (!es.empty() && es[0] == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (neg) out.push_back('-');
    // 0.00001 (exp -5) is still written plainly, while 1e15 (exp 15) would need 16 integer digits
    // and becomes "1E15".
    if (exp < -5 || exp >= 15) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('E');
        char eb[16];
        auto er = std::to_chars(eb, eb + sizeof eb, exp);
        out.append(eb, er.ptr);
    } else if (exp < 0) {
        out.append("0.");
        // 0.00012 has digits 12 and exp -4, so three zeros follow the point.
        out.append(static_cast<size_t>(-exp - 1), '0');
        out.append(digits);
    } else {
        // 1234.5 has digits 12345 and exp 3: four go before the point. 1200 has digits 12, and its
        // two dropped zeros are put back.
        size_t intDigits = static_cast<size_t>(exp) + 1;
        if (digits.size() <= intDigits) {
            out.append(digits);
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out.push_back('.');
            out.append(digits, intDigits);
        }
    }
    return out;
}

std::optional<double> ParseNumber(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    size_t start = i;
    size_t mantDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mantDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mantDigits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass and "." does not.
    if (mantDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // from_chars refuses '+' in the exponent only where no digits follow, and a
    // leading '+' always: hand it the validated text without the sign.
    double v = 0;
    auto r = std::from_chars(s.data() + start, s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // An underflow ("1E-400") reads as 0; an overflow is refused.
        size_t ep = s.find_first_of("eE", start);
        bool tiny = ep != std::string_view::npos && ep + 1 < s.size() && s[ep + 1] == '-';
        if (!tiny) return std::nullopt;
        v = 0;
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    // The sign was withheld from from_chars and is applied here; "-0" therefore gives negative
    // zero.
    return neg ? -v : v;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i == s.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // Checked after each digit, so v cannot overflow however long the text is. 2147483648
        // itself must pass here because it is valid after a minus; without one the range check
        // below refuses it.
        if (v > 2147483648LL) return std::nullopt;
    }
    if (neg) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(v);
}

std::optional<int32_t> RoundToInt32(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    double r = std::floor(x);
    double frac = x - r;
    // Since r is the floor, a tie moves up only from an odd r: -2.5 has floor -3 and becomes -2,
    // while 2.5 stays at 2.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0)) r += 1;
    // Tested after rounding and before the cast, which is undefined for a value outside the range:
    // 2147483647.5 rounds to 2147483648 and is refused.
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<int32_t>(r);
}

std::string FormatInt(int64_t v) {
    // The longest int64_t text takes 20 characters, sign included, so to_chars cannot run out of
    // room.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace tovk
