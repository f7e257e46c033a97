// Every shipped template of both sides and the check report, printed from one
// populated project into PDF files and read back as text: the title, the page header
// (project, table number, the bidder on the bidding side) and the footer on every
// page, the 合计 rows equal to the sums of the project's item rows (heading rows left
// out) and to the parts of the cost summary, the equipment prices of the equipment
// parts, the fields of the cover forms, the captions of the second data sets, no
// quantity on heading rows, one watermark image on every page.
//
// The PDF text is compared as extracted, without normalising: a needle that holds
// full-width punctuation is looked for piece by piece, in order, between them.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "checking/check_intf.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "data/gui/rtf.h"
#include "data/routines.h"
#include "data/services.h"
#include "reports/data/other_reports.h"
#include "reports/data/report_fallback.h"
#include "reports/data/run_report.h"
#include "reports/engine/expression.h"
#include "reports/engine/report_engine.h"
#include "tests/reports/engine/pdf_support.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

const char* kProject = "某水库除险加固工程";
const char* kOwner = "某市水利局";
const char* kBidder = "某水电建设集团";
const char* kDeputy = "张三丰";
const char* kDate = "2026年12月";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string Money(double v) { return FormatFixed(v, 2); }

// Whether the PDF text (blanks removed) holds needle, blanks left out.
bool Holds(const QString& text, const QString& needle) { return text.contains(QString(needle).remove(' ')); }

// The project's sums, computed from its rows as they print (two decimals).
struct Sums {
    std::map<std::string, double> install, equipment;  // by bill table
    double other = 0;
    double evaluated = 0;  // main items of the first three parts
    double summary = 0;    // the parts of the cost summary
};

double Printed(double v) { return std::stod(FormatFixed(v, 2)); }

// A project with every kind of row the reports print: each bill part a root, two
// divisions (heading rows with a quantity of 0 and the divisions' totals) and their
// items, norms with resources and fees; the building works long enough for a second
// page; equipment prices in the equipment parts; the summaries agreeing with them.
Sums Populate(TYQDataBase& db) {
    Sums sums;
    auto info = [&](const char* name, const std::string& content, const char* variable) {
        TJBXXRecord& r = *db.JBXX().Rec(db.JBXX().Add());
        r.Name.set(name);
        r.Content.set(content);
        r.Variable.set(variable);
    };
    ProjectBuilder build(db);
    struct Part {
        TFBFXDataList* table;
        const char* key;
        const char* root;
        int items;
        bool equipment;
    };
    const Part parts[] = {{&db.JZGC(), "JZGC", "建筑工程", 36, false},
                          {&db.JDGC(), "JDGC", "机电设备及安装工程", 3, true},
                          {&db.JSGC(), "JSGC", "金属结构设备及安装工程", 3, true},
                          {&db.CSXM(), "CSXM", "施工临时工程", 3, false}};
    int code = 1;
    for (const Part& p : parts) {
        build.Bill(*p.table, {.type = "1", .name = p.root});
        for (int division = 0; division < 2; ++division) {
            TFBFXRecord& head = build.Bill(*p.table, {.type = "2", .code = "5001" + std::to_string(division),
                                                      .name = std::string(p.root) + "分部" + std::to_string(division + 1),
                                                      .unit = "项"});
            head.Quantity = 0;
            double headTotal = 0;
            for (int i = 0; i < p.items; ++i) {
                const double quantity = 12.5 + i;  // never prints as x0.000
                const double rate = 37.25 + i * 1.13;
                const double equipmentRate = p.equipment ? 850000 + 1000 * i : 0;
                BillRow row{.type = i == 0 && division == 1 ? "7" : "8",
                            .code = "50010" + std::to_string(100000 + code++),
                            .name = std::string(p.key) + "清单项" + std::to_string(division) + "-" + std::to_string(i),
                            .unit = "m3",
                            .ratio = 1,
                            .quantity = quantity,
                            .rate = rate,
                            .total = quantity * rate,
                            .equipmentRate = equipmentRate,
                            .equipmentTotal = quantity * equipmentRate};
                if (i == 0)
                    row.resources = {{"R001", "人工甲", 2.5, 6.3}, {"R002", "水泥甲", 0.35, 420}};
                if (i == 0) row.feeRows = {{"其他直接费", 2.5, ""}};
                TFBFXRecord& item = build.Bill(*p.table, row);
                item.Mainflag = i == 1 && std::string(p.key) != "CSXM";
                if (item.Mainflag) sums.evaluated += Printed(item.Total);
                sums.install[p.key] += Printed(item.Total);
                sums.equipment[p.key] += Printed(item.EquipmentTotal);
                headTotal += item.Total;
                if (i == 0) {
                    TFBFXRecord& norm = build.Bill(*p.table, {.type = "10", .code = "", .name = "定额子目", .unit = "100m3",
                                                              .ratio = 1.5, .quantity = 0.125, .rate = 2980, .total = 372.5});
                    norm.DEID = 40000 + code;
                    // The norm's own resources and fees, as the norm calculation lists them.
                    TFBFXDataItem& normItem = *p.table->Items(p.table->Count() - 1);
                    TDEHLRecord& labour = *normItem.DEHL().Rec(normItem.DEHL().Add());
                    labour.Code.set("R001");
                    labour.Name.set("人工甲");
                    labour.Quantity = 2.5;
                    TDEQFRecord& fee = *normItem.DEQF().Rec(normItem.DEQF().Add());
                    fee.Name.set("其他直接费");
                    fee.Unit.set("%");
                    fee.Rate = 2.5;
                }
            }
            head.Total = headTotal;
        }
    }
    // The summary tables as the new-project templates lay them out: the total row first
    // at level 0 (the cost summary never reports its first record), the parts at level 1,
    // their details at level 2.
    auto summary = [&](TOOUnitDataList& t, const char* variable, const char* name, double total, const char* ord,
                       int32_t level = 1) {
        TOOUnitRecord& r = build.Summary(t, {.variable = variable, .name = name, .total = total, .level = level});
        r.OrdCode.set(ord);
        return total;
    };
    const double jd = sums.install["JDGC"] + sums.equipment["JDGC"];
    const double js = sums.install["JSGC"] + sums.equipment["JSGC"];
    sums.other = 120000 + 35000.5 + 250000;
    sums.summary = sums.install["JZGC"] + jd + js + sums.install["CSXM"] + sums.other;
    summary(db.GCHZ(), "YSST_GCHZ_HJ", "工程总价", sums.summary, "", 0);
    summary(db.GCHZ(), "YSST_JZBF_HJ", "建筑工程", sums.install["JZGC"], "一");
    summary(db.GCHZ(), "YSST_JDBF_HJ", "机电设备及安装工程", jd, "二");
    summary(db.GCHZ(), "YSST_JSBF_HJ", "金属结构设备及安装工程", js, "三");
    summary(db.GCHZ(), "YSST_LSBF_HJ", "施工临时工程", sums.install["CSXM"], "四");
    summary(db.GCHZ(), "YSST_QTXM_HJ", "其他项目", sums.other, "五");
    summary(db.QTXM(), "YSST_QTXM_HH", "合计", sums.other, "", 0);
    summary(db.QTXM(), "YSST_QTXM_AQSGF", "安全生产措施费", 120000, "1");
    summary(db.QTXM(), "YSST_QTXM_BXF", "工程保险费", 35000.5, "2");
    summary(db.QTXM(), "YSST_QTXM_YLJ", "预留金", 250000, "3");
    summary(db.LXXM(), "YSST_LXGZ_HJ", "零星合计行", 0, "", 0);
    summary(db.LXXM(), "YSST_LXGZ_RG", "人工", 0, "一");
    build.Summary(db.LXXM(), {.variable = "", .name = "普工甲", .total = 0, .level = 2, .price = 8.9});
    summary(db.LXXM(), "YSST_LXGZ_CL", "材料", 0, "二");
    summary(db.LXXM(), "YSST_LXGZ_JX", "机械", 0, "三");

    info("工程名称", kProject, "JBXX_GCSX_GCMC");
    info("建设单位", kOwner, "JBXX_GCSX_JSDW");
    info("投标人名称", kBidder, "JBXX_TB_TBR");
    info("法定代表人", kDeputy, "JBXX_TB_FDDBR");
    info("工程总价", FormatFixed(sums.summary, 2), "YSST_GCHZ_HJ");
    info("编制日期", kDate, "JBXX_BZRQ");

    auto resource = [](TRCJUnitDataList& t, const char* code, const char* name) {
        TRCJUnitRecord& r = *t.Rec(t.Add());
        r.Code.set(code);
        r.Name.set(name);
        r.Unit.set("t");
        r.Price = 431.5;
        r.LimitedPrice = 450;
        r.MaterialsBC = 18.5;
        r.SupplyPrice = 280;
        r.YSPrice = 290;
        r.Quantity = 12.5;
        r.SupplyCondition.set("工地仓库交货");
        SetBool(r.ResourceMark, true);
        SetBool(r.IsPSCLORSB, true);
        return &r;
    };
    resource(db.ZYCL(), "C001", "水泥乙");
    resource(db.CJHZ(), "D001", "施工用电乙")->TC.set("电");
    resource(db.CJHZ(), "C425", "水泥42.5乙");
    resource(db.JGCL(), "G001", "钢筋乙");
    resource(db.JGJX(), "J001", "缆机乙");
    for (auto* t : {&db.FDJ(), &db.SDJ(), &db.DDJ()}) {
        TFSDRecord& r = *t->Rec(t->Add());
        r.Name.set(t == &db.FDJ() ? "风价乙" : t == &db.SDJ() ? "水价乙" : "电价乙");
        r.Fomulas.set("(1+2)*3");
        r.Total = 0.55;
    }
    TSSLRecord& ssl = *db.SSL().Rec(db.SSL().Add());
    ssl.Name.set("碎石乙");
    ssl.Price = 45.5;
    TSSLGXRecord& gx = *db.SSLGX().Rec(db.SSLGX().Add());
    gx.Name.set("破碎乙");
    gx.Price = 12.5;

    TConstructRecord& machine = *db.JXTB().Rec(db.JXTB().Add());
    machine.OrdCode.set("7");
    machine.Code.set("JX1001#2");
    machine.Name.set("挖掘机乙");
    machine.Firewood = 1.25;
    machine.MachineBC = 33.5;
    machine.Total = 912.5;
    TConstructCLRecord& fuel = *db.JXTBCL().Rec(db.JXTBCL().Add());
    fuel.Code.set("CY01");
    fuel.Unit.set("kg");
    fuel.LimitedPrice = 7.25;
    TPHBRecord& mix = *db.PHB().Rec(db.PHB().Add());
    mix.OrdCode.set("9");
    mix.Code.set("P1");
    mix.ConcreteStrength.set("C20");
    mix.Admixture = 0.625;
    mix.Additive = 0.875;
    mix.ConcreteBC = 14.25;
    TPHBCLRecord& mixMaterial = *db.PHBCL().Rec(db.PHBCL().Add());
    mixMaterial.Code.set("C425");
    mixMaterial.Unit.set("t");
    mixMaterial.LimitedPrice = 300;
    mixMaterial.MaterialsBC = 131.5;
    return sums;
}

std::string NotesRtf(const QString& text) {
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    return WriteRtf(doc);
}

class NoUi : public ReportUi {
public:
    void Preview(const PreparedReport&, const std::function<bool()>&) override {}
    void Design(const DesignRequest&) override {}
    bool AskPrinter(QPrinter&) override { return true; }
};

struct Form {
    std::vector<std::string> shows;   // texts the report prints, in this order
    std::vector<std::string> absent;  // texts it must not print
};

TEST(ShippedForms, EveryTemplatePrintsItsForm) {
    TestApp();
    InstallFontSubstitutions();
    GlobalsGuard globals;
    TempDir dir;
    auto db = TYQDataBase::Create((dir / "ATemp.dat").string());
    const Sums sums = Populate(*db);
    const auto& in = sums.install;
    const auto& eq = sums.equipment;
    const std::string total = Money(sums.summary);
    const std::string partsTotal = Money(in.at("JZGC") + in.at("JDGC") + eq.at("JDGC") + in.at("JSGC") +
                                         eq.at("JSGC") + in.at("CSXM") + sums.other);
    ASSERT_EQ(total, partsTotal);
    auto bill = [&](const char* key) {
        return Form{{"合计" + Money(in.at(key))}, {"0.000"}};
    };
    auto equipmentBill = [&](const char* key) {
        // Installation and equipment prices side by side; both totals, and their sum
        // equal to the part in the cost summary.
        return Form{{"安装费", "设备费", "850000.00", Money(12.5 * 850000), "合计" + Money(in.at(key)) + Money(eq.at(key)),
                     "安装费＋设备费）：" + Money(in.at(key) + eq.at(key))},
                    {"0.000"}};
    };
    const std::map<std::string, Form> forms = {
        // The tender's folder.
        {"招标报表/表1-1 封面", {{kProject, "工程量清单", "招标人", kOwner, "单位盖章", "法定代表人或委托代理人",
                                  "签字或盖章", "编制时间", kDate}, {}}},
        {"招标报表/表2-2 填表说明", {{"填表说明", "填表须知乙"}, {}}},
        {"招标报表/表2-3 总说明", {{"总说明", "总说明乙"}, {}}},
        {"招标报表/表3-01 工程量清单汇总表", {{"工程项目名称", "一建筑工程", "五其他项目"}, {"工程总价"}}},
        {"招标报表/表3-02 建筑工程分类分项工程量清单", {{"主要技术条款编码", "JZGC清单项0-0", "12.500"}, {"0.000"}}},
        {"招标报表/表3-03 机电设备及安装工程分类分项工程量清单", {{"JDGC清单项0-0", "12.500"}, {"0.000"}}},
        {"招标报表/表3-04 金属结构设备及安装工程分类分项工程量清单", {{"JSGC清单项0-0"}, {"0.000"}}},
        {"招标报表/表3-05 措施项目清单", {{"CSXM清单项0-0"}, {"0.000"}}},
        {"招标报表/表3-06 其他项目清单", {{"安全生产措施费120000.00", "工程保险费35000.50", "合计" + Money(sums.other)}, {}}},
        {"招标报表/表3-07 零星工作项目清单", {{"人工", "普工甲", "材料", "机械"}, {"零星合计行"}}},
        {"招标报表/表3-08 招标人供应材料价格表", {{"钢筋乙", "280.00", "290.00", "工地仓库交货"}, {}}},
        {"招标报表/表3-09 招标人提供施工设施表", {{"缆机乙", "12.500"}, {}}},
        // The bid's folder.
        {"投标报表/表1-1 封面", {{kProject, "工程量清单报价表", "投标人", kBidder, "单位盖章", "法定代表人或委托代理人",
                                  kDeputy, "签字或盖章", "编制时间", kDate}, {}}},
        {"投标报表/表1-2 投标总价", {{"工程名称", kProject, "小写", total, "大写", MoneyToChineseUpper(std::stod(total)),
                                      "投标人", kBidder, "法定代表人或委托代理人", kDeputy, "编制时间", kDate}, {}}},
        {"投标报表/表3-01 工程量清单计价汇总表",
         {{"一建筑工程" + Money(in.at("JZGC")), "二机电设备及安装工程" + Money(in.at("JDGC") + eq.at("JDGC")),
           "五其他项目" + Money(sums.other), "合计" + total}, {"工程总价"}}},
        {"投标报表/表3-02 建筑工程分类分项工程量清单计价表", bill("JZGC")},
        {"投标报表/表3-03 机电设备及安装工程分类分项工程量清单计价表", equipmentBill("JDGC")},
        {"投标报表/表3-04 金属结构设备及安装工程分类分项工程量清单计价表", equipmentBill("JSGC")},
        {"投标报表/表3-05 措施项目清单计价表", bill("CSXM")},
        {"投标报表/表3-06 其他项目清单计价表", {{"预留金250000.00", "合计" + Money(sums.other)}, {}}},
        {"投标报表/表3-07 零星工作项目计价表", {{"普工甲", "8.90"}, {"零星合计行"}}},
        // Norm resources and fees under their own captions; heading rows without
        // quantity or price (the next row follows the unit); the norm number on the
        // norm rows.
        {"投标报表/表3-08 工程量清单单价组合表",
         {{"单价组合", "编码名称型号规格单位数量单价", "R001人工甲", "费用名称单位费率金额", "其他直接费%2.50",
           "2建筑工程分部1项350010100001清"}, {}}},
        {"投标报表/表3-09 电、风、水、砂石基础单价汇总表", {{"施工用电乙", "431.50", "电"}, {}}},
        {"投标报表/表3-10 混凝土（砂浆）配合比材料费表",
         {{"序号", "粉煤灰", "外加剂", "补差", "9P1C20", "0.625", "0.875", "14.25", "配合比材料价格",
           "编码名称单位限价", "C425水泥42.5乙t300.00131.50"}, {}}},
        {"投标报表/表3-11 主要材料预算价格汇总表", {{"水泥乙", "431.50", "450.00", "18.50"}, {}}},
        {"投标报表/表3-12 主要材料用量", {{"水泥乙", "12.500"}, {}}},
        {"投标报表/表3-13 施工机械台班费汇总表",
         {{"序号", "木柴", "补差", "7JX1001挖掘机乙", "1.250", "912.50", "33.50", "机械台班材料价格", "编码名称单位限价",
           "CY01kg7.25"}, {"JX1001#2"}}},
        {"投标报表/表3-14 单价计算表", {{"定额编号", "定额子目", "R001人工甲", "费用名称单位费率金额"}, {}}},
        {"投标报表/表3-15 电价计算表", {{"电价乙", "(1+2)*3", "0.55"}, {}}},
        {"投标报表/表3-16 风价计算表", {{"风价乙", "0.55"}, {}}},
        {"投标报表/表3-17 水价计算表", {{"水价乙", "0.55"}, {}}},
        {"投标报表/表3-18 砂石料单价计算表", {{"碎石乙", "45.50"}, {}}},
        {"投标报表/表3-19 砂石料工序单价列表", {{"破碎乙", "12.50"}, {}}},
        {"投标报表/表3-20 参与商务标评审的工程量清单项目表",
         {{"一建筑工程", "JZGC清单项0-1", "二机电设备及安装工程", "JDGC清单项0-1", "合计" + Money(sums.evaluated)},
          {"CSXM清单项"}}},
        {"投标报表/表3-21 参与商务标评审的主要材料和设备价格表", {{"水泥乙", "431.50"}, {}}},
        {"投标报表/表3-22 招标人供应材料价格汇总表", {{"钢筋乙", "缆机乙", "工地仓库交货"}, {}}},
        // The check report.
        {"检查报表/符合性检查报表", {{"分类分项-建筑工程", "土石方开挖工程"}, {}}},
    };

    FakeChild child;
    child.fillingNotes = "填表须知乙";
    child.tenderNotes = "总说明乙";
    child.fillingNotesRtf = NotesRtf("填表须知乙");
    child.tenderNotesRtf = NotesRtf("总说明乙");
    FakeInteraction ui;
    NoUi noUi;
    g_AppPath = std::string(TOVK_DIST_DIR) + "/";
    g_SetInfo.TenderSide = true;
    InitCheckManagers();
    struct Free {
        ~Free() { FreeCheckManagers(); }
    } freeManagers;
    g_CheckManager->AddResult("JZBF", new TCheckResult("{00000000-0000-0000-0000-000000000001}", "FBFXFBMCKZ", 3,
                                                       "500101", "土石方开挖工程", "", "", true));

    std::set<std::string> seen;
    int run = 0;
    for (const char* folder : {"招标报表", "投标报表", "检查报表"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOVK_DIST_DIR) / folder)) {
            if (entry.path().extension() != kReportTemplateExt) continue;
            const std::string name = entry.path().stem().string();
            const std::string key = std::string(folder) + "/" + name;
            SCOPED_TRACE(key);
            ASSERT_TRUE(forms.count(key)) << "no expectations for this template";
            seen.insert(key);
            const QString pdf = Q((dir / (std::to_string(++run) + ".pdf")).string());
            ReportEngine engine(noUi, PdfPrinters(pdf));
            const ServicesScope services(ProgramServices{.reportRunner = &engine});
            TPrintReport print(&child, db.get());
            bool ok = false;
            if (std::string(folder) == "招标报表")
                ok = print.RunTenderReport(name, 1, 1);
            else if (std::string(folder) == "投标报表")
                ok = print.RunBidReport(name, 1, 1);
            else {
                // The check report previews only; its template prints like the others.
                TCheckReport report;
                report.SetTemplate(entry.path().string(), db.get());
                ok = report.Print(1);
            }
            ASSERT_TRUE(ok);
            EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;

            const int pages = PdfPages(pdf);
            const QString text = PdfText(pdf);
            const std::string title = ReportTitleOf(name);
            const bool cover = title == "封面";
            EXPECT_TRUE(cover || Holds(text, Q(title))) << text.toStdString();
            for (const std::string& s : forms.at(key).shows) EXPECT_TRUE(Holds(text, Q(s))) << s << "\n" << text.toStdString();
            for (const std::string& s : forms.at(key).absent) EXPECT_FALSE(text.contains(Q(s))) << s << "\n" << text.toStdString();
            // Every page: the project in its header (the forms print it once, on their
            // only page), on the bidding side the bidder, the table number, the footer,
            // one watermark image.
            const bool isForm = cover || title == "投标总价";
            EXPECT_GE(text.count(Q(kProject)), pages);
            if (!isForm && std::string(folder) != "检查报表") {
                EXPECT_EQ(text.count(Q(name.substr(0, name.find(' ')))), pages);
                if (std::string(folder) == "投标报表") {
                    EXPECT_EQ(text.count(Q(kBidder)), pages);
                }
            }
            for (int p = 1; p <= pages; ++p)
                EXPECT_TRUE(text.contains(QString("第%1页共%2页").arg(p).arg(pages))) << p;
            const QStringList images = PdfImages(pdf);
            EXPECT_EQ(images.size(), pages);
            QSet<QString> objects;
            for (const QString& row : images) objects.insert(row.simplified().section(' ', 10, 10));
            EXPECT_EQ(objects.size(), 1);
            if (key == "投标报表/表3-02 建筑工程分类分项工程量清单计价表") {
                EXPECT_GE(pages, 2);
            }
        }
    }
    EXPECT_EQ(seen.size(), forms.size());
}

}  // namespace
