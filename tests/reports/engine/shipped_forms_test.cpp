// Every shipped template of both sides and the check report, printed from one
// populated project into PDF files and read back as text: the title, the page header
// (project, table number, the bidder on the bidding side) and the footer on every
// page, the 合计 rows equal to the sums of the project's item rows (heading rows left
// out) and to the parts of the cost summary, the equipment prices of the equipment
// parts, the fields of the cover forms, the captions of the second data sets, no
// quantity or price on heading rows, one watermark image on every page.
//
// The project holds the longest values its fields are filled with: a project name of
// 60 characters, a bidder of 40, 12-digit codes in every code column, amounts of 13
// characters and unit prices of 11. On the prepared pages no text is cut at its box,
// no number or code is broken over two lines, the values of the cover forms stand on
// their labels' baselines, and each 合计 row shares its page with the table's last row.
//
// The PDF text is compared as extracted, only its blanks removed.
//
// Long bills: every template laid out from a project whose bills run over many pages,
// with the quantity 9,999,999.999, 序号 "9.3000", unit prices and amounts of 13
// characters, headings of every kind and norms with their resources and fees. On the
// prepared pages no number, code or 序号 breaks over two lines and none is cut, no
// caption breaks where its template does not break it, no heading row ends a page, no
// row ends a page that its first detail row begins, and a page on which a row's
// details go on names that row ("（续）").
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
#include "data/base/ini_file.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "data/gui/rtf.h"
#include "data/routines.h"
#include "data/services.h"
#include "reports/data/other_reports.h"
#include "reports/data/report_factory.h"
#include "reports/data/report_fallback.h"
#include "reports/data/run_report.h"
#include "reports/engine/expression.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_template.h"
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

// 60 characters; the owner and the bidder 40.
const char* kProject = "某省某市某县某河流域某水库除险加固暨灌区续建配套与节水改造工程（一期）第一标段枢纽建筑物及金属结构设备安装工程施工总项目";
const char* kOwner = "某省某市水利局某河流域某水库除险加固暨灌区续建配套与节水改造工程建设管理处办公室";
const char* kBidder = "某省水电建设集团有限公司与某省水利水电第一工程局有限公司联合体（牵头人单位一方）";
const char* kDeputy = "张三丰";
const char* kDate = "2026年12月";
const char* kTerm = "GB50501-2007 第3.2节";
// The largest unit price, and the building item whose amount (x 100) is the largest.
constexpr double kTopPrice = 99999999.99;
constexpr double kTopRate = 89999999.99;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string Money(double v) { return FormatFixed(v, 2); }

// Whether the PDF text (blanks removed) holds needle, blanks left out.
bool Holds(const QString& text, const QString& needle) { return text.contains(QString(needle).remove(' ')); }

// The project's sums, computed from its rows as they print (two decimals).
struct Sums {
    std::map<std::string, double> install, equipment;  // by bill table
    double other = 0;
    double evaluated = 0, evaluatedEquipment = 0;  // main items of the first three parts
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
            TFBFXRecord& head = build.Bill(*p.table, {.type = "2", .code = "50010100000" + std::to_string(division),
                                                      .name = std::string(p.root) + "分部" + std::to_string(division + 1),
                                                      .unit = "项"});
            head.Quantity = 0;
            double headTotal = 0;
            for (int i = 0; i < p.items; ++i) {
                // The first item of each part carries the largest prices: the building
                // works' installation price, the equipment parts' equipment price.
                const bool top = division == 0 && i == 0;
                const double quantity = top && !p.equipment ? 100.25 : top ? 1 : 12.5 + i;  // never x0.000
                const double rate = top && std::string(p.key) == "JZGC" ? kTopRate : 37.25 + i * 1.13;
                const double equipmentRate = !p.equipment ? 0 : top ? kTopPrice : 850000 + 1000 * i;
                BillRow row{.type = i == 0 && division == 1 ? "7" : "8",
                            .code = "500101" + std::to_string(100000 + code++),
                            .name = std::string(p.key) + "清单项" + std::to_string(division) + "-" + std::to_string(i),
                            .unit = "m3",
                            .ratio = 1,
                            .quantity = quantity,
                            .rate = rate,
                            .total = quantity * rate,
                            .equipmentRate = equipmentRate,
                            .equipmentTotal = quantity * equipmentRate};
                if (i == 0)
                    row.resources = {{"100100100001", "人工甲", 2.5, 6.3}, {"100100100002", "水泥甲", 0.35, kTopPrice}};
                if (i == 0) row.feeRows = {{"其他直接费", 2.5, ""}};
                TFBFXRecord& item = build.Bill(*p.table, row);
                item.TechnicalTerm.set(kTerm);
                item.Mainflag = i == 1 && std::string(p.key) != "CSXM";
                if (item.Mainflag) {
                    sums.evaluated += Printed(item.Total);
                    sums.evaluatedEquipment += Printed(item.EquipmentTotal);
                }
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
                    labour.Code.set("100100100001");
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
    // A norm without a number (the norm calculation prints its number empty).
    build.Bill(db.CSXM(), {.type = "10", .name = "无编号定额", .unit = "100m3", .ratio = 1, .quantity = 0.5,
                           .rate = 120, .total = 60});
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
    build.Summary(db.LXXM(), {.variable = "", .name = "普工甲", .total = 0, .level = 2, .price = kTopPrice});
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
        r.OrdCode.set("1");
        r.Code.set(code);
        r.Name.set(name);
        r.Unit.set("t");
        r.Price = kTopPrice;
        r.LimitedPrice = 99999999.5;
        r.MaterialsBC = 18.5;
        r.SupplyPrice = 99999999.25;
        r.YSPrice = 99999999.75;
        r.Quantity = 12.5;
        r.SupplyCondition.set("工地仓库交货");
        SetBool(r.ResourceMark, true);
        SetBool(r.IsPSCLORSB, true);
        return &r;
    };
    resource(db.ZYCL(), "200100100001", "水泥乙");
    resource(db.CJHZ(), "200100100002", "施工用电乙")->TC.set("电");
    resource(db.CJHZ(), "200100100425", "水泥42.5乙");
    resource(db.JGCL(), "200100100003", "钢筋乙");
    resource(db.JGJX(), "200100100004", "缆机乙");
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
    machine.Code.set("300100100001#2");
    machine.Name.set("挖掘机乙");
    machine.Firewood = 1.25;
    machine.MachineBC = 33.5;
    machine.Total = 912.5;
    TConstructCLRecord& fuel = *db.JXTBCL().Rec(db.JXTBCL().Add());
    fuel.Code.set("300100100002");
    fuel.Unit.set("kg");
    fuel.LimitedPrice = 7.25;
    TPHBRecord& mix = *db.PHB().Rec(db.PHB().Add());
    mix.OrdCode.set("9");
    mix.Code.set("400100100001");
    mix.ConcreteStrength.set("C20");
    mix.Admixture = 0.625;
    mix.Additive = 0.875;
    mix.ConcreteBC = 14.25;
    TPHBCLRecord& mixMaterial = *db.PHBCL().Rec(db.PHBCL().Add());
    mixMaterial.Code.set("200100100425");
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

// Keeps the prepared pages of a preview and prints them, as the preview's print
// button does.
class PreviewAndPrint : public ReportUi {
public:
    void Preview(const PreparedReport& report, const std::function<bool()>& print) override {
        prepared = report;
        printed = print();
    }
    void Design(const DesignRequest&) override {}
    bool AskPrinter(QPrinter&) override { return true; }

    PreparedReport prepared;
    bool printed = false;
};

struct Form {
    std::vector<std::string> shows;   // texts the report prints, in this order
    std::vector<std::string> absent;  // texts it must not print
    std::string lastRow;              // a text of the last row, on the page of the 合计 row
};

QString JoinedText(const PreparedItem& item) {
    QString out;
    for (const TextLine& line : *item.lines) out += line.text;
    return out;
}

// Where a line of an item stands on its page: the bottom of its line box, in mm.
// Texts of one size whose line bottoms agree share their baseline.
double LineBottom(const PreparedItem& item, size_t line) {
    const auto& lines = *item.lines;
    return item.rect.top() + item.textOffset + lines[line].bottom - lines[static_cast<size_t>(item.firstLine)].top;
}

bool Ascii(QChar c) { return c.isDigit() || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-'; }

// Every text of the prepared pages: none cut at its box, no number or code broken over
// two lines.
void ExpectWhole(const PreparedReport& report) {
    for (size_t p = 0; p < report.pages.size(); ++p)
        for (const PreparedItem& item : report.pages[p].items) {
            if (!item.lines) continue;
            EXPECT_FALSE(item.clipped) << "cut on page " << p + 1 << ": " << JoinedText(item).toStdString();
            const auto& lines = *item.lines;
            for (size_t i = 0; i + 1 < lines.size(); ++i) {
                const QString& a = lines[i].text;
                const QString& b = lines[i + 1].text;
                EXPECT_FALSE(!a.isEmpty() && !b.isEmpty() && Ascii(a.back()) && Ascii(b.front()))
                    << "broken on page " << p + 1 << ": " << a.toStdString() << " | " << b.toStdString();
            }
        }
}

// The item whose whole text is text, on any page; nullptr when there is none.
const PreparedItem* FindText(const PreparedReport& report, const QString& text, size_t* page = nullptr) {
    for (size_t p = 0; p < report.pages.size(); ++p)
        for (const PreparedItem& item : report.pages[p].items)
            if (item.lines && !item.lines->empty() && JoinedText(item) == text) {
                if (page) *page = p;
                return &item;
            }
    return nullptr;
}

// A line of a cover form: the value's first line on the label's baseline, the note
// after its last line.
void ExpectFormLine(const PreparedReport& report, const std::string& label, const std::string& value,
                    const std::string& note = {}) {
    SCOPED_TRACE(label);
    const PreparedItem* l = FindText(report, Q(label));
    const PreparedItem* v = FindText(report, Q(value));
    ASSERT_TRUE(l && v);
    EXPECT_NEAR(LineBottom(*v, 0), LineBottom(*l, 0), 0.05);
    if (!note.empty()) {
        const PreparedItem* n = FindText(report, Q(note));
        ASSERT_TRUE(n);
        EXPECT_NEAR(LineBottom(*n, 0), LineBottom(*v, v->lines->size() - 1), 0.05);
    }
}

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
    ASSERT_EQ(total.size(), 13u);  // the longest amount the forms hold
    auto lastItem = [](const char* key, int items) {
        return std::string(key) + "清单项1-" + std::to_string(items - 1);
    };
    auto bill = [&](const char* key, int items) {
        return Form{{"合计" + Money(in.at(key)), kTerm}, {"0.000"}, lastItem(key, items)};
    };
    auto equipmentBill = [&](const char* key) {
        // Installation and equipment prices side by side; both totals, and their sum
        // equal to the part in the cost summary.
        return Form{{"安装费", "设备费", Money(kTopPrice), "851000.00", Money(13.5 * 851000),
                     "合计" + Money(in.at(key)) + Money(eq.at(key)), "安装费＋设备费）：" + Money(in.at(key) + eq.at(key)),
                     kTerm},
                    {"0.000"},
                    lastItem(key, 3)};
    };
    const std::string top = Money(kTopPrice);
    const std::map<std::string, Form> forms = {
        // The tender's folder.
        {"招标报表/表1-1 封面", {{kProject, "工程量清单", "招标人", kOwner, "单位盖章", "法定代表人或委托代理人",
                                  "签字或盖章", "编制时间", kDate}, {}}},
        {"招标报表/表2-2 填表说明", {{"填表说明", "填表须知乙"}, {}}},
        {"招标报表/表2-3 总说明", {{"总说明", "总说明乙"}, {}}},
        {"招标报表/表3-01 工程量清单汇总表", {{"工程项目名称", "一建筑工程", "五其他项目"}, {"工程总价"}}},
        {"招标报表/表3-02 建筑工程分类分项工程量清单", {{"主要技术条款编码", "JZGC清单项0-0", "100.250", kTerm}, {"0.000"}}},
        {"招标报表/表3-03 机电设备及安装工程分类分项工程量清单", {{"JDGC清单项0-1", "13.500", kTerm}, {"0.000"}}},
        {"招标报表/表3-04 金属结构设备及安装工程分类分项工程量清单", {{"JSGC清单项0-0", kTerm}, {"0.000"}}},
        // The measures as a list of measures: number, name, remark; no code, unit or
        // quantity, no amount on the tender's side.
        {"招标报表/表3-05 措施项目清单",
         {{"序号项目名称备注", "1施工临时工程", "2施工临时工程分部1", "3CSXM清单项0-0"}, {"500101", "m3", "12.500", "合计"}}},
        {"招标报表/表3-06 其他项目清单", {{"安全生产措施费120000.00", "工程保险费35000.50", "合计" + Money(sums.other)}, {},
                                          "预留金"}},
        {"招标报表/表3-07 零星工作项目清单", {{"人工", "普工甲", "材料", "机械"}, {"零星合计行"}}},
        {"招标报表/表3-08 招标人供应材料价格表", {{"钢筋乙", "99999999.25", "99999999.75", "工地仓库交货"}, {}}},
        {"招标报表/表3-09 招标人提供施工设施表", {{"缆机乙", "12.500"}, {}}},
        // The bid's folder.
        {"投标报表/表1-1 封面", {{kProject, "工程量清单报价表", "投标人", kBidder, "单位盖章", "法定代表人或委托代理人",
                                  kDeputy, "签字或盖章", "编制时间", kDate}, {}}},
        {"投标报表/表1-2 投标总价", {{"工程名称", kProject, "小写", total, "大写", MoneyToChineseUpper(std::stod(total)),
                                      "投标人", kBidder, "法定代表人或委托代理人", kDeputy, "编制时间", kDate}, {}}},
        {"投标报表/表3-01 工程量清单计价汇总表",
         {{"一建筑工程" + Money(in.at("JZGC")), "二机电设备及安装工程" + Money(in.at("JDGC") + eq.at("JDGC")),
           "五其他项目" + Money(sums.other), "合计" + total}, {"工程总价"}, "其他项目"}},
        {"投标报表/表3-02 建筑工程分类分项工程量清单计价表", bill("JZGC", 36)},
        {"投标报表/表3-03 机电设备及安装工程分类分项工程量清单计价表", equipmentBill("JDGC")},
        {"投标报表/表3-04 金属结构设备及安装工程分类分项工程量清单计价表", equipmentBill("JSGC")},
        // The measures form: number, name, amount; heading rows without an amount.
        {"投标报表/表3-05 措施项目清单计价表",
         {{"序号项目名称金额（元）", "1施工临时工程2施工临时工程分部1", "合计" + Money(in.at("CSXM"))},
          {"500101", "m3", "12.500"}, lastItem("CSXM", 3)}},
        {"投标报表/表3-06 其他项目清单计价表", {{"预留金250000.00", "合计" + Money(sums.other)}, {}, "预留金"}},
        // Heading rows (人工, 材料, 机械) without a price.
        {"投标报表/表3-07 零星工作项目计价表", {{"普工甲", top}, {"零星合计行", "0.00"}}},
        // Norm resources and fees under their own captions; heading rows named as the
        // grid names them, without quantity or price; the equipment price beside the
        // installation price where the item carries one.
        {"投标报表/表3-08 工程量清单单价组合表",
         {{"单价组合", "编码名称型号规格单位数量单价", "100100100001人工甲", "费用名称单位费率金额", "其他直接费%2.50",
           "1根建筑工程", "2500101000000部建筑工程分部1项3500101100001清", "JDGC清单项0-1", "851000.00", top},
          {"1建筑工程", "2500101000000部建筑工程分部1项0"}}},
        {"投标报表/表3-09 电、风、水、砂石基础单价汇总表", {{"施工用电乙", top, "电"}, {}}},
        {"投标报表/表3-10 混凝土（砂浆）配合比材料费表",
         {{"序号", "粉煤灰", "外加剂", "补差", "9400100100001C20", "0.625", "0.875", "14.25", "配合比材料价格",
           "编码名称单位限价", "200100100425水泥42.5乙t300.00131.50"}, {}}},
        {"投标报表/表3-11 主要材料预算价格汇总表", {{"水泥乙", top, "99999999.50", "18.50"}, {}}},
        {"投标报表/表3-12 主要材料用量", {{"水泥乙", "12.500"}, {}}},
        // The materials of the machine shifts by code, unit and price.
        {"投标报表/表3-13 施工机械台班费汇总表",
         {{"序号", "木柴", "补差", "7300100100001挖掘机乙", "1.250", "912.50", "33.50", "机械台班材料价格", "编码单位限价",
           "300100100002kg7.25"}, {"300100100001#2"}}},
        // A norm without a number prints none.
        {"投标报表/表3-14 单价计算表",
         {{"定额编号", "定额子目", "100100100001人工甲", "费用名称单位费率金额", "无编号定额100m3"}, {"无编号定额0"}}},
        {"投标报表/表3-15 电价计算表", {{"电价乙", "(1+2)*3", "0.55"}, {}}},
        {"投标报表/表3-16 风价计算表", {{"风价乙", "0.55"}, {}}},
        {"投标报表/表3-17 水价计算表", {{"水价乙", "0.55"}, {}}},
        {"投标报表/表3-18 砂石料单价计算表", {{"碎石乙", "45.50"}, {}}},
        {"投标报表/表3-19 砂石料工序单价列表", {{"破碎乙", "12.50"}, {}}},
        // The evaluated items numbered on under the headings of their parts; the
        // equipment prices and amounts of the equipment parts in the total.
        {"投标报表/表3-20 参与商务标评审的工程量清单项目表",
         {{"一建筑工程", "1500101100002JZGC清单项0-1", "2500101100038JZGC清单项1-1", "二机电设备及安装工程",
           "3500101100074JDGC清单项0-1", "851000.00", "三金属结构设备及安装工程",
           "6500101100083JSGC清单项1-1",
           "合计" + Money(sums.evaluated) + Money(sums.evaluatedEquipment),
           "安装费＋设备费）：" + Money(sums.evaluated + sums.evaluatedEquipment)},
          {"CSXM清单项"}, "JSGC清单项1-1"}},
        {"投标报表/表3-21 参与商务标评审的主要材料和设备价格表", {{"水泥乙", top}, {}}},
        // Materials, then machinery, numbered on through both.
        {"投标报表/表3-22 招标人供应材料价格汇总表", {{"1钢筋乙", "2缆机乙", "工地仓库交货"}, {"1缆机乙"}}},
        // The check report.
        {"检查报表/符合性检查报表", {{"分类分项-建筑工程", "土石方开挖工程"}, {}}},
    };

    FakeChild child;
    child.fillingNotes = "填表须知乙";
    child.tenderNotes = "总说明乙";
    child.fillingNotesRtf = NotesRtf("填表须知乙");
    child.tenderNotesRtf = NotesRtf("总说明乙");
    FakeInteraction ui;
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
            PreviewAndPrint preview;
            ReportEngine engine(preview, PdfPrinters(pdf));
            const ServicesScope services(ProgramServices{.reportRunner = &engine});
            TPrintReport print(&child, db.get());
            bool ok = false;
            if (std::string(folder) == "招标报表")
                ok = print.RunTenderReport(name, 0, -1);
            else if (std::string(folder) == "投标报表")
                ok = print.RunBidReport(name, 0, -1);
            else {
                TCheckReport report;
                report.SetTemplate(entry.path().string(), db.get());
                ok = report.Preview();
            }
            ASSERT_TRUE(ok);
            ASSERT_TRUE(preview.printed);
            EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
            const PreparedReport& prepared = preview.prepared;
            ExpectWhole(prepared);

            const int pages = PdfPages(pdf);
            EXPECT_EQ(pages, static_cast<int>(prepared.pages.size()));
            const QString text = PdfText(pdf);
            const std::string title = ReportTitleOf(name);
            const bool cover = title == "封面";
            EXPECT_TRUE(cover || Holds(text, Q(title))) << text.toStdString();
            const Form& form = forms.at(key);
            for (const std::string& s : form.shows) EXPECT_TRUE(Holds(text, Q(s))) << s << "\n" << text.toStdString();
            for (const std::string& s : form.absent) EXPECT_FALSE(text.contains(Q(s))) << s << "\n" << text.toStdString();
            // A 合计 row never stands alone: the table's last row shares its page.
            if (!form.lastRow.empty()) {
                size_t totalPage = 0, lastPage = 0;
                ASSERT_TRUE(FindText(prepared, "合计", &totalPage));
                ASSERT_TRUE(FindText(prepared, Q(form.lastRow), &lastPage)) << form.lastRow;
                EXPECT_EQ(totalPage, lastPage);
            }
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
            // The forms: each value on its label's line, the notes after the values.
            if (key == "招标报表/表1-1 封面") {
                ExpectFormLine(prepared, "招标人：", kOwner, "（单位盖章）");
                ExpectFormLine(prepared, "编制时间：", kDate);
            } else if (key == "投标报表/表1-1 封面") {
                ExpectFormLine(prepared, "投标人：", kBidder, "（单位盖章）");
                ExpectFormLine(prepared, "法定代表人或委托代理人：", kDeputy, "（签字或盖章）");
                ExpectFormLine(prepared, "编制时间：", kDate);
            } else if (key == "投标报表/表1-2 投标总价") {
                ExpectFormLine(prepared, "工程名称：", kProject);
                ExpectFormLine(prepared, "投标总价（小写）：", total, "元");
                ExpectFormLine(prepared, "（大写）：", MoneyToChineseUpper(std::stod(total)));
                ExpectFormLine(prepared, "投标人：", kBidder, "（单位盖章）");
                ExpectFormLine(prepared, "法定代表人或委托代理人：", kDeputy, "（签字或盖章）");
                ExpectFormLine(prepared, "编制时间：", kDate);
            }
        }
    }
    EXPECT_EQ(seen.size(), forms.size());
}

// A long bill in each part, as the bills of large works run: a root, divisions of 1 to
// 11 items (every third with a sub-division), a norm with two to five resources and a
// fee under every other item, one norm with 30 resources (longer than a page); the
// items numbered "division.3000" on, every other one evaluated (and a few more); in
// each part the quantity 9,999,999.999, in the building works the unit prices
// 9,876,543,210.12 and 9,999,999,999.99, in the equipment parts the equipment price
// 9,876,543,210.12.
void PopulateLongBill(TYQDataBase& db) {
    auto info = [&](const char* name, const char* content, const char* variable) {
        TJBXXRecord& r = *db.JBXX().Rec(db.JBXX().Add());
        r.Name.set(name);
        r.Content.set(content);
        r.Variable.set(variable);
    };
    info("工程名称", kProject, "JBXX_GCSX_GCMC");
    info("投标人名称", kBidder, "JBXX_TB_TBR");
    ProjectBuilder build(db);
    struct Part {
        TFBFXDataList* table;
        const char* key;
        const char* root;
        int divisions;
        size_t start;         // where the division sizes begin
        bool equipment;
        bool evaluated;       // every other item evaluated, and all items before evaluatedFirst
        int evaluatedFirst;
    };
    // The sizes and the evaluated items are chosen so that heading rows come to page
    // ends in every bill form.
    const Part parts[] = {{&db.JZGC(), "JZGC", "建筑工程", 40, 0, false, true, 10},
                          {&db.JDGC(), "JDGC", "机电设备及安装工程", 16, 0, true, true, 4},
                          {&db.JSGC(), "JSGC", "金属结构设备及安装工程", 16, 0, true, true, 0},
                          {&db.CSXM(), "CSXM", "施工临时工程", 20, 2, false, false, 0}};
    const int sizes[] = {1, 4, 2, 7, 3, 5, 9, 6, 11, 8};
    int code = 1;
    int deid = 1;
    for (const Part& p : parts) {
        build.Bill(*p.table, {.type = "1", .name = p.root}).OrdCode.set("一");
        int item = 0;  // in the part
        for (int d = 0; d < p.divisions; ++d) {
            const std::string division = std::to_string(d + 1);
            TFBFXRecord& head = build.Bill(*p.table, {.type = "2", .code = "5001010000" + std::to_string(10 + d),
                                                      .name = std::string(p.key) + "分部" + division});
            head.OrdCode.set(division);
            if (d % 3 == 2)
                build.Bill(*p.table, {.type = "3", .name = std::string(p.key) + "子分部" + division})
                    .OrdCode.set(division + ".1");
            const int items = sizes[(d + p.start) % std::size(sizes)];
            for (int i = 0; i < items; ++i, ++item) {
                BillRow row{.type = i == 0 && d == 3 ? "7" : "8",
                            .code = "500101" + std::to_string(100000 + code++),
                            .name = std::string(p.key) + "清单项" + division + "-" + std::to_string(i),
                            .unit = "m3",
                            .ratio = 1,
                            .quantity = 12.5 + i,
                            .rate = 37.25 + i};
                if (item == 0) {
                    row.quantity = 9999999.999;
                    row.rate = 1.25;
                } else if (item == 1 && !p.equipment) {
                    row.quantity = 1;
                    row.rate = 9876543210.12;
                } else if (item == 2 && !p.equipment) {
                    row.quantity = 1;
                    row.rate = 9999999999.99;
                }
                row.total = row.quantity * row.rate;
                if (p.equipment) {
                    row.equipmentRate = item == 0 ? 1.25 : item == 1 ? 9876543210.12 : 850000 + 1000 * i;
                    row.equipmentTotal = row.quantity * row.equipmentRate;
                }
                TFBFXRecord& r = build.Bill(*p.table, row);
                r.OrdCode.set(division + "." + std::to_string(3000 + i));
                r.Mainflag = p.evaluated && (i % 2 == 0 || item < p.evaluatedFirst);
                if (i % 2 != 0) continue;
                BillRow norm{.type = "10", .code = "", .name = "定额" + std::to_string(deid), .unit = "100m3",
                             .ratio = 1, .quantity = item == 0 ? 9999999.999 : 0.125, .rate = 2980, .total = 372.5};
                const int resources = item == 4 && std::string(p.key) == "JZGC" ? 30 : 2 + i % 4;
                for (int k = 0; k < resources; ++k)
                    norm.resources.push_back({"1001001" + std::to_string(10000 + k), "人材机" + std::to_string(k), 2.5, 6.3});
                norm.feeRows = {{"其他直接费", 2.5, ""}};
                build.Bill(*p.table, norm).DEID = deid++;
            }
        }
    }
}

// Whether a row of a report's data heads the rows after it.
bool Heading(const MemDataSet& ds, int32_t row) {
    auto text = [&](const char* field) {
        const int32_t f = ds.FieldIndex(field);
        return f < 0 || ds.IsNull(row, f) ? std::string() : ds.AsText(row, f);
    };
    // The kinds 根 and 部, or 1 to 6 where the kinds print as numbers.
    const std::string kind = text("类别");
    if (kind == "根" || kind == "部" || (kind.size() == 1 && kind[0] >= '1' && kind[0] <= '6')) return true;
    // The parts over the evaluated items.
    if (ds.FieldIndex("主要清单") >= 0 && text("UID").empty() && !text("名称").empty()) return true;
    // 人工, 材料 and 机械 of the sporadic work.
    const std::string variable = text("引用号");
    return variable == "YSST_LXGZ_RG" || variable == "YSST_LXGZ_CL" || variable == "YSST_LXGZ_JX";
}

// What the page breaks of one report showed, for the checks that the project reaches
// every kind of break.
struct Breaks {
    int headingFirst = 0;   // pages whose first row is a heading
    int detailsFirst = 0;   // pages whose first row has details (a norm)
    int continued = 0;      // pages on which a row's details go on
};

// Every page break of a laid-out report: no caption, heading row or row with details
// ends a page before what it heads; a page that goes on with a row's details names that
// row. Captions break only where their templates break them.
Breaks ExpectBreaks(const PreparedReport& report, const ReportTemplate& tpl, const TReportBase& data) {
    Breaks seen;
    using Kind = ReportBand::Kind;
    auto kindOf = [&](const PreparedItem& item) { return tpl.bands[static_cast<size_t>(item.band)].kind; };
    auto setOf = [&](const PreparedItem& item) {
        return data.FindDataSet(tpl.bands[static_cast<size_t>(item.band)].dataset.toStdString());
    };
    auto rowText = [&](const PreparedItem& item, const char* field) {
        const MemDataSet* ds = setOf(item);
        const int32_t f = ds ? ds->FieldIndex(field) : -1;
        return f < 0 ? std::string() : ds->AsText(item.row, f);
    };
    auto hasDetails = [&](const PreparedItem& item) {
        const QString& name = tpl.bands[static_cast<size_t>(item.band)].name;
        const std::string id = rowText(item, "ID");
        for (const ReportBand& b : tpl.bands) {
            if (b.kind != Kind::Detail || b.master.compare(name, Qt::CaseInsensitive) != 0) continue;
            const MemDataSet* ds = data.FindDataSet(b.dataset.toStdString());
            const int32_t pid = ds ? ds->FieldIndex("PID") : -1;
            for (int32_t r = 0; pid >= 0 && !id.empty() && r < ds->RecordCount(); ++r)
                if (ds->AsText(r, pid) == id) return true;
        }
        return false;
    };
    // Items stand on their pages in print order.
    const PreparedItem* master = nullptr;  // the last master row printed so far
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        const PreparedItem* before = master;  // the master row before this page
        const PreparedItem* first = nullptr;  // the first row of the page
        const PreparedItem* last = nullptr;   // its last row, caption or total
        QString texts;
        for (const PreparedItem& item : page.items) {
            if (item.band < 0) continue;
            const Kind kind = kindOf(item);
            if (item.lines && (kind == Kind::ColumnHeader || kind == Kind::DetailHeader)) {
                const qsizetype written = item.text ? item.text->text().count(QChar::LineSeparator) + 1 : 1;
                EXPECT_EQ(static_cast<qsizetype>(item.lines->size()), written)
                    << "caption broken on page " << p + 1 << ": " << JoinedText(item).toStdString();
            }
            if (item.lines) texts += JoinedText(item) + '\n';
            const bool row = kind == Kind::Master || kind == Kind::Detail;
            if (row && !first) first = &item;
            if (row || kind == Kind::DetailHeader || kind == Kind::GroupFooter) last = &item;
            if (kind == Kind::Master) master = &item;
        }
        if (first && p > 0) {
            if (kindOf(*first) == Kind::Master && Heading(*setOf(*first), first->row)) ++seen.headingFirst;
            if (kindOf(*first) == Kind::Master && hasDetails(*first)) ++seen.detailsFirst;
            if (kindOf(*first) == Kind::Detail && before) {
                ++seen.continued;
                const std::string name = rowText(*before, "名称");
                EXPECT_TRUE(texts.contains("（续）") && texts.contains(Q(name)))
                    << "page " << p + 1 << " goes on with the details of " << name << " without naming them";
            }
        }
        if (!last || p + 1 == report.pages.size()) continue;
        SCOPED_TRACE("page " + std::to_string(p + 1) + ", last row: " + (last->lines ? JoinedText(*last).toStdString() : ""));
        EXPECT_NE(kindOf(*last), Kind::DetailHeader) << "a caption ends the page";
        if (kindOf(*last) != Kind::Master) continue;
        EXPECT_FALSE(Heading(*setOf(*last), last->row)) << "a heading ends the page";
        EXPECT_FALSE(hasDetails(*last)) << "a row ends the page without its details";
    }
    return seen;
}

TEST(ShippedForms, LongBillsBreakWhereTheyMay) {
    TestApp();
    InstallFontSubstitutions();
    GlobalsGuard globals;
    TempDir dir;
    auto db = TYQDataBase::Create((dir / "ATemp.dat").string());
    PopulateLongBill(*db);
    g_AppPath = std::string(TOVK_DIST_DIR) + "/";
    InitCheckManagers();
    struct Free {
        ~Free() { FreeCheckManagers(); }
    } freeManagers;

    std::map<std::string, Breaks> seen;
    for (const char* folder : {"招标报表", "投标报表", "检查报表"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOVK_DIST_DIR) / folder)) {
            if (entry.path().extension() != kReportTemplateExt) continue;
            const std::string key = std::string(folder) + "/" + entry.path().stem().string();
            SCOPED_TRACE(key);
            std::unique_ptr<TReportBase> report;
            if (std::string(folder) == "检查报表") {
                report = std::make_unique<TCheckReport>();
            } else {
                const std::string token =
                    IniFile(std::filesystem::path(entry.path()).replace_extension(".rrx")).ReadString("DataSet", "Token", "");
                report = g_ReportFactory.CreateReport(token);
            }
            report->SetTemplate(entry.path().string(), db.get());
            report->SetVariables();
            report->FillData();
            const ReportTemplate tpl = ReportTemplate::Load(Q(entry.path().string()));
            const PreparedReport prepared = LayoutReport(tpl, *report);
            ExpectWhole(prepared);
            seen[key] = ExpectBreaks(prepared, tpl, *report);
        }
    }
    // The project reaches every kind of break: a heading row at the top of a page in
    // every bill, a norm there in the norm calculation (in the composition a norm goes
    // with its bill item), and a norm's details going on over a page in both.
    for (const char* key : {"招标报表/表3-02 建筑工程分类分项工程量清单", "招标报表/表3-03 机电设备及安装工程分类分项工程量清单",
                            "招标报表/表3-04 金属结构设备及安装工程分类分项工程量清单", "招标报表/表3-05 措施项目清单",
                            "投标报表/表3-02 建筑工程分类分项工程量清单计价表",
                            "投标报表/表3-03 机电设备及安装工程分类分项工程量清单计价表",
                            "投标报表/表3-04 金属结构设备及安装工程分类分项工程量清单计价表",
                            "投标报表/表3-05 措施项目清单计价表", "投标报表/表3-08 工程量清单单价组合表",
                            "投标报表/表3-20 参与商务标评审的工程量清单项目表"})
        EXPECT_GT(seen[key].headingFirst, 0) << key;
    EXPECT_GT(seen["投标报表/表3-14 单价计算表"].detailsFirst, 0);
    for (const char* key : {"投标报表/表3-08 工程量清单单价组合表", "投标报表/表3-14 单价计算表"})
        EXPECT_GT(seen[key].continued, 0) << key;
}

}  // namespace
