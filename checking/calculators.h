#pragma once
// The module calculators: each publishes the totals of one table of the checked copy
// as named variables (module code, name, value text in the general number form,
// source row and its key) for the expressions.
#include <string>

#include "checking/check_intf.h"

namespace tovk {

class TFBFXDataList;
class TOOUnitDataList;

// A bill part (module JZBF, JDBF, JSBF or LSBF): XX.JAHJ and XX.SBHJ are the Total
// and EquipmentTotal of its 根 first row ("0" with no row when the first row is no
// 根); XX.JAHJ~ and XX.SBHJ~ sum the rows that belong to the part itself (its top
// 部 rows and the items above every 部, BuildBillTree) and have the first row as
// source ("0" without rows).
void CalculateBillPart(TFBFXDataList* table, const std::string& module, const std::string& text,
                       ICalculatorManager& mgr, const TCheckProgressEvent& progress);
// The cost summary: one variable per row whose Variable names a summary total.
void CalculateGCHZ(TOOUnitDataList* table, ICalculatorManager& mgr, const TCheckProgressEvent& progress);
// Other items: totals, safe-construction fee and insurance rows.
void CalculateQTXM(TOOUnitDataList* table, ICalculatorManager& mgr, const TCheckProgressEvent& progress);
// Sporadic work (module LXGZ): the total row and the labour, material and machinery
// headings with the sums of the rows under each.
void CalculateLXGZ(TOOUnitDataList* table, ICalculatorManager& mgr, const TCheckProgressEvent& progress);

// Turns a quantity formula written against bill-part totals into an expression:
// upper-cased, brackets dropped, XX.HJ -> XX.JAHJ + XX.SBHJ, XX.AZHJ -> XX.JAHJ, and
// XX.JAHJ, XX.SBHJ bracketed as variables.
std::string RewriteQuantity(const std::string& text);

// Registers the seven calculators in their fixed order: JZBF, JDBF, JSBF, LSBF,
// GCHZ, QTXM, LXGZ.
void RegisterBuiltinCalculators(ICalculatorManager& mgr);

}  // namespace tovk
