#pragma once
// Builds project rows with fixed identities, locks and types for the import tests,
// and reads them back.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/datalist.h"
#include "data/globals.h"
#include "data/base/guid_util.h"

namespace tovk::testing {

// The program globals an import reads or writes, put back as they were when the
// guard goes.
struct ImportGlobalsGuard {
    std::string appPath = g_AppPath;
    TsetInfo setInfo = g_SetInfo;
    TPrjAttri prjAttri = g_PrjAttri;
    bool hasBRate = g_HasBRate, unitPrice = g_IsImportQDUnitPrice, quantities = g_IsImportQTXMQuantities;
    ~ImportGlobalsGuard() {
        g_AppPath = appPath;
        g_SetInfo = setInfo;
        g_PrjAttri = prjAttri;
        g_HasBRate = hasBRate;
        g_IsImportQDUnitPrice = unitPrice;
        g_IsImportQTXMQuantities = quantities;
    }
};

// A fixed identity: the number n in the first four bytes, a fixed tail.
inline Guid Uid(uint32_t n) { return MakeGuid(n, 0x1111, 0x2222, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA); }
inline std::string UidText(uint32_t n) { return GuidToString(Uid(n)); }

// Appends a new row (the table's new-record defaults) with identity n and a lock.
template <class List>
auto* AddRow(List& list, uint32_t n, int32_t lock) {
    auto* rec = list.Rec(list.Add());
    rec->UID = Uid(n);
    rec->FlagLock = lock;
    return rec;
}

inline TFBFXRecord* AddBill(TFBFXDataList& list, uint32_t n, const char* type, int32_t lock = -1) {
    TFBFXRecord* rec = AddRow(list, n, lock);
    rec->Type.set(type);
    return rec;
}

// The identities of a table, in order, as the numbers given to Uid (0 for any other).
template <class List>
std::vector<uint32_t> UidNumbers(const List& list) {
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        Guid g = list.Rec(i)->UID;
        out.push_back(g == Uid(g.Data1) ? g.Data1 : 0);
    }
    return out;
}

// Every stored byte of a table, sub-lists of bill rows included.
inline std::string TableBytes(const TDataList& list) {
    std::string out;
    for (const auto& item : list.ItemList()) {
        out.append(reinterpret_cast<const char*>(item->Data()), static_cast<size_t>(item->RecordSize()));
        if (list.Kind() == RecordKind::FBFX) {
            const auto& bill = static_cast<const TFBFXDataItem&>(*item);
            out += "|DEQF|" + TableBytes(bill.DEQF()) + "|DEHL|" + TableBytes(bill.DEHL());
        }
    }
    return out;
}

}  // namespace tovk::testing
