#pragma once
// The title fallback of the tender and bid report folders: a template without a
// token in its companion file runs the report class of its title (the name's text
// after the first blank, "表2-2 填表说明" -> "填表说明").
#include <string>
#include <string_view>
#include <vector>

#include "reports/data/report_factory.h"

namespace tovk {

struct TReportFallback {
    std::string title;
    TReportCreator create;
    // Run as the notes variant of the basic-information report.
    bool notes = false;
};

const std::vector<TReportFallback>& TenderReportFallbacks();
const std::vector<TReportFallback>& BidReportFallbacks();

// The title of a template name: the text after the first blank, or the whole name
// when it holds none.
std::string ReportTitleOf(std::string_view name);

}  // namespace tovk
