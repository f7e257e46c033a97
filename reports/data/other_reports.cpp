/*
 * Turns project tables and check findings into rows of named data sets for the report engine. The
 * two table reports work alike: define the main set, copy its table record by record, add blank
 * rows if the table is empty, then define the price set and fill it from a second table. The check
 * report instead gathers check names from configuration files into a map and then walks the
 * findings of the global check manager, looking up a title and a name for each. The field names
 * given to a row repeat those in its set's definition, so both must change together.
 */
#include "reports/data/other_reports.h"

#include <filesystem>
#include <pugixml.hpp>
#include <unordered_map>

#include "checking/check_intf.h"
#include "checking/finding_values.h"
#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/records.h"
#include "reports/data/report_rows.h"

namespace tovk {

using namespace report_rows;

namespace {

constexpr int kBlankRowsJXTB = 20;
constexpr int kBlankRowsPHB = 18;

// A machine's code up to its first "#" (the suffix numbers variants of one machine).
std::string MachineCode(const std::string& code) { return code.substr(0, code.find('#')); }

}  // namespace

// ---- machine shifts ----

void TConstructReport::FillData() {
    MemDataSet& main = Define(DataSet(), {{"UID", kText},
                                          {"FlagLock", kInt},
                                          {"序号", kText},
                                          {"编码", kText},
                                          {"机械名称", kText},
                                          {"型号规格", kText},
                                          {"一类费用", kNumber},
                                          {"人工", kNumber},
                                          {"汽油", kNumber},
                                          {"柴油", kNumber},
                                          {"电", kNumber},
                                          {"风", kNumber},
                                          {"水", kNumber},
                                          {"煤", kNumber},
                                          {"木柴", kNumber},
                                          {"二类费用", kNumber},
                                          {"合计", kNumber},
                                          {"补差", kNumber},
                                          {"备注", kText}});
    TConstructDataList& machines = Project()->JXTB();
    for (int32_t i = 0; i < machines.Count(); ++i) {
        const TConstructRecord& r = *machines.Rec(i);
        // The code is cut at the first "#": "1001#2" is reported as "1001", and a code without "#"
        // stays whole because find then returns npos and substr takes everything. Two variants of
        // a machine therefore show the same code but remain separate rows.
        Row(main)
            .Key(r)
            .Text("序号", r.OrdCode.get())
            .Text("编码", MachineCode(r.Code.get()))
            .Text("机械名称", r.Name.get())
            .Text("型号规格", r.Spe.get())
            .Number("一类费用", r.FirstKindCost)
            .Number("人工", r.Labour)
            .Number("汽油", r.Gasoline)
            .Number("柴油", r.Diesel)
            .Number("电", r.Electricity)
            .Number("风", r.Wind)
            .Number("水", r.Water)
            .Number("煤", r.Coal)
            .Number("木柴", r.Firewood)
            .Number("二类费用", r.SecondKindCost)
            .Number("合计", r.Total)
            .Number("补差", r.MachineBC)
            .Text("备注", r.Remark.get())
            .Post();
    }
    // Padding goes to the main set alone; the price set below is filled from its own table whether
    // or not there were machines, and gets no blank rows.
    if (machines.Count() == 0) AppendBlanks(main, kBlankRowsJXTB);

    MemDataSet& prices = Define(DataSet(kPriceDataSet), {{"UID", kText},
                                                         {"FlagLock", kInt},
                                                         {"编码", kText},
                                                         {"名称", kText},
                                                         {"单位", kText},
                                                         {"限价", kNumber}});
    TConstructCLDataList& materials = Project()->JXTBCL();
    for (int32_t i = 0; i < materials.Count(); ++i) {
        const TConstructCLRecord& r = *materials.Rec(i);
        // The materials of machine shifts carry no name.
        Row(prices)
            .Key(r)
            .Text("编码", r.Code.get())
            .Text("单位", r.Unit.get())
            .Number("限价", r.LimitedPrice)
            .Post();
    }
}

// ---- mix ratios ----

void TPHBReport::FillData() {
    MemDataSet& main = Define(DataSet(), {{"UID", kText},
                                          {"FlagLock", kInt},
                                          {"序号", kText},
                                          {"编码", kText},
                                          {"混凝土强度", kText},
                                          {"水泥强度", kText},
                                          {"级配", kText},
                                          {"水灰比", kText},
                                          {"水泥", kNumber},
                                          {"砂", kNumber},
                                          {"石", kNumber},
                                          {"水", kNumber},
                                          {"粉煤灰", kNumber},
                                          {"外加剂", kNumber},
                                          {"单价", kNumber},
                                          {"补差", kNumber},
                                          {"备注", kText}});
    TPHBCalDataList& mixes = Project()->PHB();
    for (int32_t i = 0; i < mixes.Count(); ++i) {
        const TPHBRecord& r = *mixes.Rec(i);
        Row(main)
            .Key(r)
            .Text("序号", r.OrdCode.get())
            .Text("编码", r.Code.get())
            .Text("混凝土强度", r.ConcreteStrength.get())
            .Text("水泥强度", r.CementStrength.get())
            .Text("级配", r.Grading.get())
            .Text("水灰比", r.WaterCementRatio.get())
            .Number("水泥", r.Cement)
            .Number("砂", r.Sand)
            .Number("石", r.Pebble)
            .Number("水", r.Water)
            .Number("粉煤灰", r.Admixture)
            .Number("外加剂", r.Additive)
            .Number("单价", r.Price)
            .Number("补差", r.ConcreteBC)
            .Text("备注", r.Remark.get())
            .Post();
    }
    if (mixes.Count() == 0) AppendBlanks(main, kBlankRowsPHB);

    MemDataSet& prices = Define(DataSet(kPriceDataSet), {{"UID", kText},
                                                         {"FlagLock", kInt},
                                                         {"编码", kText},
                                                         {"名称", kText},
                                                         {"单位", kText},
                                                         {"限价", kNumber},
                                                         {"补差", kNumber}});
    // Each code's name in the resource summary: the first record of a code wins.
    // Codes compare byte for byte, case-sensitive.
    std::unordered_map<std::string_view, const TRCJUnitRecord*> names;
    // The map is built once before the materials are walked, so each material costs one lookup
    // instead of a scan of the summary. Its keys are views and its values plain pointers, neither
    // owning anything, so the summary records must stay unchanged until the last material is
    // posted.
    TRCJUnitDataList& summary = Project()->CJHZ();
    for (int32_t i = 0; i < summary.Count(); ++i) {
        const TRCJUnitRecord* r = summary.Rec(i);
        // An existing entry is left alone: with two records of code "C1", named "A" and then "B",
        // materials of that code get "A".
        names.try_emplace(r->Code.raw(), r);
    }
    TPHBCLDataList& materials = Project()->PHBCL();
    for (int32_t i = 0; i < materials.Count(); ++i) {
        const TPHBCLRecord& r = *materials.Rec(i);
        const auto named = names.find(r.Code.raw());
        // A material without a summary record still gets its row, with an empty name.
        Row(prices)
            .Key(r)
            .Text("编码", r.Code.get())
            .Text("名称", named == names.end() ? std::string() : named->second->Name.get())
            .Text("单位", r.Unit.get())
            .Number("限价", r.LimitedPrice)
            .Number("补差", r.MaterialsBC)
            .Post();
    }
}

// ---- check report ----

std::string CheckModuleTitle(std::string_view module) {
    static const std::pair<std::string_view, const char*> kTitles[] = {
        {"JZBF", "分类分项-建筑工程"},   {"JDBF", "分类分项-机电工程"},     {"JSBF", "分类分项-金属工程"},
        {"LSBF", "措施项目"},            {"ZYCL", "工料分析-主要材料"},     {"JBXX", "基本信息"},
        {"FLSZ", "费率设置"},            {"GCHZ", "工程汇总"},              {"QTXM", "其他项目"},
        {"LXGZ", "零星项目"},            {"RCJHZ", "工料分析-人材机汇总"},  {"JGCL", "工料分析-甲供材料"},
        {"JGJX", "工料分析-甲供机械"},   {"HNTSJPHB", "工料分析-配合比"},   {"SGJXTB", "工料分析-施工机械台班"},
    };
    for (const auto& [code, title] : kTitles)
        if (code == module) return title;
    // An unknown code is no error: the check report still lists the finding, with an empty project
    // title.
    return {};
}

// The order is a priority, since AddCheckNames keeps the first name found: off the tender side, a
// check named in both files takes its name from RuleSpecial, and Rule only fills the gaps. The
// paths are joined without a separator, so g_AppPath has to end with one.
std::vector<std::string> CheckConfigFiles(bool tenderSide) {
    if (tenderSide) return {g_AppPath + "RuleSpecial/招标/CheckConfig.XML"};
    return {g_AppPath + "RuleSpecial/投标/CheckConfig.XML", g_AppPath + "Rule/投标/CheckConfig.XML"};
}

namespace {

// Adds the check names of one configuration file (GBK XML) to names: for each check
// type, the first element of the root that carries it exactly (no trimming, no case
// folding), unless an earlier file already named it. A file that is missing or
// cannot be read names nothing, so the report still lists every finding.
void AddCheckNames(const std::string& file, std::unordered_map<std::string, std::string>& names) {
    std::string gbk;
    // Each early return leaves names as it was, so one unusable file does not disturb what another
    // contributed.
    if (!ReadWholeFile(std::filesystem::path(file), gbk)) return;
    std::string utf8;
    // Conversion comes before parsing because the parser is told below to expect UTF-8; a file
    // that fails it is dropped whole rather than parsed in part.
    if (!GbkToUtf8Checked(gbk, utf8)) return;
    pugi::xml_document doc;
    // Naming the encoding keeps the parser from choosing one itself: the bytes are UTF-8 by now,
    // even if the XML declaration still names GBK.
    if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) return;
    const pugi::xml_node root = doc.document_element();
    // Only direct children of the root are visited, not deeper elements. A document without a root
    // gives a null node, on which the loop ends at once.
    for (pugi::xml_node el = root.first_child(); el; el = el.next_sibling()) {
        if (el.type() != pugi::node_element) continue;
        // A missing attribute reads as "" in pugixml, so an element without Name still claims its
        // check type with an empty name, and a later one cannot replace it. The map stores its own
        // strings, which outlive the parsed document.
        names.try_emplace(el.attribute("CheckType").value(), el.attribute("Name").value());
    }
}

}  // namespace

void TCheckReport::FillData() {
    MemDataSet& main = Define(DataSet(), {{"项目名称", kText},
                                          {"检查描述", kText},
                                          {"行号", kInt},
                                          {"编码", kText},
                                          {"名称", kText},
                                          {"填报值", kText},
                                          {"计算值", kText}});
    // Tested after the set is defined, so without a check manager the report still has its
    // columns, just no rows.
    if (g_CheckManager == nullptr) return;
    std::unordered_map<std::string, std::string> names;
    for (const std::string& file : CheckConfigFiles(g_SetInfo.TenderSide)) AddCheckNames(file, names);
    for (const TResultLine& line : g_CheckManager->GetResults()) {
        const TCheckResult* f = line.Result.get();
        if (f == nullptr) continue;
        // The module gives the title and the check type gives the name, in two independent
        // lookups; either may come back empty without dropping the row.
        const auto named = names.find(f->CheckType);
        // The values as the check window shows them.
        const FindingValueTexts values = ShowFindingValues(f->CheckType, f->ReportedValue, f->ComputedValue);
        Row(main)
            .Text("项目名称", CheckModuleTitle(line.Module))
            .Text("检查描述", named == names.end() ? std::string() : named->second)
            .Int("行号", f->RowNo)
            .Text("编码", f->Code)
            .Text("名称", f->Name)
            .Text("填报值", values.reported)
            .Text("计算值", values.computed)
            .Post();
    }
}

}  // namespace tovk
