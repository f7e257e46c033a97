// Resolving tokens and report names to runs, the factory table, the report variables
// and the user functions. A recording runner stands in for the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "data/base/guid_util.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/services.h"
#include "data/routines.h"
#include "reports/data/bill_reports.h"
#include "reports/data/other_reports.h"
#include "reports/data/report_classes.h"
#include "reports/data/report_factory.h"
#include "reports/data/report_fallback.h"
#include "reports/data/run_report.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeChild;
using tovk::testing::FakeInteraction;
using tovk::testing::GlobalsGuard;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

// Drives report names through TPrintReport and records the run that would reach the report engine.
// A name leads to a template file in the tender or bid folder; the token in its companion file, or
// the title in the name when there is no companion, selects the report class, and mode, sequence
// and maintenance mode decide the action. The fixture prepares an application folder, a database,
// and fakes for messages and the engine, all tied together through program globals such as
// g_AppPath. The remaining tests cover the tables behind that resolution, the report variables and
// functions, and the ordering of template names.
struct Recorded {
    std::string cls;
    ReportAction action;
    bool printDialog;
    bool notes;
    std::string templateFile;
};

// Acts as the program's report runner for as long as it exists. Run reports success without
// exception, so a false result from TPrintReport in these tests means that it never got as far as
// a run.
class RecordingRunner : public IReportRunner {
public:
    RecordingRunner() : services_(ProgramServices{.reportRunner = this}) {}
    bool Run(TReportBase& report, const ReportRun& run) override {
        // The report is known only as a base reference, so typeid yields its dynamic class, which
        // is what the cases compare. Everything is copied, because the report need not outlive the
        // call; of the notes only their presence is kept.
        runs.push_back({typeid(report).name(), run.action, run.printDialog, run.notes != nullptr, report.TemplateFile()});
        return true;
    }
    std::vector<Recorded> runs;

private:
    // Declared after runs, so it is destroyed first: the list still exists until the services
    // scope has ended.
    ServicesScope services_;
};

class ReportFramework : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash is part of the value: the message test joins g_AppPath directly with
        // a folder name. SetUp makes only the tender and bid folders, and the check report test
        // relies on its own folder being absent at the start.
        g_AppPath = app_.path().string() + "/";
        std::filesystem::create_directories(app_ / "招标报表");
        std::filesystem::create_directories(app_ / "投标报表");
        db_ = TYQDataBase::Create((app_ / "ATemp.dat").string());
    }
    // A template file (and its companion when token is given) in a report folder.
    std::string Template(const std::string& folder, const std::string& name, const char* token = nullptr) {
        const auto base = app_ / folder / name;
        // The extension is appended to the string and not set through the path class, which would
        // cut a name at its last dot.
        WriteBytes(base.string() + std::string(kReportTemplateExt), "<report version=\"1\"/>");
        const std::string companion = base.string() + std::string(kReportCompanionExt);
        // Cases share one folder and reuse names: 表2-2 填表说明 occurs both with and without a token.
        // Without a token the old companion has to go, or the case would resolve through a file
        // left by an earlier one. Removing a file that isn't there is no error.
        if (token)
            WriteBytes(companion, std::string("[DataSet]\r\nToken=") + token + "\r\n");
        else
            std::filesystem::remove(companion);
        return base.string() + std::string(kReportTemplateExt);
    }

    // Declared first, so it is constructed before SetUp changes the globals and destroyed after
    // all other members. The database likewise goes before the directory that holds its file.
    GlobalsGuard globals_;
    TempDir app_;
    std::unique_ptr<TYQDataBase> db_;
    FakeChild child_;
    FakeInteraction ui_;
    RecordingRunner runner_;
};

// The text of a type name depends on the compiler, so names are only compared with one another and
// never written out.
const std::string kJBXX = typeid(TJBXXReport).name();

// The name is given without its extension, as a caller passes it. For an empty class the last
// three fields are ignored, since the loop ends the case before it looks at them.
struct NameCase {
    const char* label;
    bool tender;
    const char* name;
    const char* token;  // nullptr: no companion
    int mode;
    int sequence;
    bool maintenance;
    // Expected run; empty class: nothing runs.
    std::string cls;
    ReportAction action;
    bool printDialog;
    bool notes;
};

// The cases fix these rules. Mode 0 previews, mode 1 prints and mode 2 does nothing, but
// maintenance mode turns all three into a design without a print dialog. A print asks for the
// dialog at sequence 0 and not at sequence 1. A notes report never asks for it, and it keeps its
// notes flag even when designed. Companion tokens match in any letter case, and the tender and bid
// folders use separate title tables.
TEST_F(ReportFramework, NamesAndTokensResolveToRuns) {
    const std::vector<NameCase> cases = {
        {"token in lower case", true, "表1-1 封面", "jbxx", 0, -1, false, kJBXX, ReportAction::Preview, true, false},
        {"JBXXEX beside a bid template", false, "表9 x", "JBXXEX", 0, -1, false, kJBXX, ReportAction::Preview, false,
         true},
        {"notes through the fallback", true, "表2-2 填表说明", nullptr, 0, -1, false, kJBXX, ReportAction::Preview, false,
         true},
        {"title in no table", true, "表9-9 无此表", nullptr, 0, -1, false, "", {}, false, false},
        {"a name without a blank", false, "封面", nullptr, 0, -1, false, kJBXX, ReportAction::Preview, true, false},
        {"bid fallback", false, "表3-22 招标人供应材料价格汇总表", nullptr, 0, -1, false, typeid(TJGCLANDJGJX).name(),
         ReportAction::Preview, true, false},
        {"tender title is not a bid title", false, "表3-01 工程量清单汇总表", nullptr, 0, -1, false, "", {}, false, false},
        {"mode 2 does nothing", true, "表1-1 封面", "JBXX", 2, -1, false, "", {}, false, false},
        {"maintenance designs a preview", true, "表1-1 封面", "JBXX", 0, -1, true, kJBXX, ReportAction::Design, false,
         false},
        {"maintenance designs a print", true, "表1-1 封面", "JBXX", 1, 1, true, kJBXX, ReportAction::Design, false, false},
        {"maintenance designs mode 2", true, "表1-1 封面", "JBXX", 2, 1, true, kJBXX, ReportAction::Design, false, false},
        {"maintenance designs the notes", true, "表2-3 总说明", nullptr, 1, 1, true, kJBXX, ReportAction::Design, false,
         true},
        {"print, sequence 0: dialog", true, "表1-1 封面", "JBXX", 1, 0, false, kJBXX, ReportAction::Print, true, false},
        {"print, sequence 1: none", true, "表1-1 封面", "JBXX", 1, 1, false, kJBXX, ReportAction::Print, false, false},
        {"notes print: no dialog", true, "表2-2 填表说明", "JBXXEX", 1, 0, false, kJBXX, ReportAction::Print, false,
         true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        // One fixture serves all cases, so runs and messages are cleared; otherwise the count of
        // exactly one run would include earlier cases.
        runner_.runs.clear();
        ui_.Clear();
        const std::string file = Template(c.tender ? "招标报表" : "投标报表", c.name, c.token);
        // Assigned in every pass, so a maintenance case doesn't affect the one after it.
        g_MaintenanceMode = c.maintenance;
        TPrintReport print = TPrintReport::Create(&child_, db_.get());
        const bool ran = c.tender ? print.RunTenderReport(c.name, c.mode, c.sequence)
                                  : print.RunBidReport(c.name, c.mode, c.sequence);
        // No message is expected even where nothing runs: a title found in no table and mode 2 are
        // both passed over silently.
        EXPECT_TRUE(ui_.Messages().empty());
        if (c.cls.empty()) {
            EXPECT_FALSE(ran);
            EXPECT_TRUE(runner_.runs.empty());
            continue;
        }
        EXPECT_TRUE(ran);
        // Fatal, because the next line indexes the first run.
        ASSERT_EQ(runner_.runs.size(), 1u);
        const Recorded& r = runner_.runs[0];
        EXPECT_EQ(r.cls, c.cls);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.printDialog, c.printDialog);
        EXPECT_EQ(r.notes, c.notes);
        EXPECT_EQ(r.templateFile, file);
    }
}

TEST_F(ReportFramework, UnknownTokenAndMissingTemplate) {
    TPrintReport print(&child_, db_.get());
    // The template exists but its token is in no factory row. Unlike an unknown title, this is
    // reported, and the message names the file with its extension but without the folder.
    Template("招标报表", "表3-01 x", "XYZ");
    EXPECT_FALSE(print.RunTenderReport("表3-01 x", 0, -1));
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_EQ(ui_.Messages()[0].text, "表3-01 x.xrp报表数据集不存在！");
    EXPECT_EQ(ui_.Messages()[0].caption, "报表");

    // Print and preview of a template that does not exist: the message, no run.
    for (int mode : {1, 0}) {
        ui_.Clear();
        EXPECT_FALSE(print.RunBidReport("表1-1 封面", mode, 1));
        ASSERT_EQ(ui_.Messages().size(), 1u);
        EXPECT_EQ(ui_.Messages()[0].text, "当前打印的报表模板" + g_AppPath + "投标报表/表1-1 封面.xrp不存在！");
        EXPECT_EQ(ui_.Messages()[0].caption, "提示");
    }
    EXPECT_TRUE(runner_.runs.empty());
    // Design of one goes to the engine, which opens the designer on a new template.
    g_MaintenanceMode = true;
    // There is neither template nor companion, so the class can only come from the name: 封面 after
    // the blank is a title in the bid table.
    EXPECT_TRUE(print.RunBidReport("表1-1 封面", 0, 1));
    ASSERT_EQ(runner_.runs.size(), 1u);
    EXPECT_EQ(runner_.runs[0].action, ReportAction::Design);
}

// The rows of the factory in their order; CreateReport matches exactly.
TEST(ReportFactory, TableAndLookup) {
    struct Row {
        const char* token;
        std::string cls;
        const char* description;
    };
    // Position matters, as GetItem is called by index. Classes may repeat under different tokens,
    // for example JBXX and JBXXEX or RCJ_ZYCL and ZYCLHZ, so a class does not identify its row.
    const std::vector<Row> expected = {
        {"PARENT", typeid(TReportBase).name(), "基类"},
        {"JBXX", typeid(TJBXXReport).name(), "工程信息数据集"},
        {"JBXXEX", typeid(TJBXXReport).name(), "招标说明、投标说明"},
        {"RCJ_ZYCL", typeid(TZYCLReport).name(), "人材机.主要材料"},
        {"RCJ_CJHZ", typeid(TCJHZReport).name(), "人材机.人材机汇总"},
        {"RCJ_JGCL", typeid(TJGCLReport).name(), "人材机.甲供材料"},
        {"RCJ_JGJX", typeid(TJGJXReport).name(), "人材机.甲供机械"},
        {"GCHZ", typeid(TGCHZReport).name(), "工程汇总"},
        {"QTXM", typeid(TQTXMReport).name(), "其他项目"},
        {"LXXM", typeid(TLXXMReport).name(), "零星项目"},
        {"FDJ", typeid(TFDReport).name(), "风单价"},
        {"SDJ", typeid(TSDReport).name(), "水单价"},
        {"DDJ", typeid(TDDReport).name(), "电单价"},
        {"SSL", typeid(TSSLReport).name(), "砂石料"},
        {"SSLGX", typeid(TSSLGXReport).name(), "砂石料工序"},
        {"PHB", typeid(TPHBReport).name(), "配合比"},
        {"JXTB", typeid(TConstructReport).name(), "机械台班"},
        {"JZGC", typeid(TJZGCReport).name(), "建筑工程"},
        {"JDGC", typeid(TJDGCReport).name(), "机电工程"},
        {"JSGC", typeid(TJSGCReport).name(), "金属工程"},
        {"CSXM", typeid(TCSXMReport).name(), "措施项目"},
        {"ZYCLHZ", typeid(TZYCLReport).name(), "主要材料用量汇总表"},
        {"GCLQD", typeid(TGCLQDReport).name(), "工程量清单单价组织表"},
        {"GCLQDEX", typeid(TGCLQDEXReport).name(), "定额.单价计算表"},
        {"ZBCLHZ", typeid(TJGCLANDJGJX).name(), "自定义.招标人发出的甲供"},
        {"JOINPSQD", typeid(TJOINPSQDItemsReport).name(), "自定义.参与评审的清单条目"},
        {"GCHZ_SPECIAL", typeid(TGCHZ_SpecialReport).name(), "自定义.建筑工程中取工程汇总"},
    };
    ASSERT_EQ(g_ReportFactory.Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const TPair pair = g_ReportFactory.GetItem(static_cast<int32_t>(i));
        EXPECT_EQ(pair.token, expected[i].token) << i;
        // Creating the object and asking for its dynamic type proves which class the row's
        // function builds; the function itself can't be compared.
        auto made = pair.create();
        EXPECT_EQ(typeid(*made).name(), expected[i].cls) << pair.token;
        EXPECT_EQ(pair.description, expected[i].description) << pair.token;
    }
    EXPECT_EQ(g_ReportFactory.GetItem(2).description, "招标说明、投标说明");
    // Caught by hand because EXPECT_THROW checks only the type, and the text, with the requested
    // token in brackets, matters too.
    try {
        g_ReportFactory.CreateReport("X");
        ADD_FAILURE() << "no exception";
    } catch (const ReportFactoryError& e) {
        EXPECT_STREQ(e.what(), "报表类型[X]不存在。");
    }
    // Lower case is refused here although a companion file may say "jbxx", so the tolerance for
    // letter case does not come from this lookup.
    EXPECT_THROW(g_ReportFactory.CreateReport("jbxx"), ReportFactoryError);
}

TEST(ReportFallback, TitlesAreUniqueAndNotesMarked) {
    for (const auto* table : {&TenderReportFallbacks(), &BidReportFallbacks()}) {
        std::set<std::string> titles;
        // insert returns false in second for a title already present. With two rows of one title,
        // the row chosen would depend on the search order.
        for (const auto& row : *table) EXPECT_TRUE(titles.insert(row.title).second) << row.title;
    }
    std::vector<std::string> notes;
    for (const auto& row : TenderReportFallbacks())
        if (row.notes) notes.push_back(row.title);
    EXPECT_EQ(notes, (std::vector<std::string>{"填表说明", "总说明"}));
    for (const auto& row : BidReportFallbacks()) EXPECT_FALSE(row.notes) << row.title;
    // The title is what follows the first blank: "表3 a b" gives "a b", not "b". A name without a
    // blank is its own title.
    EXPECT_EQ(ReportTitleOf("表2-2 填表说明"), "填表说明");
    EXPECT_EQ(ReportTitleOf("表3 a b"), "a b");
    EXPECT_EQ(ReportTitleOf("封面"), "封面");
}

// Both title tables, row by row in their order: title, class, notes variant.
TEST(ReportFallback, TablesInOrder) {
    struct Row {
        const char* title;
        std::string cls;
        bool notes = false;
    };
    // Only two rows carry the notes flag. They share their class with 封面, so the flag is the sole
    // difference between a cover and a notes report.
    const std::vector<Row> tender = {
        {"封面", kJBXX},
        {"填表说明", kJBXX, true},
        {"总说明", kJBXX, true},
        {"工程量清单汇总表", typeid(TGCHZReport).name()},
        {"建筑工程分类分项工程量清单", typeid(TJZGCReport).name()},
        {"机电设备及安装工程分类分项工程量清单", typeid(TJDGCReport).name()},
        {"金属结构设备及安装工程分类分项工程量清单", typeid(TJSGCReport).name()},
        {"措施项目清单", typeid(TCSXMReport).name()},
        {"其他项目清单", typeid(TQTXMReport).name()},
        {"零星工作项目清单", typeid(TLXXMReport).name()},
        {"招标人供应材料价格表", typeid(TJGCLReport).name()},
        {"招标人提供施工设施表", typeid(TJGJXReport).name()},
    };
    const std::vector<Row> bid = {
        {"封面", kJBXX},
        {"投标总价", kJBXX},
        {"工程量清单计价汇总表", typeid(TGCHZReport).name()},
        {"建筑工程分类分项工程量清单计价表", typeid(TJZGCReport).name()},
        {"机电设备及安装工程分类分项工程量清单计价表", typeid(TJDGCReport).name()},
        {"金属结构设备及安装工程分类分项工程量清单计价表", typeid(TJSGCReport).name()},
        {"措施项目清单计价表", typeid(TCSXMReport).name()},
        {"其他项目清单计价表", typeid(TQTXMReport).name()},
        {"零星工作项目计价表", typeid(TLXXMReport).name()},
        {"工程量清单单价组合表", typeid(TGCLQDReport).name()},
        {"电、风、水、砂石基础单价汇总表", typeid(TCJHZReport).name()},
        {"混凝土（砂浆）配合比材料费表", typeid(TPHBReport).name()},
        {"主要材料预算价格汇总表", typeid(TZYCLReport).name()},
        {"主要材料用量", typeid(TZYCLReport).name()},
        {"施工机械台班费汇总表", typeid(TConstructReport).name()},
        {"单价计算表", typeid(TGCLQDEXReport).name()},
        {"电价计算表", typeid(TDDReport).name()},
        {"风价计算表", typeid(TFDReport).name()},
        {"水价计算表", typeid(TSDReport).name()},
        {"砂石料单价计算表", typeid(TSSLReport).name()},
        {"砂石料工序单价列表", typeid(TSSLGXReport).name()},
        {"参与商务标评审的工程量清单项目表", typeid(TJOINPSQDItemsReport).name()},
        {"参与商务标评审的主要材料和设备价格表", typeid(TZYCLReport).name()},
        {"招标人供应材料价格汇总表", typeid(TJGCLANDJGJX).name()},
    };
    // Pairs each real table with its expected copy by pointer, so one loop checks both. The sizes
    // are compared fatally first, since one index then runs through the two vectors.
    for (const auto& [table, typed] : {std::pair{&TenderReportFallbacks(), &tender}, {&BidReportFallbacks(), &bid}}) {
        ASSERT_EQ(table->size(), typed->size());
        for (size_t i = 0; i < typed->size(); ++i) {
            const TReportFallback& row = (*table)[i];
            EXPECT_EQ(row.title, (*typed)[i].title) << i;
            auto made = row.create();
            EXPECT_EQ(typeid(*made).name(), (*typed)[i].cls) << row.title;
            EXPECT_EQ(row.notes, (*typed)[i].notes) << row.title;
        }
    }
}

// The check report: previewed (designed in maintenance mode) when its template is
// there; silently nothing when it is not.
TEST_F(ReportFramework, CheckReportRunsOnlyWithItsTemplate) {
    TPrintReport print(&child_, db_.get());
    // At this point the folder doesn't exist. RunBidReport shows a message for a missing template;
    // this call must return false without one.
    EXPECT_FALSE(print.RunCheckReport());
    EXPECT_TRUE(runner_.runs.empty());
    EXPECT_TRUE(ui_.Messages().empty());

    std::filesystem::create_directories(app_ / "检查报表");
    const std::string file = Template("检查报表", "符合性检查报表");
    // The runs are cleared in each pass so that runs[0] belongs to the current mode, and the same
    // template path is expected for preview and design.
    for (bool maintenance : {false, true}) {
        runner_.runs.clear();
        g_MaintenanceMode = maintenance;
        EXPECT_TRUE(print.RunCheckReport());
        ASSERT_EQ(runner_.runs.size(), 1u);
        EXPECT_EQ(runner_.runs[0].cls, typeid(TCheckReport).name());
        EXPECT_EQ(runner_.runs[0].action, maintenance ? ReportAction::Design : ReportAction::Preview);
        EXPECT_EQ(runner_.runs[0].templateFile, file);
    }
    EXPECT_TRUE(ui_.Messages().empty());
}

// Variables are the contents as plain text; the later row of one Variable wins and an
// empty Variable makes none.
TEST(ReportVariables, FromBasicInformation) {
    TempDir dir;
    auto db = TYQDataBase::Create((dir / "ATemp.dat").string());
    // Appends one row per call, so the order of the calls below is the row order that decides
    // which "A" wins.
    auto add = [&](const char* variable, const char* content) {
        TJBXXRecord& r = *db->JBXX().Rec(db->JBXX().Add());
        r.Variable.set(variable);
        r.Content.set(content);
    };
    add("A", "first");
    add("", "nameless");
    // Quotes, brackets and operators could be mistaken for an expression; the text must come back
    // unchanged and unevaluated.
    add("B", "'[Page]1+1@x");
    add("A", "second");
    TJBXXReport report;
    report.SetTemplate("", db.get());
    // The variables are filled from the database alone, without FillData having run.
    report.SetVariables();
    // Four rows leave two variables: the second "A" replaces the first, and the nameless row adds
    // none. The count also guards the two dereferences that follow.
    ASSERT_EQ(report.Variables().size(), 2u);
    EXPECT_EQ(*report.Variable("A"), "second");
    EXPECT_EQ(*report.Variable("B"), "'[Page]1+1@x");
    // Names are matched with regard to letter case, and an unknown one gives a null pointer.
    EXPECT_EQ(report.Variable("a"), nullptr);
}

TEST(ReportUserFunctions, RoundToAndRMB) {
    struct Case {
        std::string value, digits;
    };
    // The expected values come from the program's own FormatRound2 and MoneyToChineseUpper, so
    // this checks that arguments are parsed and passed on, not the rounding itself. FormatRound2
    // takes the digits first, the reverse of the report function's order. The lower-case "roundto"
    // must be recognised as well.
    for (const Case& c : std::vector<Case>{{"3.14159", "-2"}, {"2.26", "-1"}, {"7", "0"}, {"1234.5", "2"}, {"-0.125", "-2"}}) {
        std::string out;
        ASSERT_TRUE(ReportUserFunction("roundto", {c.value, c.digits}, out));
        EXPECT_EQ(out, FormatRound2(std::stoi(c.digits), std::stod(c.value))) << c.value;
        ASSERT_TRUE(ReportUserFunction("RMB", {c.value}, out));
        EXPECT_EQ(out, MoneyToChineseUpper(std::stod(c.value)));
    }
    std::string out = "unchanged";
    // An unknown function is no error: the result is false and the output string keeps its
    // content. A known function with a bad argument throws instead.
    EXPECT_FALSE(ReportUserFunction("Other", {"1"}, out));
    EXPECT_EQ(out, "unchanged");
    try {
        ReportUserFunction("RMB", {"abc"}, out);
        ADD_FAILURE() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "报表函数的参数[abc]不是有效的数值");
    }
    // The digits have to be a whole number, so "2.5" is refused, and an empty argument is not read
    // as zero.
    EXPECT_THROW(ReportUserFunction("RoundTo", {"1", "2.5"}, out), ConvertError);
    EXPECT_THROW(ReportUserFunction("RoundTo", {"1", ""}, out), ConvertError);
}

}  // namespace

// Report names in menu order: every entry with the extension (any case), folders and
// hidden entries too, by name without regard to letter case, then by the number of
// bytes 5 and 6 of the GBK name, stable; a missing folder gives nothing.
TEST(ReportTemplateList, OrderAndFilter) {
    TempDir tmp;
    // Of these files, Readme.txt and the .rrx companion must drop out. Cover.XRP stays because the
    // extension is matched in any case.
    for (const char* f : {"表1-02 封面.xrp", "表1-01 目录.xrp", "表2-2 填表说明.xrp", "投标10汇总.xrp", "c.xrp",
                          "B.xrp", "a.xrp", "Cover.XRP", "表12 x.xrp", "投标-3.xrp", "Readme.txt", "表1-01 目录.rrx",
                          ".hidden.xrp"})
        tovk::testing::WriteBytes(tmp / f, "");
    // A directory with the template extension is listed as "x", while the plain "sub" is not.
    std::filesystem::create_directory(tmp / "x.xrp");
    std::filesystem::create_directory(tmp / "sub");
    // Key -1: "表2-2 填表说明" ("2 "), "表12 x" (" x"), the short and Latin names; in name
    // order, where 投 (U+6295) comes before 表 (U+8868).
    const std::vector<std::string> expected = {"投标-3", ".hidden", "a",   "B",           "c",        "Cover",
                                               "x",      "表12 x",  "表2-2 填表说明", "表1-01 目录", "表1-02 封面",
                                               "投标10汇总"};
    EXPECT_EQ(ListReportTemplates(tmp.path().string()), expected);
    EXPECT_EQ(ListReportTemplates(tmp.path().string() + "/"), expected);
    EXPECT_TRUE(ListReportTemplates((tmp / "missing").string()).empty());

    // Equal numbers keep the order they come in.
    std::vector<std::string> names = {"表3-01 b", "表1-01 a", "z", "表2-00", "表9-01 c"};
    // The keys are 1, 1, -1, 0 and 1. "z" comes first and "表2-00" second, then the three names
    // with 1 in the order given, so 表3 stays ahead of 表1: this function does not sort by name.
    SortByTableNumber(names);
    EXPECT_EQ(names, (std::vector<std::string>{"z", "表2-00", "表3-01 b", "表1-01 a", "表9-01 c"}));
}
