/*
 * Reports the building-works row when the measures total exceeds a tenth of the building-works
 * total, and nothing when either variable is not found.
 */
#include "checking/measures_ratio.h"

#include "data/base/number.h"

namespace tovk {

void TGCHZLSGCBJ::Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) {
    TCheckBase::Execute(data, onProgress);
    if (!data || !g_CalculatorManager) return;
    const TVariable* measures = g_CalculatorManager->FindVariable("GCHZ.LSBFHJ");
    const TVariable* building = g_CalculatorManager->FindVariable("GCHZ.JZBFHJ");
    if (!measures || !building) return;
    // A text that is no number counts as 0; totals 120 and 1000 give a limit of 100, hence a
    // finding.
    long double l = ParseNumber(measures->Value).value_or(0);
    long double j = ParseNumber(building->Value).value_or(0);
    long double limit = 0.1L * j;
    if (l > limit)
        ReportItem("GCHZ", building->ID, building->Item, FormatNumber(static_cast<double>(l)),
                   FormatNumber(static_cast<double>(limit)));
}

}  // namespace tovk
