#pragma once
// Rules over the main materials (module ZYCL) and the totals of the three summary
// tables (GCHZ, QTXM, and LXXM as LXGZ). None of them writes into the checked copy.
#include <string_view>

#include "checking/check_base.h"

namespace tovk {

// The rule class of a main-material or summary-total check type; null when the key
// is none of them.
TCheckClass SummaryRuleClass(std::string_view checkType);

}  // namespace tovk
