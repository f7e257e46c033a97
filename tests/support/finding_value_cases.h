#pragma once
// Findings' values and how the check window and the printed check report show them:
// values that differ never print alike, a sign is never lost, the empty marker of a
// number shows empty, codes, names and texts stay as reported.
#include <iterator>

namespace tovk::testing {

struct FindingValueCase {
    const char* checkType;
    const char* reported;
    const char* computed;
    const char* shownReported;
    const char* shownComputed;
};

inline constexpr FindingValueCase kFindingValueCases[] = {
    {"QDJAFHJ", "16983.3984375", "17000", "16983.40", "17000.00"},      // amounts: two decimals
    {"Expression1", "1000", "1000.004", "1000.000", "1000.004"},        // close: the digits that differ
    {"Expression9", "2100.001", "2100.004", "2100.001", "2100.004"},
    {"Expression1", "0.1", "0.10000000000000002", "0.1", "0.10000000000000002"},  // beyond fixed digits
    {"FBFXQDGCLFZ", "-2717.34375", "", "-2717.344", ""},                // a quantity: three decimals
    {"RCJZYCLSLKZ", "0", "", "0.000", ""},
    {"QDSBF", "-0.0001", "0", "-0.0001", "0.0000"},                      // a tiny negative keeps its sign
    {"FBFXDEGCLFZ", "-0.0004", "", "-0.0004", ""},
    {"QDJAFHJ", "-0", "0.4", "0.00", "0.40"},                            // a negative zero is 0
    {"FBFXDESBFFZ", "-2147483648", "", "", ""},                          // the empty marker
    {"Expression9", "2100", "-2147483648", "2100.00", ""},
    {"FBFXDEXSFZ", "-2147483648", "", "", ""},
    {"FBFXDEXSFZ", "-0.5", "", "-0.5", ""},                              // a coefficient as reported
    {"FBFXQDBMCD", "500101001001", "", "500101001001", ""},              // a code as it is
    {"FBFXQDBMCF", "-2147483648", "", "-2147483648", ""},                // a name as it is
    {"DEQFXYFJC", "管理费7", "5", "管理费7", "5.00"},                    // a text as it is
    {"RCJZYCLCLDJXYXJ", "8 < 10", "", "8 < 10", ""},
    {"QDJAFHJ", "", "", "", ""},
};
inline constexpr size_t kFindingValueCaseCount = std::size(kFindingValueCases);

}  // namespace tovk::testing
