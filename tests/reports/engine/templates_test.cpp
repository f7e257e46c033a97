// The shipped report templates, as the build staged them: each parses and agrees with
// its companion, the title tables and the data of its report class; each whose token
// the factory knows prints a populated project with its title, a value of the project,
// the page count and the watermark.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <filesystem>
#include <map>
#include <set>
#include <typeinfo>

#include "data/base/ini_file.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "data/gui/rtf.h"
#include "data/routines.h"
#include "reports/data/report_classes.h"
#include "reports/data/report_factory.h"
#include "reports/data/report_fallback.h"
#include "reports/data/run_report.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_template.h"
#include "tests/reports/engine/pdf_support.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

struct Shipped {
    std::string folder;  // "招标报表", ...
    std::string name;    // without extension
    std::string token;   // of the companion; empty without one
    bool companion = false;
};

std::vector<Shipped> ShippedTemplates() {
    std::vector<Shipped> out;
    for (const char* folder : {"招标报表", "投标报表", "检查报表"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOVK_DIST_DIR) / folder)) {
            if (entry.path().extension() != ".xrp") continue;
            Shipped s{folder, entry.path().stem().string(), {}, false};
            const auto companion = std::filesystem::path(entry.path()).replace_extension(".rrx");
            s.companion = std::filesystem::exists(companion);
            s.token = IniFile(companion).ReadString("DataSet", "Token", "");
            out.push_back(s);
        }
    }
    std::sort(out.begin(), out.end(), [](const Shipped& a, const Shipped& b) {
        return std::tie(a.folder, a.name) < std::tie(b.folder, b.name);
    });
    return out;
}

std::string PathOf(const Shipped& s) {
    return (std::filesystem::path(TOVK_DIST_DIR) / s.folder / (s.name + ".xrp")).string();
}

class ShippedReports : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        InstallFontSubstitutions();
    }
};

TEST_F(ShippedReports, LintAgainstTablesAndData) {
    const std::vector<Shipped> all = ShippedTemplates();
    std::map<std::string, int> perFolder;
    for (const Shipped& s : all) ++perFolder[s.folder];
    EXPECT_EQ(perFolder["招标报表"], 12);
    EXPECT_EQ(perFolder["投标报表"], 24);
    EXPECT_EQ(perFolder["检查报表"], 1);

    TempDir dir;
    auto empty = TYQDataBase::Create((dir / "ATemp.dat").string());
    for (const Shipped& s : all) {
        SCOPED_TRACE(s.folder + "/" + s.name);
        ReportTemplate tpl;
        ASSERT_NO_THROW(tpl = ReportTemplate::Load(QString::fromStdString(PathOf(s))));
        const std::string title = ReportTitleOf(s.name);
        ASSERT_NE(tpl.FindObject("Picture1"), nullptr);
        ASSERT_NE(tpl.FindObject("Title"), nullptr);
        EXPECT_EQ(tpl.FindObject("Title")->source, title);

        if (s.folder == "检查报表") {
            EXPECT_EQ(s.name, "符合性检查报表");
            EXPECT_FALSE(s.companion);
            continue;
        }
        ASSERT_TRUE(s.companion);
        ASSERT_FALSE(s.token.empty());
        // "表" + number + blank + title; the two notes templates are named exactly.
        EXPECT_TRUE(s.name.starts_with("表") && s.name.find(' ') != std::string::npos);
        const bool notes = s.token == "JBXXEX";
        EXPECT_EQ(notes, s.folder == "招标报表" && (s.name == "表2-2 填表说明" || s.name == "表2-3 总说明"));
        if (notes) {
            ASSERT_NE(tpl.FindObject("Rich1"), nullptr);
            EXPECT_EQ(tpl.FindObject("Rich1")->kind, ReportObject::Kind::Rich);
        }

        // The title table of the folder has this title, for a class of the same kind.
        const auto& table = s.folder == "招标报表" ? TenderReportFallbacks() : BidReportFallbacks();
        const TReportFallback* row = nullptr;
        for (const auto& r : table)
            if (r.title == title) row = &r;
        if (g_ReportFactory.IndexOf(s.token) < 0) continue;  // a class not built yet
        ASSERT_NE(row, nullptr) << "title not in the table";
        EXPECT_EQ(row->notes, notes);
        std::unique_ptr<TReportBase> byToken = g_ReportFactory.CreateReport(s.token);
        std::unique_ptr<TReportBase> byTitle = row->create();
        EXPECT_EQ(typeid(*byToken).name(), typeid(*byTitle).name());

        // Every data set and field the template names exists after FillData.
        byToken->SetTemplate(PathOf(s), empty.get());
        byToken->FillData();
        for (const auto& [set, field] : tpl.Fields()) {
            const MemDataSet* ds = byToken->FindDataSet(set);
            ASSERT_NE(ds, nullptr) << set;
            EXPECT_GE(ds->FieldIndex(field), 0) << set << "." << field;
        }
    }
}

// A project with a row in every table the registered reports read.
void Populate(TYQDataBase& db) {
    auto info = [&](const char* name, const char* content, const char* variable) {
        TJBXXRecord& r = *db.JBXX().Rec(db.JBXX().Add());
        r.Name.set(name);
        r.Content.set(content);
        r.Variable.set(variable);
    };
    info("工程名称", "某水库工程", "YSST_GCMC");
    info("投标总价", "1050", "YSST_GCHZ_HJ");
    auto summary = [](TOOUnitDataList& t, const char* name, double total) {
        TOOUnitRecord& r = *t.Rec(t.Add());
        r.Name.set(name);
        r.Total = total;
        r.Price = 5;
    };
    summary(db.GCHZ(), "合计", 1050);
    summary(db.GCHZ(), "建筑工程汇总", 1050);
    summary(db.QTXM(), "暂列金额", 20);
    summary(db.LXXM(), "人工", 0);
    summary(db.LXXM(), "普工甲", 0);
    auto resource = [](TRCJUnitDataList& t, const char* name) {
        TRCJUnitRecord& r = *t.Rec(t.Add());
        r.Name.set(name);
        r.Price = 300;
        r.SupplyPrice = 280;
        r.YSPrice = 290;
        r.Quantity = 12;
        SetBool(r.ResourceMark, true);
        SetBool(r.IsPSCLORSB, true);
    };
    resource(db.ZYCL(), "水泥甲");
    resource(db.CJHZ(), "施工用电");
    resource(db.JGCL(), "钢筋甲");
    resource(db.JGJX(), "缆机甲");
    for (auto* t : {&db.FDJ(), &db.SDJ(), &db.DDJ()}) {
        TFSDRecord& r = *t->Rec(t->Add());
        r.Name.set(t == &db.FDJ() ? "风价甲" : t == &db.SDJ() ? "水价甲" : "电价甲");
        r.Total = 0.5;
    }
    TSSLRecord& ssl = *db.SSL().Rec(db.SSL().Add());
    ssl.Name.set("碎石甲");
    TSSLGXRecord& gx = *db.SSLGX().Rec(db.SSLGX().Add());
    gx.Name.set("破碎甲");

    auto bill = [](TFBFXDataList& t, const char* type, const char* name, double total, double equipment) {
        TFBFXRecord& r = *t.Rec(t.Add());
        r.Type.set(type);
        r.Name.set(name);
        r.Code.set("500101001001");
        r.Unit.set("m3");
        r.Quantity = 10;
        r.Rate = 12.5;
        r.Total = total;
        r.EquipmentTotal = equipment;
        r.Ratio = 1;
        return &r;
    };
    // A main bill item, so that the evaluation list shows it.
    bill(db.JZGC(), "8", "土方开挖甲", 500, 200)->Mainflag = 1;
    TFBFXRecord* norm = bill(db.JZGC(), "10", "开挖定额甲", 300, 0);
    norm->DEID = 1234;
    norm->Ratio = 1.5;
    TFBFXDataItem& normItem = *db.JZGC().Items(1);
    TDEHLRecord& labour = *normItem.DEHL().Rec(normItem.DEHL().Add());
    labour.Name.set("人工甲");
    labour.Quantity = 2;
    TDEQFRecord& fee = *normItem.DEQF().Rec(normItem.DEQF().Add());
    fee.Name.set("其他直接费甲");
    fee.Rate = 2.5;
    bill(db.JDGC(), "8", "水轮机甲", 100, 0);
    bill(db.JSGC(), "8", "闸门甲", 100, 0);
    bill(db.CSXM(), "8", "施工导流甲", 100, 0);

    TConstructRecord& machine = *db.JXTB().Rec(db.JXTB().Add());
    machine.Code.set("JX1001#2");
    machine.Name.set("挖掘机甲");
    TConstructCLRecord& fuel = *db.JXTBCL().Rec(db.JXTBCL().Add());
    fuel.Code.set("柴油");
    TRCJUnitRecord& cement = *db.CJHZ().Rec(db.CJHZ().Add());
    cement.Code.set("C425");
    cement.Name.set("水泥42.5甲");
    TPHBRecord& mix = *db.PHB().Rec(db.PHB().Add());
    mix.Code.set("P1");
    mix.ConcreteStrength.set("C20");
    TPHBCLRecord& mixMaterial = *db.PHBCL().Rec(db.PHBCL().Add());
    mixMaterial.Code.set("C425");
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

TEST_F(ShippedReports, RegisteredTemplatesPrint) {
    // A value of the populated project that each report shows, by title.
    const std::map<std::string, std::string> known = {
        {"封面", "某水库工程"},
        {"填表说明", "填表须知甲"},
        {"总说明", "总说明甲"},
        {"投标总价", MoneyToChineseUpper(1050)},
        {"工程量清单汇总表", "建筑工程汇总"},
        {"工程量清单计价汇总表", "建筑工程汇总"},
        {"其他项目清单", "暂列金额"},
        {"其他项目清单计价表", "暂列金额"},
        {"零星工作项目清单", "普工甲"},
        {"零星工作项目计价表", "普工甲"},
        {"招标人供应材料价格表", "钢筋甲"},
        {"招标人提供施工设施表", "缆机甲"},
        {"电、风、水、砂石基础单价汇总表", "施工用电"},
        {"主要材料预算价格汇总表", "水泥甲"},
        {"主要材料用量", "水泥甲"},
        {"参与商务标评审的主要材料和设备价格表", "水泥甲"},
        {"招标人供应材料价格汇总表", "缆机甲"},
        {"电价计算表", "电价甲"},
        {"风价计算表", "风价甲"},
        {"水价计算表", "水价甲"},
        {"砂石料单价计算表", "碎石甲"},
        {"砂石料工序单价列表", "破碎甲"},
        {"建筑工程分类分项工程量清单", "土方开挖甲"},
        {"建筑工程分类分项工程量清单计价表", "土方开挖甲"},
        {"机电设备及安装工程分类分项工程量清单", "水轮机甲"},
        {"机电设备及安装工程分类分项工程量清单计价表", "水轮机甲"},
        {"金属结构设备及安装工程分类分项工程量清单", "闸门甲"},
        {"金属结构设备及安装工程分类分项工程量清单计价表", "闸门甲"},
        {"措施项目清单", "施工导流甲"},
        {"措施项目清单计价表", "施工导流甲"},
        {"工程量清单单价组合表", "(1234)*1.5"},
        {"单价计算表", "开挖定额甲"},
        {"参与商务标评审的工程量清单项目表", "土方开挖甲"},
        {"混凝土（砂浆）配合比材料费表", "水泥42.5甲"},
        {"施工机械台班费汇总表", "JX1001"},
    };
    // Texts a report must not show: the part of a machine code after its "#".
    const std::map<std::string, std::string> absent = {{"施工机械台班费汇总表", "JX1001#2"}};
    TempDir dir;
    auto db = TYQDataBase::Create((dir / "ATemp.dat").string());
    Populate(*db);
    FakeChild child;
    child.fillingNotes = "填表须知甲";
    child.tenderNotes = "总说明甲";
    child.fillingNotesRtf = NotesRtf("填表须知甲");
    child.tenderNotesRtf = NotesRtf("总说明甲");
    FakeInteraction ui;
    NoUi noUi;
    const std::string savedAppPath = g_AppPath;
    g_AppPath = std::string(TOVK_DIST_DIR) + "/";
    int printed = 0;
    for (const Shipped& s : ShippedTemplates()) {
        if (s.token.empty() || g_ReportFactory.IndexOf(s.token) < 0) continue;
        SCOPED_TRACE(s.folder + "/" + s.name);
        const std::string title = ReportTitleOf(s.name);
        const QString pdf = QString::fromStdString((dir / (std::to_string(printed) + ".pdf")).string());
        ReportEngine engine(noUi, PdfPrinters(pdf));
        IReportRunner* before = SetReportRunner(&engine);
        TPrintReport print(&child, db.get());
        const bool ok = s.folder == "招标报表" ? print.RunTenderReport(s.name, 1, 1) : print.RunBidReport(s.name, 1, 1);
        SetReportRunner(before);
        ASSERT_TRUE(ok);
        ++printed;
        const int pages = PdfPages(pdf);
        const QString text = PdfText(pdf);
        // The PDF text is read in compatibility form: "（" reads "(".
        EXPECT_TRUE(text.contains(QString::fromStdString(title).normalized(QString::NormalizationForm_KC).remove(' ')))
            << text.toStdString();
        ASSERT_TRUE(known.count(title)) << title;
        EXPECT_TRUE(text.contains(QString::fromStdString(known.at(title)))) << text.toStdString();
        if (absent.count(title)) {
            EXPECT_FALSE(text.contains(QString::fromStdString(absent.at(title))));
        }
        EXPECT_TRUE(text.contains(QString("第1页共%1页").arg(pages)));
        const QStringList images = PdfImages(pdf);
        EXPECT_EQ(images.size(), pages);
        QSet<QString> objects;
        for (const QString& row : images) objects.insert(row.simplified().section(' ', 10, 10));
        EXPECT_EQ(objects.size(), 1);
    }
    g_AppPath = savedAppPath;
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(printed, 36);  // every template with a companion
}

}  // namespace
