#pragma once
// Builds project tables for tests and benchmarks, row by row, and reads them back.
//
// ProjectBuilder: every row it adds carries a new key, the bidding-side row lock 11, the texts given
// and 0 in every number not given: never the null marker, so a rule that treats the
// marker as a negative number stays silent unless a test asks for it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/datalist.h"
#include "data/base/guid_util.h"

namespace tovk::testing {

struct FeeRow {
    std::string name;
    double rate = 0;
    std::string formula;
};

struct ResourceRow {
    std::string code;
    std::string name;
    double quantity = 0;
    double price = 0;
};

struct BillRow {
    std::string type;
    std::string code;
    std::string name;
    std::string unit;
    std::string fomulas;
    double ratio = 0, quantity = 0, rate = 0, total = 0, equipmentRate = 0, equipmentTotal = 0;
    double labor = 0, machine = 0, material = 0, other = 0, measures = 0, overhead = 0, fees = 0, profit = 0,
           materialReserve = 0, taxes = 0, ratePrivilege = 0, laborReserve = 0;
    int32_t rateClass = 0;
    std::vector<FeeRow> feeRows;
    std::vector<ResourceRow> resources;
};

struct SummaryRow {
    std::string variable;
    std::string name;
    double total = 0;
    int32_t level = 1;
    std::string quantity;
    double price = 0;
};

struct FeeSetting {
    int32_t rateId = 0;
    double taxes = 0, profit = 0, overhead = 0, fees = 0, measuresUpper = 0, measuresLower = 0;
};

struct MaterialRow {
    std::string code;
    std::string name;
    double quantity = 0, price = 0, limitedPrice = 0;
};

class ProjectBuilder {
public:
    explicit ProjectBuilder(TYQDataBase& db) : db_(db) {}

    TFBFXRecord& Bill(TFBFXDataList& table, const BillRow& row);
    TOOUnitRecord& Summary(TOOUnitDataList& table, const SummaryRow& row);
    TFeeCalRecord& Setting(const FeeSetting& row);
    TRCJUnitRecord& Material(const MaterialRow& row);

    // A small, well-formed project that every shipped rule passes on either side:
    // each bill part is a root, a division holding a sub-division, and two bill items
    // with one norm each (codes distinct across the parts, totals 2100 per part); fee
    // settings, cost summary, other items, sporadic work and main materials agree
    // with it.
    void Clean();

    TYQDataBase& Db() { return db_; }

private:
    TYQDataBase& db_;
};

// The four bill tables in check order (JZGC, JDGC, JSGC, CSXM).
std::vector<TFBFXDataList*> BillTables(TYQDataBase& db);

// True when both databases hold the same rows, byte for byte, in every table and
// sub-table; *where names the first difference.
bool SameTables(TYQDataBase& a, TYQDataBase& b, std::string* where = nullptr);


// Rows with fixed identities, for tests that match rows by identity (the imports).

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

// Packs a project document (.SL) as a saved project would be: the work files, each
// holding a line of text, and the attribute file's bytes, staged in stage (created,
// emptied first). False with error when packing fails.
bool PackTestDocument(const std::filesystem::path& archive, const std::filesystem::path& stage,
                      const std::string& attrFileBytes, std::string* error = nullptr);

}  // namespace tovk::testing
