#pragma once
// Exports of prepared report pages: an XLSX workbook (the items on a grid of their
// distinct edges, spans merged, numbers as numbers, a page break per page) and an RTF
// document (positioned frames, a page break between pages). Both files are written
// under a temporary name and renamed.
#include <QString>
#include <string>

#include "reports/engine/layout.h"

namespace tovk {

bool ExportXlsx(const PreparedReport& report, const QString& path, std::string* error = nullptr);
bool ExportRtf(const PreparedReport& report, const QString& path, std::string* error = nullptr);

// The text of an item's lines on its page.
QString ItemText(const PreparedItem& item);

}  // namespace tovk
