#pragma once
// How the reported and the computed value of a finding are shown, in the check
// window and in the printed check report.
#include <string>

namespace tovk {

struct FindingValueTexts {
    std::string reported;
    std::string computed;
};

// By the finding's check type: codes and names as reported; coefficients as
// reported; quantities with three decimals, every other number (prices, amounts,
// fees, the expressions' totals) with two. The empty marker of a number
// (-2147483648) shows as an empty text. More decimals are shown where the fixed ones
// would hide what matters: until a reported and a computed value that differ no
// longer print alike (both with the same decimals), and until a negative value shows
// a digit that is not 0, so that its sign is never shown on a zero or lost. A text
// that is no number is shown as it stands.
FindingValueTexts ShowFindingValues(const std::string& checkType, const std::string& reported,
                                    const std::string& computed);

}  // namespace tovk
