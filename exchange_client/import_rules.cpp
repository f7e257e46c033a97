#include "exchange_client/import_rules.h"

#include <stdexcept>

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

void TJBXXPerpare::Prepare(TDataList& table, bool tenderSide) {
    auto& list = Typed<TJBXXDataList>(table);
    if (!tenderSide) return;
    for (int32_t i = 0; i < list.Count(); ++i) {
        TJBXXRecord* r = list.Rec(i);
        if (IsRowOpenToImport(r->FlagLock, true)) r->Content.setRaw("");
    }
}

void TFBFXPerpare::Prepare(TDataList& table, bool tenderSide) {
    auto& list = Typed<TFBFXDataList>(table);
    if (tenderSide) {
        list.Clear();
        return;
    }
    // One pass keeps the survivors in order; deleting row by row would move the
    // rest of the table for every norm row.
    std::vector<std::unique_ptr<TDataItem>> items = list.TakeItems();
    std::vector<std::unique_ptr<TDataItem>> kept;
    kept.reserve(items.size());
    for (auto& item : items) {
        std::string_view type = static_cast<TFBFXDataItem*>(item.get())->Data()->Type.raw();
        if (type == "10" || type == "11" || type.empty()) continue;
        kept.push_back(std::move(item));
    }
    list.PutItems(std::move(kept));
}

void TQTXMPerpare::Prepare(TDataList& table, bool tenderSide) {
    EmptyOrReset<TOOUnitDataList>(table, tenderSide, [](TOOUnitRecord& r) {
        if (!IsRowOpenToImport(r.FlagLock, false)) return;
        r.Price = r.Total = 0.0;
        r.Quantity.setRaw("");
    });
}

void TGCHZPerpare::Prepare(TDataList& table, bool tenderSide) {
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
