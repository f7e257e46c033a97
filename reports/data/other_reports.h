#pragma once
// The machine-shift and mix-ratio reports, each with a price set of the materials it
// uses, and the check report, which lists the findings of the last check run.
#include <string>
#include <string_view>
#include <vector>

#include "reports/data/report_base.h"

namespace tovk {

inline constexpr std::string_view kPriceDataSet = "frxDatasetPrice";

// Machine shifts and mix ratios: a main set and the price set "frxDatasetPrice",
// printed as a second master band after the main one.
class TOthersReport : public TReportBase {
public:
    void FillData() override {}
};

// Machine shifts (JXTB; 20 blank rows when empty) and their materials (JXTBCL).
class TConstructReport : public TOthersReport {
public:
    void FillData() override;
};

// Mix ratios (PHB; 18 blank rows when empty) and their materials (PHBCL), each
// material named by the first CJHZ record of the same code.
class TPHBReport : public TOthersReport {
public:
    void FillData() override;
};

// The findings of the last check run (g_CheckManager), each with the title of its
// module and the name of its check from the side's check configurations; the
// reported and computed values as the check window shows them (ShowFindingValues).
class TCheckReport : public TReportBase {
public:
    void FillData() override;
};

// The title of a module code under which a rule reports findings ("JZBF" ->
// "分类分项-建筑工程"); "" for a code outside the table (exact, case-sensitive).
std::string CheckModuleTitle(std::string_view module);

// The check configurations that name the checks of a side, in lookup order.
std::vector<std::string> CheckConfigFiles(bool tenderSide);

}  // namespace tovk
