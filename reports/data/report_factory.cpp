/*
 * Maps report tokens to functions that create the matching report object. Entries sit in a vector
 * that is searched from the front, and CreateReport calls the creator of the entry found. The
 * program's own table is built once inside ProgramFactory and reached through g_ReportFactory.
 */
#include "reports/data/report_factory.h"

#include "reports/data/bill_reports.h"
#include "reports/data/other_reports.h"
#include "reports/data/report_classes.h"

namespace tovk {

// Appends without looking for an equal token. A second entry of the same token would be counted
// and listed, but CreateReport would keep using the first.
void TReportFactory::RegisterReport(std::string token, TReportCreator create, std::string description) {
    pairs_.push_back({std::move(token), std::move(create), std::move(description)});
}

int32_t TReportFactory::IndexOf(std::string_view token) const {
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].token == token) return static_cast<int32_t>(i);
    return -1;
}

// The caller owns the new object, which has neither template nor project yet; SetTemplate must
// follow before it is run.
std::unique_ptr<TReportBase> TReportFactory::CreateReport(std::string_view token) const {
    const int32_t i = IndexOf(token);
    if (i < 0) throw ReportFactoryError("报表类型[" + std::string(token) + "]不存在。");
    return pairs_[static_cast<size_t>(i)].create();
}

namespace {

// The report table, in registration order. Tokens are upper case; "JBXXEX" is run
// as the notes variant of the basic-information report.
TReportFactory& ProgramFactory() {
    // A function-local static is built on the first call and only once, so later calls return the
    // same filled factory.
    static TReportFactory factory = [] {
        TReportFactory f;
        f.RegisterReport("PARENT", CreateReportOf<TReportBase>, "基类");
        f.RegisterReport("JBXX", CreateReportOf<TJBXXReport>, "工程信息数据集");
        // Creates the same class as JBXX, so the object does not show which token was asked for.
        // The caller must go by the token to choose the WithNotes methods.
        f.RegisterReport("JBXXEX", CreateReportOf<TJBXXReport>, "招标说明、投标说明");
        f.RegisterReport("RCJ_ZYCL", CreateReportOf<TZYCLReport>, "人材机.主要材料");
        f.RegisterReport("RCJ_CJHZ", CreateReportOf<TCJHZReport>, "人材机.人材机汇总");
        f.RegisterReport("RCJ_JGCL", CreateReportOf<TJGCLReport>, "人材机.甲供材料");
        f.RegisterReport("RCJ_JGJX", CreateReportOf<TJGJXReport>, "人材机.甲供机械");
        f.RegisterReport("GCHZ", CreateReportOf<TGCHZReport>, "工程汇总");
        f.RegisterReport("QTXM", CreateReportOf<TQTXMReport>, "其他项目");
        f.RegisterReport("LXXM", CreateReportOf<TLXXMReport>, "零星项目");
        f.RegisterReport("FDJ", CreateReportOf<TFDReport>, "风单价");
        f.RegisterReport("SDJ", CreateReportOf<TSDReport>, "水单价");
        f.RegisterReport("DDJ", CreateReportOf<TDDReport>, "电单价");
        f.RegisterReport("SSL", CreateReportOf<TSSLReport>, "砂石料");
        f.RegisterReport("SSLGX", CreateReportOf<TSSLGXReport>, "砂石料工序");
        f.RegisterReport("PHB", CreateReportOf<TPHBReport>, "配合比");
        f.RegisterReport("JXTB", CreateReportOf<TConstructReport>, "机械台班");
        f.RegisterReport("JZGC", CreateReportOf<TJZGCReport>, "建筑工程");
        f.RegisterReport("JDGC", CreateReportOf<TJDGCReport>, "机电工程");
        f.RegisterReport("JSGC", CreateReportOf<TJSGCReport>, "金属工程");
        f.RegisterReport("CSXM", CreateReportOf<TCSXMReport>, "措施项目");
        // Same class as RCJ_ZYCL, so both tokens give the same rows; only the template differs.
        f.RegisterReport("ZYCLHZ", CreateReportOf<TZYCLReport>, "主要材料用量汇总表");
        f.RegisterReport("GCLQD", CreateReportOf<TGCLQDReport>, "工程量清单单价组织表");
        f.RegisterReport("GCLQDEX", CreateReportOf<TGCLQDEXReport>, "定额.单价计算表");
        f.RegisterReport("ZBCLHZ", CreateReportOf<TJGCLANDJGJX>, "自定义.招标人发出的甲供");
        f.RegisterReport("JOINPSQD", CreateReportOf<TJOINPSQDItemsReport>, "自定义.参与评审的清单条目");
        f.RegisterReport("GCHZ_SPECIAL", CreateReportOf<TGCHZ_SpecialReport>, "自定义.建筑工程中取工程汇总");
        return f;
    }();
    return factory;
}

}  // namespace

// Bound during this file's static initialisation, so static initialisers in other files must not
// rely on it.
TReportFactory& g_ReportFactory = ProgramFactory();

}  // namespace tovk
