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
//   parent divisions   a parent division's total = the sum of its sub-divisions and
//                      of the items it holds itself
//   fee rates          the norm's fee rates agree with the fee settings
// The recomputing families write the value they computed into the checked copy, so
// that the revise step can carry it into the open project.
#include <string_view>
#include <vector>

#include "checking/check_base.h"

namespace tovk {

struct TFBFXRecord;
class TFBFXDataList;

// Kind of a bill row, from the abbreviation of its Type.
enum class BillKind : uint8_t { None, Root, Division, Provisional, Item, ItemFee, Norm, NormFee };
BillKind BillKindOf(const TFBFXRecord& row);

// The tree of a bill part as its rows spell it out in order. A 根 first row is the
// part's summary row. A 部 row belongs to the nearest 部 above it of a lower level
// (a 部 of the same or a higher level ends the one above), an item (暂, 清, 清费) to
// the nearest 部 above it; rows without such a 部 belong to the part itself, as do
// all rows of a part without a 根 first row. Norms (定, 定费), further 根 rows and
// rows of an unknown kind count towards no total.
struct BillTree {
    static constexpr int32_t kPart = -1;     // counts towards the part's own total
    static constexpr int32_t kNowhere = -2;  // counts towards no total
    std::vector<BillKind> kinds;
    // Per row: the index of the 部 whose total it counts towards, kPart or kNowhere.
    std::vector<int32_t> owner;
    bool rooted = false;  // the first row is the part's 根 summary row
    // The first row inside a 部 whose Type is not a whole number, -1 when none.
    int32_t unreadable = -1;

    // Whether the row is a 部 or an item: a row whose total counts towards its owner.
    bool Counts(int32_t i) const;
};
BillTree BuildBillTree(const TFBFXDataList& table);

// Multiplier of a unit text: the leading run of digits and "." read as an integer,
// 1 when the run is empty, not an integer or 0 ("100m3" 100, "m3" and "1.5t" 1).
int UnitMultiplier(std::string_view unit);

// The keys of the bill-part rules with their classes.
const RuleKeys& BillRules();

}  // namespace tovk
