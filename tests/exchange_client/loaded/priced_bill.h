#pragma once
// A bidding project of four bill parts and the priced exchange file a pricing
// program hands back for it, for the import tests and the import benchmark.
//
// Each part of the project holds a root title (Variable = the part's family code)
// and `items` bill items of Type "8" (Variable "<code>_<i>", Quantity 100,
// Fomulas "10*10", lock 6), each item followed by an old norm row of Type "10",
// which the import replaces. The file carries the same titles and items, priced
// (Rate 12.5, Quantity 999), and after item i its norm rows: 1 + i % 2 of them, so
// that 60 % of a part's rows are norm rows, each with 3 norm resources (from the
// file's resource summary) and 2 norm fees.
#include <cstdint>
#include <map>
#include <string>

#include "data/database.h"

namespace tovk::testing {

inline constexpr int kPricedResourcesPerNorm = 3;
inline constexpr int kPricedFeesPerNorm = 2;
inline constexpr double kPricedRate = 12.5;

// The norm rows the file puts after item i.
inline int PricedNormsAfter(int item) { return 1 + item % 2; }

// Fills the four bill parts of db (which must be empty).
void BuildBidProject(TYQDataBase& db, int items);

// The priced file for that project, as GBK bytes.
std::string PricedBillFile(int items);

// Rows the library writes into its temporary tables for that file, by table (the
// producing software's serial row of JBXX included).
std::map<std::string, int64_t> PricedBillTempRows(int items);

}  // namespace tovk::testing
