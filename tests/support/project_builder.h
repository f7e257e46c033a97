#pragma once
// Builds project tables for tests and benchmarks, row by row.
//
// Every row it adds carries a new key, the bidding-side row lock 11, the texts given
// and 0 in every number not given: never the null marker, so a rule that treats the
// marker as a negative number stays silent unless a test asks for it.
#include <string>
#include <vector>

#include "data/database.h"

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

}  // namespace tovk::testing
