/*
 * Pairs report titles with creators, in one table for tender reports and one for bid reports, and
 * cuts such a title out of a full report name. The creators are the same CreateReportOf functions
 * that the factory registers, but here the key is a title, not a token.
 */
#include "reports/data/report_fallback.h"

#include "reports/data/bill_reports.h"
#include "reports/data/other_reports.h"
#include "reports/data/report_classes.h"

namespace tovk {

// In the order tested; titles are unique within a table.
const std::vector<TReportFallback>& TenderReportFallbacks() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The third value is given for just two titles, both creating TJBXXReport, the
    // class with the notes runs.
    static const std::vector<TReportFallback> kTable = {
        {"封面", CreateReportOf<TJBXXReport>},
        {"填表说明", CreateReportOf<TJBXXReport>, true},
        {"总说明", CreateReportOf<TJBXXReport>, true},
        {"工程量清单汇总表", CreateReportOf<TGCHZReport>},
        {"建筑工程分类分项工程量清单", CreateReportOf<TJZGCReport>},
        {"机电设备及安装工程分类分项工程量清单", CreateReportOf<TJDGCReport>},
        {"金属结构设备及安装工程分类分项工程量清单", CreateReportOf<TJSGCReport>},
        {"措施项目清单", CreateReportOf<TCSXMReport>},
        {"其他项目清单", CreateReportOf<TQTXMReport>},
        {"零星工作项目清单", CreateReportOf<TLXXMReport>},
        {"招标人供应材料价格表", CreateReportOf<TJGCLReport>},
        {"招标人提供施工设施表", CreateReportOf<TJGJXReport>},
    };
    return kTable;
}

const std::vector<TReportFallback>& BidReportFallbacks() {
    // 封面 is in both tables, so a title identifies a report only together with its table. Titles
    // may share a class: three of them here create TZYCLReport.
    static const std::vector<TReportFallback> kTable = {
        {"封面", CreateReportOf<TJBXXReport>},
        {"投标总价", CreateReportOf<TJBXXReport>},
        {"工程量清单计价汇总表", CreateReportOf<TGCHZReport>},
        {"建筑工程分类分项工程量清单计价表", CreateReportOf<TJZGCReport>},
        {"机电设备及安装工程分类分项工程量清单计价表", CreateReportOf<TJDGCReport>},
        {"金属结构设备及安装工程分类分项工程量清单计价表", CreateReportOf<TJSGCReport>},
        {"措施项目清单计价表", CreateReportOf<TCSXMReport>},
        {"其他项目清单计价表", CreateReportOf<TQTXMReport>},
        {"零星工作项目计价表", CreateReportOf<TLXXMReport>},
        {"工程量清单单价组合表", CreateReportOf<TGCLQDReport>},
        {"电、风、水、砂石基础单价汇总表", CreateReportOf<TCJHZReport>},
        {"混凝土（砂浆）配合比材料费表", CreateReportOf<TPHBReport>},
        {"主要材料预算价格汇总表", CreateReportOf<TZYCLReport>},
        {"主要材料用量", CreateReportOf<TZYCLReport>},
        {"施工机械台班费汇总表", CreateReportOf<TConstructReport>},
        {"单价计算表", CreateReportOf<TGCLQDEXReport>},
        {"电价计算表", CreateReportOf<TDDReport>},
        {"风价计算表", CreateReportOf<TFDReport>},
        {"水价计算表", CreateReportOf<TSDReport>},
        {"砂石料单价计算表", CreateReportOf<TSSLReport>},
        {"砂石料工序单价列表", CreateReportOf<TSSLGXReport>},
        {"参与商务标评审的工程量清单项目表", CreateReportOf<TJOINPSQDItemsReport>},
        {"参与商务标评审的主要材料和设备价格表", CreateReportOf<TZYCLReport>},
        {"招标人供应材料价格汇总表", CreateReportOf<TJGCLANDJGJX>},
    };
    return kTable;
}

// Cuts after the first ASCII blank: in "表3-01 封面" it is byte 7, so the title starts at byte 8 and
// is "封面". A name without a blank is returned whole, one ending in its only blank gives an empty
// title, and a second blank in a row stays at the front of the title.
std::string ReportTitleOf(std::string_view name) {
    const size_t blank = name.find(' ');
    if (blank == std::string_view::npos) return std::string(name);
    return std::string(name.substr(blank + 1));
}

}  // namespace tovk
