#pragma once
// Row locks and the preparation step of each import kind.
//
// Before a kind's rows are written, its preparation empties the project table or
// resets the values the import brings again. Which existing rows an import may write
// into depends on the side of the installation and on the row's lock (FlagLock):
//
//   lock      tendering  bidding
//   -1        yes        yes
//   0         no         no
//   1         yes        no
//   2         no         yes
//   3         yes        yes
//   4, 5      no         no
//   6..10     no         yes     (rows made on the tendering side)
//   11..20    yes        no      (rows made on the bidding side)
//   other     no         no      (the null marker included)
#include <cstdint>
#include <string_view>

#include "data/datalist.h"

namespace tovk {

// Locks the import writes into the rows it makes or updates.
inline constexpr int32_t kTenderImportLock = 9;
inline constexpr int32_t kBidImportLock = 13;
inline constexpr int32_t kMixRatioImportLock = 11;

bool IsRowOpenToImport(int32_t lock, bool tenderSide);
// The same for the side of this installation (g_SetInfo->TenderSide).
bool IsRowOpenToImport(int32_t lock);

// A bill row's Type text as a number: a decimal integer (blanks around it allowed),
// anything else 0.
int32_t BillTypeNumber(std::string_view typeText);

// ---- preparations: Prepare(table, tenderSide) ----
// "Empty" clears the table (sub-lists go with their rows); "zero" writes 0.0.

// Tendering: blanks Content of the rows open to import (the rows the assignment
// writes). Bidding: nothing.
struct TJBXXPerpare {
    static void Prepare(TDataList& table, bool tenderSide);
};
// Tendering: empty. Bidding: removes the rows whose Type text is exactly "10", "11"
// or "" (norm, norm-fee and untyped rows), whatever their lock, and the rows an
// earlier bid import added (lock 13), which the import brings again from the file.
struct TFBFXPerpare {
    static void Prepare(TDataList& table, bool tenderSide);
};
// Tendering: empty. Bidding: removes the rows an earlier bid import added (lock 13);
// rows open to import get Price and Total 0 and an empty Quantity text.
struct TQTXMPerpare {
    static void Prepare(TDataList& table, bool tenderSide);
};
// Tendering: empty. Bidding: removes the rows an earlier bid import added (lock 13);
// rows open to import (the rows the assignment writes) get Total 0.
struct TGCHZPerpare {
    static void Prepare(TDataList& table, bool tenderSide);
};
// Tendering: empty. Bidding: every row gets Quantity, Price and LimitedPrice 0
// (matched rows are written whatever their lock).
struct TZYCLPerpare {
    static void Prepare(TDataList& table, bool tenderSide);
};
// Tendering: empty. Bidding: every row gets Quantity and YSPrice 0.
struct TJGCLPerpare {
    static void Prepare(TDataList& table, bool tenderSide);
};
// Tendering: empty. Bidding: every row gets Quantity, Price and LimitedPrice 0.
struct TJGJXPerpare {
    static void Prepare(TDataList& table, bool tenderSide);
};
// Empty on both sides.
struct TClearPerpare {
    static void Prepare(TDataList& table, bool tenderSide);
};
struct TLXXMPerpare : TClearPerpare {};
struct TRCJHZPerpare : TClearPerpare {};
struct TPHBPerpare : TClearPerpare {};
struct TPHBCLPerpare : TClearPerpare {};
struct TJXTBPerpare : TClearPerpare {};
struct TJXTBCLPerpare : TClearPerpare {};
struct TFDJPerpare : TClearPerpare {};
struct TSDJPerpare : TClearPerpare {};
struct TDDJPerpare : TClearPerpare {};
struct TSSLPerpare : TClearPerpare {};
struct TSSLGXPerpare : TClearPerpare {};

}  // namespace tovk
