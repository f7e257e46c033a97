#pragma once
// Rules over the four bill parts of the checked copy (JZGC as JZBF, JDGC as JDBF,
// JSGC as JSBF, CSXM as LSBF, in that order).
//
// They come in small families whose members differ only in data:
//   field tests        required texts filled, numbers not zero or negative
//   duplicates         division names and bill codes repeated across all parts
//   line totals        Total = Quantity x unit price, on bill rows or on norms
//   norm unit prices   Rate of a norm = the sum of its price components
//   norm fee amounts   a price component = base x rate of the norm's fee row
//   bill unit prices   Rate of a bill row = the sum of its norms' totals
//   division totals    a division's total = the sum of its items
//   parent divisions   a parent division's total = the sum of its sub-divisions
//   fee rates          the norm's fee rates agree with the fee settings
// The recomputing families write the value they computed into the checked copy, so
// that the revise step can carry it into the open project.
#include <string_view>

#include "checking/check_base.h"

namespace tovk {

struct TFBFXRecord;

// Kind of a bill row, from the abbreviation of its Type.
enum class BillKind : uint8_t { None, Root, Division, Provisional, Item, ItemFee, Norm, NormFee };
BillKind BillKindOf(const TFBFXRecord& row);

// Multiplier of a unit text: the leading run of digits and "." read as an integer,
// 1 when the run is empty, not an integer or 0 ("100m3" 100, "m3" and "1.5t" 1).
int UnitMultiplier(std::string_view unit);

// The keys of the bill-part rules with their classes.
const RuleKeys& BillRules();

}  // namespace tovk
