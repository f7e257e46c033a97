/*
 * Independent helpers for clearing folders, turning text and numbers into display form, and
 * finding a tree row by its number. They share no state and can be called in any order.
 * DeleteFolderTree checks the path before handing over to the recursive EmptyFolder. The two
 * number formatters throw ConvertError for values that are not finite, while the folder deletion
 * reports failure by false and the row search by nullptr.
 */
#include "data/routines.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace fs = std::filesystem;

namespace tovk {
namespace {

bool EmptyFolder(const fs::path& dir) {
    std::error_code ec;
    // The rights come first: listing a folder and unlinking its entries need them on the folder
    // itself, not on the entries.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    if (ec) return false;
    std::vector<fs::path> entries;
    // All paths are collected before anything is deleted, because it is unspecified whether an
    // open directory_iterator notices removals.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) return false;
    for (const fs::path& p : entries) {
        fs::file_status st = fs::symlink_status(p, ec);
        if (ec) return false;
        if (fs::is_directory(st)) {
            // Folders such as ".git" are left alone.
            if (p.filename().string().starts_with('.')) continue;
            // True does not mean empty: for "a/.git", emptying "a" succeeds, removing it reports
            // directory_not_empty, and the run goes on.
            if (!EmptyFolder(p)) return false;
            if (!fs::remove(p, ec)) {
                // A kept dot-folder inside leaves the sub-folder in place.
                if (ec == std::errc::directory_not_empty) continue;
                return false;
            }
        } else {
            // Files, symbolic links (to folders too) and anything else: unlinked.
            if (!fs::remove(p, ec)) return false;
        }
    }
    return true;
}

constexpr const char* kDigits[10] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
constexpr const char* kPlaces[5] = {"", "", "拾", "佰", "仟"};  // by position k = 1..4 in a group
// Indexed by four-digit group from the right. Four groups hold 16 digits, hence the limit of 1e16
// on amounts.
constexpr const char* kGroups[4] = {"", "万", "亿", "兆"};

void EraseFirst(std::string& s, std::string_view what) {
    size_t p = s.find(what);
    if (p != std::string::npos) s.erase(p, what.size());
}

}  // namespace

bool DeleteFolderTree(std::string_view folder) {
    if (folder.empty()) return false;
    fs::path dir{std::string(folder)};
    // Normalising also catches spellings such as "/tmp/.." that lead to the root.
    if (dir.lexically_normal() == fs::path("/")) return false;
    std::error_code ec;
    if (!fs::is_directory(fs::status(dir, ec))) return false;
    return EmptyFolder(dir);
}

std::string ReverseText(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

std::string MoneyToChineseUpper(double amount) {
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e16)
        throw ConvertError("金额" + FormatNumber(amount) + "超出大写金额的范围");
    // The amount in cents. x * 100 is exact in long double (53 + 7 bits), so the
    // rounding sees the true binary value; halves go away from zero.
    long double centsL = std::roundl(static_cast<long double>(amount) * 100.0L);
    int64_t cents = static_cast<int64_t>(centsL);
    // Tested after rounding, so -0.004 gives 零 without 负.
    if (cents == 0) return "零";
    bool negative = cents < 0;
    uint64_t absCents = negative ? static_cast<uint64_t>(-cents) : static_cast<uint64_t>(cents);

    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, absCents / 100);
    std::string intDigits(buf, r.ptr);
    // Units come first, so groups of four count from the right and the text grows by inserting at
    // its front.
    std::string reversed(intDigits.rbegin(), intDigits.rend());

    std::string result;
    // True while the digit just handled was zero or none has been handled yet, so trailing zeros
    // write nothing and a run of zeros writes one 零.
    bool zeroPending = true;
    for (size_t start = 0, j = 0; start < reversed.size(); start += 4, ++j) {
        std::string_view group = std::string_view(reversed).substr(start, 4);
        std::string groupText;
        for (size_t k = 1; k <= group.size(); ++k) {
            int d = group[k - 1] - '0';
            if (d == 0) {
                // 1050 is read as 0, 5, 0, 1: nothing, 伍拾, 零, 壹仟, giving 壹仟零伍拾. A zero in a
                // group's units place writes nothing either, so 101000 gives 壹拾万壹仟.
                if (!zeroPending && k != 1) groupText.insert(0, "零");
                zeroPending = true;
            } else {
                groupText.insert(0, kPlaces[k]);
                groupText.insert(0, kDigits[d]);
                zeroPending = false;
            }
        }
        if (groupText.empty()) {
            // A group of zeros drops its unit but leaves one 零: 100001000 gives 壹亿零壹仟元. For
            // 100000001 the lower group already begins with 零.
            if (!result.empty() && !result.starts_with("零")) result.insert(0, "零");
        } else {
            result.insert(0, groupText + kGroups[j]);
        }
    }
    // Below 1 there is no integer text and so no 元: 0.50 becomes 伍角整.
    if (!result.empty()) result += "元";
    unsigned dec = static_cast<unsigned>(absCents % 100);
    result += kDigits[dec / 10];
    result += "角";
    result += kDigits[dec % 10];
    result += "分";
    if (negative) result.insert(0, "负");
    if (absCents % 10 == 0) result += "整";
    // Both decimals were written even when zero and are cut here: 12.05 goes from 壹拾贰元零角伍分 to
    // 壹拾贰元伍分.
    EraseFirst(result, "零分");
    EraseFirst(result, "零角");
    return result;
}

std::string FormatRound2(int digit, double value) {
    if (!std::isfinite(value)) throw ConvertError("数值" + FormatNumber(value) + "无效，无法取整");
    long double r;
    if (digit <= 0) {
        // Exact for |digit| <= 3: the product keeps every bit of the binary value.
        long double m = std::pow(10.0L, static_cast<long double>(-digit));
        // nearbyintl follows the current rounding mode, by default halves to even: digit 0 turns
        // 2.5 into 2.00.
        r = std::nearbyintl(static_cast<long double>(value) * m) / m;
    } else {
        long double m = std::pow(10.0L, static_cast<long double>(digit));
        // Digit 2 takes 1250 to 12.5, then 12, then 1200.00.
        r = std::nearbyintl(static_cast<long double>(value) / m) * m;
    }
    double d = static_cast<double>(r);
    if (d == 0) d = 0;  // no "-0"
    std::string t = FormatNumber(d);
    if (t.find_first_of("Ee") != std::string::npos) {
        // Too small or too large for the general form: write it out in full.
        char buf[512];
        // As many decimals as the rounding kept; surplus zeros are stripped below.
        int decimals = digit < 0 ? -digit : 0;
        auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
        t.assign(buf, res.ptr);
        if (t.find('.') != std::string::npos) {
            while (t.back() == '0') t.pop_back();
            if (t.back() == '.') t.pop_back();
        }
    }
    // Pads only: 2.3 becomes 2.30, while 3.1416 from digit -4 keeps its four decimals.
    size_t dot = t.find('.');
    if (dot == std::string::npos)
        t += ".00";
    else if (t.size() - dot - 1 == 1)
        t += "0";
    return t;
}

std::string TrimHalfDbcs(std::string_view gbk) {
    size_t i = 0;
    size_t lastStart = 0;
    bool lastSingle = false;
    // The last byte alone cannot tell, since a trail byte may lie in the lead range too. B0 A1 B0
    // is a pair and a lone B0, so two bytes remain; B0 A1 stays whole.
    while (i < gbk.size()) {
        lastStart = i;
        auto b = static_cast<unsigned char>(gbk[i]);
        if (b >= 0x81 && b <= 0xFE && i + 1 < gbk.size()) {
            i += 2;
            lastSingle = false;
        } else {
            i += 1;
            lastSingle = true;
        }
    }
    if (!gbk.empty() && lastSingle && static_cast<unsigned char>(gbk[lastStart]) >= 0x80)
        return std::string(gbk.substr(0, lastStart));
    return std::string(gbk);
}

TreeNode TreeListNodeByIndex(const ITreeList& grid, int n) {
    if (n <= 0) return nullptr;
    // Depth-first with an explicit stack of (parent, next child index).
    std::vector<std::pair<TreeNode, int>> stack{{nullptr, 0}};
    int seen = 0;
    while (!stack.empty()) {
        // References into the stack: next must advance before emplace_back, which may move the
        // elements.
        auto& [parent, next] = stack.back();
        if (next >= grid.ChildCount(parent)) {
            stack.pop_back();
            continue;
        }
        TreeNode node = grid.Child(parent, next++);
        if (++seen == n) return node;
        stack.emplace_back(node, 0);
    }
    return nullptr;
}

}  // namespace tovk
