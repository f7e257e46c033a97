#pragma once
// Rules over the main materials (module ZYCL) and the totals of the three summary
// tables (GCHZ, QTXM, and LXXM as LXGZ). None of them writes into the checked copy.

#include "checking/check_base.h"

namespace tovk {

// The keys of the main-material and summary-total rules with their classes, then
// "Expression22", the measures-ratio rule (measures_ratio.h).
const RuleKeys& SummaryRules();

}  // namespace tovk
