#pragma once
// Small text helpers of the checks (UTF-8 texts).
#include <string>
#include <string_view>

namespace tovk {

// Upper-cases the ASCII letters of UTF-8 text; other characters stay as they are.
// For the names of the checks this gives what full Unicode upper-casing gives: every
// variable name and rule key is ASCII, and no character that GBK holds upper-cases
// into an ASCII letter, so a lookup finds the same variable either way.
std::string UpperCaseAscii(std::string_view s);

// Replaces every occurrence of from (non-overlapping, left to right).
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

}  // namespace tovk
