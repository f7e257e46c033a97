#include "exchange_client/import_rules.h"

#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "data/globals.h"
#include "data/base/number.h"

namespace tovk {
namespace {

// The typed view of a table, after checking that it holds the expected record kind.
template <class List>
List& Typed(TDataList& table) {
    if (table.Kind() != List::ItemType::kKind) throw std::invalid_argument("import: table of another record kind");
    return static_cast<List&>(table);
}

// Tendering side: empties the table. Bidding side: hands every record to reset.
template <class List, class Reset>
void EmptyOrReset(TDataList& table, bool tenderSide, Reset reset) {
    auto& list = Typed<List>(table);
    if (tenderSide) {
        list.Clear();
        return;
    }
    for (int32_t i = 0; i < list.Count(); ++i) reset(*list.Rec(i));
}

void ZeroQuantityAndPrices(TRCJUnitRecord& r) { r.Quantity = r.Price = r.LimitedPrice = 0.0; }

}  // namespace

bool IsRowOpenToImport(int32_t lock, bool tenderSide) {
    switch (lock) {
        case -1:
        case 3: return true;
        case 1: return tenderSide;
        case 2: return !tenderSide;
        default: break;
    }
    if (lock >= 6 && lock <= 10) return !tenderSide;
    if (lock >= 11 && lock <= 20) return tenderSide;
    return false;
}

bool IsRowOpenToImport(int32_t lock) { return IsRowOpenToImport(lock, g_SetInfo.TenderSide); }

int32_t BillTypeNumber(std::string_view typeText) { return ParseInt32(typeText).value_or(0); }

// Blanks only the contents the assignment will write again. A row the side rule
// closes (one the owner added in the grid on this side, lock 6, or a fixed row) is
// not written by the import, so blanking it as well would lose its content without
// the file giving another.
void TJBXXPerpare::Prepare(TDataList& table, bool tenderSide) {
    auto& list = Typed<TJBXXDataList>(table);
    if (!tenderSide) return;
    for (int32_t i = 0; i < list.Count(); ++i) {
        TJBXXRecord* r = list.Rec(i);
        if (IsRowOpenToImport(r->FlagLock, true)) r->Content.setRaw("");
    }
}

namespace {

// Takes out, in one pass, the rows keep() refuses; the others stay in order
// (deleting row by row would move the rest of the table for every row).
template <class List, class Keep>
void KeepRows(List& list, Keep keep) {
    std::vector<std::unique_ptr<TDataItem>> items = list.TakeItems();
    std::vector<std::unique_ptr<TDataItem>> kept;
    kept.reserve(items.size());
    for (auto& item : items)
        if (keep(*static_cast<typename List::ItemType*>(item.get())->Data())) kept.push_back(std::move(item));
    list.PutItems(std::move(kept));
}

// A row an earlier import on the bidding side added. The side rule closes it to the
// next import (its lock 13 lies in the bidding side's band, which only the tendering
// side may import into), so it would keep the old file's amounts for good. The
// preparation takes such rows out instead and the import brings them again from the
// new file, with its values, in the place the file gives them.
bool AddedByBidImport(int32_t lock) { return lock == kBidImportLock; }

}  // namespace

void TFBFXPerpare::Prepare(TDataList& table, bool tenderSide) {
    auto& list = Typed<TFBFXDataList>(table);
    if (tenderSide) {
        list.Clear();
        return;
    }
    // Norm, norm-fee and untyped rows go, and the rows an earlier import added.
    KeepRows(list, [](const TFBFXRecord& r) {
        std::string_view type = r.Type.raw();
        return !(type == "10" || type == "11" || type.empty() || AddedByBidImport(r.FlagLock));
    });
}

void TQTXMPerpare::Prepare(TDataList& table, bool tenderSide) {
    if (!tenderSide) KeepRows(Typed<TOOUnitDataList>(table), [](const TOOUnitRecord& r) {
        return !AddedByBidImport(r.FlagLock);
    });
    EmptyOrReset<TOOUnitDataList>(table, tenderSide, [](TOOUnitRecord& r) {
        if (!IsRowOpenToImport(r.FlagLock, false)) return;
        r.Price = r.Total = 0.0;
        r.Quantity.setRaw("");
    });
}

// Bidding side: zeroes only the totals the assignment will write again (rows the
// side rule opens). A closed row keeps its total: the import does not write it, and
// zeroing it would lose a total the file cannot bring back.
void TGCHZPerpare::Prepare(TDataList& table, bool tenderSide) {
    if (!tenderSide) KeepRows(Typed<TOOUnitDataList>(table), [](const TOOUnitRecord& r) {
        return !AddedByBidImport(r.FlagLock);
    });
    EmptyOrReset<TOOUnitDataList>(table, tenderSide, [](TOOUnitRecord& r) {
        if (IsRowOpenToImport(r.FlagLock, false)) r.Total = 0.0;
    });
}

void TZYCLPerpare::Prepare(TDataList& table, bool tenderSide) {
    EmptyOrReset<TRCJUnitDataList>(table, tenderSide, ZeroQuantityAndPrices);
}

void TJGCLPerpare::Prepare(TDataList& table, bool tenderSide) {
    EmptyOrReset<TRCJUnitDataList>(table, tenderSide, [](TRCJUnitRecord& r) { r.Quantity = r.YSPrice = 0.0; });
}

void TJGJXPerpare::Prepare(TDataList& table, bool tenderSide) {
    EmptyOrReset<TRCJUnitDataList>(table, tenderSide, ZeroQuantityAndPrices);
}

void TClearPerpare::Prepare(TDataList& table, bool /*tenderSide*/) { table.Clear(); }

}  // namespace tovk
