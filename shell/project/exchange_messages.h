#pragma once
// What the messages after an exchange import or export say about the rows: which of
// an imported file's bill rows matched the project's and which were added, and which
// rows an export left out of the file and why.
#include <string>
#include <vector>

#include "exchange_client/import_frame.h"
#include "exchange_interfaces/export_notes.h"

namespace tovk {

// "导入成功!" followed, on the bidding side, by one line per bill part that the file
// had rows of: how many matched the project's rows and how many were added as new
// rows (with the first codes), and a warning when rows were added; then one line for
// the other items and one for the cost summary when rows kept their amounts because
// the project locks them (with the first names).
std::string ImportResultText(const ImportCounts& counts, bool tenderSide);

// "导出成功！" followed, when rows were left out, by their number and one line per
// table and reason with the first codes; then, when texts were cut, by their number
// and one line per table and field (as its grid column names it) with the width and
// the first rows' codes.
std::string ExportResultText(const std::vector<ExportNote>& notes);

}  // namespace tovk
