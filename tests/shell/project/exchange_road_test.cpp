// The road of a bill through both sides and the exchange library as the program loads
// it (libTOVK.so in the program folder), driven through the project document:
// the tendering side types one bill part into its grid and takes another from a
// workbook, generates the tender; the bidding side opens it, writes the tender bill
// as an exchange file, gets it back priced by another program (its prices changed,
// its keys kept) and imports it; the program's own export comes back unchanged; a
// second priced file brings new amounts for every row. Also the bidding side's
// generate names, and what a failed import tells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/grid_store.h"
#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "exchange_client/import_rules.h"
#include "shell/document/childform.h"
#include "shell/excel/import_dialog.h"
#include "shell/excel/workbook/workbook.h"
#include "shell/project/project_document.h"
#include "shell/project/project_life.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::TempDir;
namespace fs = std::filesystem;

namespace {

class RecordingHost : public IProjectHost {
public:
    void ApplyMenuState(ProjectState, MenuMode) override {}
    void ShowProjectWindow(std::unique_ptr<TfrmChild> w) override { window = std::move(w); }
    bool CloseProjectWindow() override {
        if (!document->CloseQuery()) return false;
        document->Closed();
        window.reset();
        return true;
    }
    void SetStatusFile(const std::string&) override {}

    TProjectDocument* document = nullptr;
    std::unique_ptr<TfrmChild> window;
};

// One typed bill row: 项目编码, 类别, 项目名称, 单位, 数量.
struct BillRow {
    const char* code;
    const char* type;
    const char* name;
    const char* unit;
    const char* quantity;
};

// The columns of the typed grids, by component name.
struct BillColumns {
    const char* grid;
    const char* addButton;
    const char* code;
    const char* type;
    const char* name;
    const char* unit;
    const char* quantity;
};
constexpr BillColumns kBuilding = {"DataViewJZGC",    "btnJZAdd",       "CxTLCJzgc_Code", "CxTLCJzgc_Type",
                                   "CxTLCJzgc_Name",  "CxTLCJzgc_Unit", "CxTLCJzgc_Num"};
constexpr BillColumns kMeasures = {"DataViewCSXM",   "btnFDJCSAdd",      "CxTLCCsxm_Code", "CxTLCCsxm__iType",
                                   "CxTLCCsxm_Name", "CxTLCCsxm__sUnit", "CxTLCCsxm_Num"};

const BillRow kBuildingRows[] = {{"", "1", "建筑工程", "", ""},
                                 {"5001", "2", "土方工程", "", ""},
                                 {"500101001001", "8", "土方开挖", "m3", "1200"},
                                 {"500101002001", "8", "土方回填", "m3", "800"},
                                 {"5002", "2", "混凝土工程", "", ""},
                                 {"500109001001", "8", "坝体混凝土", "m3", "350.5"}};
const BillRow kMeasureRows[] = {{"", "1", "施工临时工程", "", ""},
                                {"500601001001", "8", "施工导流", "项", "1"},
                                {"500602001001", "8", "施工交通", "项", "1"}};
// The workbook of the electromechanical part, as a cost engineer keeps it.
const char* const kWorkbookRows[][6] = {{"项目编码", "类别", "项目名称", "项目特征", "单位", "数量"},
                                        {"", "1", "机电设备及安装工程", "", "", ""},
                                        {"5002", "2", "泵站设备", "", "", ""},
                                        {"500201001001", "8", "水泵", "卧式离心泵", "台", "4"},
                                        {"500201002001", "8", "电动机", "", "台", "4"}};

// Amounts another program gives the rows of an exchange file: by element name, the
// attributes it sets. The test changes a copy of the file with them, keeping every
// key.
using Pricing = std::function<void(pugi::xml_node)>;

std::string ChangeFile(const std::string& gbk, const Pricing& price, const std::function<void(pugi::xml_node)>& more) {
    pugi::xml_document doc;
    const std::string utf8 = GbkToUtf8(gbk);
    EXPECT_TRUE(doc.load_string(utf8.c_str(), pugi::parse_default | pugi::parse_declaration));
    std::vector<pugi::xml_node> stack{doc.document_element()};
    while (!stack.empty()) {
        pugi::xml_node e = stack.back();
        stack.pop_back();
        price(e);
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) stack.push_back(c);
    }
    if (more) more(doc.document_element());
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return Utf8ToGbk(out.str());
}

void Set(pugi::xml_node e, const char* attribute, double value) {
    pugi::xml_attribute a = e.attribute(attribute);
    if (!a) a = e.append_attribute(attribute);
    a.set_value(FormatNumber(value).c_str());
}

// The amounts of one priced file, by row name: a bill item's unit price and total, a
// title's total; an other item's price and total; a summary row's total.
struct Amounts {
    std::map<std::string, double> billRate, billTotal, otherPrice, otherTotal, costTotal;
};

bool IsBillList(std::string_view name) {
    return name == "ConstructList" || name == "ElectromechanicalList" || name == "MetalList" ||
           name == "MeasureProjectList";
}
bool IsBillTitle(std::string_view name) {
    return name == "ConstrucTitle" || name == "ElectromechanicalTitle" || name == "MetalTitle" ||
           name == "MeasureProjectTitle";
}

// Prices every row of the file with amounts that grow by step from base, records
// them, and adds (when asked) one other item and one summary row the tender lacks.
std::string PriceFile(const std::string& gbk, double base, Amounts& amounts, bool addRows) {
    double next = base;
    return ChangeFile(
        gbk,
        [&](pugi::xml_node e) {
            const std::string name = e.attribute("Name").value();
            const std::string_view element = e.name();
            if (IsBillList(element)) {
                const double rate = next += 1.5;
                const double total = rate * e.attribute("Quantity").as_double();
                Set(e, "Rate", rate);
                Set(e, "Total", total);
                Set(e, "Labor", rate / 4);
                amounts.billRate[name] = rate;
                amounts.billTotal[name] = total;
            } else if (IsBillTitle(element)) {
                Set(e, "Total", next += 100);
                amounts.billTotal[name] = next;
            } else if (element == "CostItem") {
                Set(e, "Total", next += 100);
                amounts.costTotal[name] = next;
            } else if (element == "OtherProjectsItem") {
                const double price = next += 2;
                Set(e, "Price", price);
                Set(e, "Total", price * 10);
                amounts.otherPrice[name] = price;
                amounts.otherTotal[name] = price * 10;
            }
        },
        [&](pugi::xml_node root) {
            if (!addRows) return;
            pugi::xml_node other = root.child("OtherProjectTable").first_child();
            pugi::xml_node added = other.append_child("OtherProjectsItem");
            added.append_attribute("Name") = "计日工";
            added.append_attribute("Level") = "1";
            Set(added, "Price", next += 2);
            Set(added, "Total", next * 10);
            amounts.otherPrice["计日工"] = next;
            amounts.otherTotal["计日工"] = next * 10;
            pugi::xml_node cost = root.child("CostTable").first_child();
            pugi::xml_node row = cost.append_child("CostItem");
            row.append_attribute("Name") = "暂列金额";
            row.append_attribute("Level") = "1";
            Set(row, "Total", next += 100);
            amounts.costTotal["暂列金额"] = next;
        });
}

class ExchangeRoad : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        const fs::path dist(TOVK_DIST_DIR);
        for (const char* f : {"GridColumns.ini", "Config.ini", "费率设置.ini", "libTOVK.so"})
            fs::copy_file(dist / f, tmp_ / f);
        fs::copy(dist / "模板数据", tmp_ / "模板数据", fs::copy_options::recursive);
        ASSERT_TRUE(InitApplicationPaths(tmp_.path().string()));
        g_SetInfo.TenderSide = true;
        host_.document = &document_;
    }

    TfrmChild& Window() { return *document_.Window(); }
    GridStore& Store(const char* grid) { return *Window().Store(grid); }
    QPushButton& Button(const char* name) {
        auto* b = Window().findChild<QPushButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return *b;
    }
    // Sets the content of the basic-information row of that name.
    void SetBasicInformation(const char* name, const char* content) {
        GridStore& jbxx = Store("DataViewjbxx");
        const int nameColumn = jbxx.FindColumnByName("CxTLCName");
        for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r))
            if (jbxx.CellText(r, nameColumn) == name) jbxx.SetCellText(r, jbxx.FindColumnByName("CxTLCContent"), content);
    }

    // New on the tendering side with the dialog filled in and the required rows given.
    void New(const char* name) {
        QTimer::singleShot(0, [name] {
            auto* dlg = qobject_cast<TfrmPrjAttr*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->edtName->setText(QString::fromUtf8(name));
            dlg->edtUnit->setText(QStringLiteral("某水利局"));
            for (QLineEdit* e : {dlg->edtPassword, dlg->edtRePass, dlg->edtLockPass, dlg->edtRepLockPass})
                e->setText(QStringLiteral("pw1"));
            dlg->btnOk->click();
        });
        document_.New();
        ASSERT_NE(document_.Window(), nullptr);
        SetBasicInformation("建设单位", "某水利局");
    }
    // Rows typed into a bill grid: 增加, then the cells; the key cell is left alone.
    void Type(const BillColumns& c, std::span<const BillRow> rows) {
        GridStore& g = Store(c.grid);
        for (const BillRow& r : rows) {
            Button(c.addButton).click();
            TreeNode row = g.FocusedRow();
            ASSERT_NE(row, nullptr);
            g.SetCellText(row, g.FindColumnByName(c.code), r.code);
            g.SetCellText(row, g.FindColumnByName(c.type), r.type);
            g.SetCellText(row, g.FindColumnByName(c.name), r.name);
            g.SetCellText(row, g.FindColumnByName(c.unit), r.unit);
            g.SetCellText(row, g.FindColumnByName(c.quantity), r.quantity);
        }
    }
    // The electromechanical part from a workbook, through 导入EXCEL and its dialog.
    void ImportWorkbook() {
        const fs::path book = tmp_ / "机电清单.xlsx";
        {
            XlsxWriter w(book, "机电", false);
            for (uint32_t r = 0; r < std::size(kWorkbookRows); ++r)
                for (uint32_t c = 0; c < 6; ++c) ASSERT_TRUE(w.Text(r, c, kWorkbookRows[r][c]));
            ASSERT_TRUE(w.Finish());
        }
        bool confirmed = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<TImportData*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->OpenWorkbookFile(QString::fromStdString(book.string()));
            const char* columns[] = {"A", "B", "C", "D", "E", "F", "G"};
            for (int f = 0; f < 7; ++f) d->CxColumn->topLevelItem(f)->setText(1, columns[f]);
            d->chkfb->setChecked(true);
            d->chkqd->setChecked(true);
            d->btnOk->click();
            confirmed = d->result() == QDialog::Accepted;
            if (!confirmed) d->reject();
        });
        Button("btnJDImport").click();
        ASSERT_TRUE(confirmed);
    }
    static void TypePassword(const char* password) {
        QTimer::singleShot(0, [password] {
            auto* prompt = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompt->edtPsw->setText(QString::fromUtf8(password));
            prompt->accept();
        });
    }

    // The tender of the road, generated: its file.
    std::string GenerateTender(FakeInteraction& ui) {
        New("水库工程");
        Type(kBuilding, kBuildingRows);
        Type(kMeasures, kMeasureRows);
        ImportWorkbook();
        ui.AcceptProposedFile();
        document_.Generate();
        EXPECT_EQ(ui.Messages().back().text, "生成标书成功！");
        ui.Answer(MessageResult::No);
        document_.Close();
        EXPECT_EQ(document_.Window(), nullptr);
        return g_AppPath + "招标文件/[招标文件]水库工程.SL";
    }
    // The bidding side opens the tender.
    void OpenAsBidder(const std::string& tender) {
        g_SetInfo.TenderSide = false;
        TypePassword("pw1");
        ASSERT_TRUE(document_.OpenProjectFile(tender));
        ASSERT_NE(document_.Window(), nullptr);
    }
    // 导出招标清单 with the proposed name; the written file's bytes.
    std::string ExportTenderBill(FakeInteraction& ui) {
        const std::string file = g_AppPath + "水库工程.招标文件";
        std::error_code ec;
        fs::remove(file, ec);
        ui.AcceptProposedFile();
        document_.ExportExchange();
        EXPECT_EQ(ui.Messages().back().text, "导出成功！");
        return tovk::testing::ReadBytes(file);
    }
    // 导入组价文件 of the given bytes; the message shown.
    std::string ImportPriced(FakeInteraction& ui, const std::string& gbk, const char* name) {
        const std::string file = (tmp_ / name).string();
        tovk::testing::WriteBytes(file, gbk);
        ui.AnswerFile(file);
        document_.ImportExchange();
        return ui.Messages().empty() ? std::string() : ui.Messages().back().text;
    }

    tovk::testing::GlobalsGuard globals_;
    TempDir tmp_;
    RecordingHost host_;
    TProjectDocument document_{host_};
};

// Every bill row of the project, by name: the bill part's rows with their keys.
std::vector<const TFBFXRecord*> BillRows(TYQDataBase& db) {
    std::vector<const TFBFXRecord*> rows;
    for (TFBFXDataList* part : {&db.JZGC(), &db.JDGC(), &db.JSGC(), &db.CSXM()})
        for (int32_t i = 0; i < part->Count(); ++i) rows.push_back(part->Rec(i));
    return rows;
}

// The lines of an import's message that report a bill part.
std::vector<std::string> PartLines(const std::string& message) {
    std::vector<std::string> lines;
    std::istringstream in(message);
    for (std::string line; std::getline(in, line);)
        if (line.find("：匹配 ") != std::string::npos) lines.push_back(line);
    return lines;
}

// Every row of the bill, of the other items and of the cost summary carries the
// amounts of the file, but the reserve of the other items, which is the owner's (lock
// 1): it keeps its amount, and when the file brought another the message says so.
void ExpectAmounts(TYQDataBase& db, const Amounts& a, const std::string& message, bool reserveDiffers) {
    for (const TFBFXRecord* r : BillRows(db)) {
        const std::string name = r->Name.get();
        SCOPED_TRACE(name);
        ASSERT_TRUE(a.billTotal.count(name));
        EXPECT_EQ(r->Total, a.billTotal.at(name));
        if (r->Type.get() == "8") {
            EXPECT_EQ(r->Rate, a.billRate.at(name));
            EXPECT_EQ(r->Labor, a.billRate.at(name) / 4);
        }
    }
    for (int32_t i = 0; i < db.QTXM().Count(); ++i) {
        const TOOUnitRecord* r = db.QTXM().Rec(i);
        const std::string name = r->Name.get();
        SCOPED_TRACE(name);
        if (name == "预留金") {
            EXPECT_FALSE(IsRowOpenToImport(r->FlagLock, false));
            EXPECT_EQ(r->Total, 0.0);
            continue;
        }
        ASSERT_TRUE(a.otherPrice.count(name));
        EXPECT_EQ(r->Price, a.otherPrice.at(name));
        EXPECT_EQ(r->Total, a.otherTotal.at(name));
    }
    EXPECT_EQ(message.find("其他项目：1 行（预留金）在工程中已锁定，保留原金额，文件中的金额没有导入") !=
                  std::string::npos,
              reserveDiffers)
        << message;
    for (int32_t i = 0; i < db.GCHZ().Count(); ++i) {
        const TOOUnitRecord* r = db.GCHZ().Rec(i);
        SCOPED_TRACE(r->Name.get());
        ASSERT_TRUE(a.costTotal.count(r->Name.get()));
        EXPECT_EQ(r->Total, a.costTotal.at(r->Name.get()));
    }
    EXPECT_EQ(message.find("工程汇总："), std::string::npos) << message;
}

}  // namespace

TEST_F(ExchangeRoad, APricedBidComesBackWhole) {
    FakeInteraction ui;
    const std::string tender = GenerateTender(ui);
    OpenAsBidder(tender);
    TYQDataBase& db = *Window().Data();

    // Every bill row carries a key of its own, typed or taken from the workbook.
    std::set<std::string> keys;
    size_t rows = 0;
    for (TFBFXDataList* part : {&db.JZGC(), &db.JDGC(), &db.JSGC(), &db.CSXM()}) {
        std::set<std::string> partKeys;
        for (int32_t i = 0; i < part->Count(); ++i) {
            EXPECT_FALSE(part->Rec(i)->Variable.empty()) << part->Rec(i)->Name.get();
            partKeys.insert(part->Rec(i)->Variable.get());
        }
        EXPECT_EQ(partKeys.size(), static_cast<size_t>(part->Count()));
        rows += static_cast<size_t>(part->Count());
    }
    EXPECT_EQ(rows, std::size(kBuildingRows) + std::size(kMeasureRows) + std::size(kWorkbookRows) - 1);

    // Priced by another program: new prices, the same keys, one other item and one
    // summary row more.
    const std::string exported = ExportTenderBill(ui);
    Amounts first;
    std::string message = ImportPriced(ui, PriceFile(exported, 10, first, true), "一.组价文件");
    ASSERT_EQ(message.rfind("导入成功!", 0), 0u) << message;
    EXPECT_EQ(PartLines(message), (std::vector<std::string>{"建筑工程：匹配 6 行，新增 0 行",
                                                            "机电设备及安装工程：匹配 4 行，新增 0 行",
                                                            "措施项目：匹配 3 行，新增 0 行"}));
    EXPECT_EQ(BillRows(db).size(), rows);
    EXPECT_EQ(db.QTXM().Count(), 5);
    EXPECT_EQ(db.GCHZ().Count(), 7);
    ExpectAmounts(db, first, message, true);

    // The program's own export comes back unchanged: everything matches, nothing
    // changes, and the export after it is the same file byte for byte.
    const std::string own = ExportTenderBill(ui);
    message = ImportPriced(ui, own, "二.组价文件");
    EXPECT_EQ(PartLines(message), (std::vector<std::string>{"建筑工程：匹配 6 行，新增 0 行",
                                                            "机电设备及安装工程：匹配 4 行，新增 0 行",
                                                            "措施项目：匹配 3 行，新增 0 行"}));
    ExpectAmounts(db, first, message, false);
    EXPECT_TRUE(ExportTenderBill(ui) == own) << "the exchange file changed on its way through the project";

    // A second priced file with new amounts for every row: every amount is the new
    // one, the rows the first file added included.
    Amounts second;
    message = ImportPriced(ui, PriceFile(own, 5000, second, false), "三.组价文件");
    ASSERT_EQ(message.rfind("导入成功!", 0), 0u) << message;
    EXPECT_EQ(BillRows(db).size(), rows);
    EXPECT_EQ(db.QTXM().Count(), 5);
    EXPECT_EQ(db.GCHZ().Count(), 7);
    ExpectAmounts(db, second, message, true);
    EXPECT_EQ(db.QTXM().Rec(db.QTXM().Count() - 1)->FlagLock, kBidImportLock);
}

// Generate on the bidding side proposes the bid's GUID with the bidder's name, or the
// project's while no bidder is given, and a document that could not be generated
// carries that name in its label.
TEST_F(ExchangeRoad, TheBidDocumentIsNamedAfterTheBidder) {
    FakeInteraction ui;
    const std::string tender = GenerateTender(ui);
    OpenAsBidder(tender);
    struct Case {
        const char* bidder;
        const char* name;
    };
    for (const Case& c : {Case{"", "水库工程"}, Case{"某建设集团有限公司", "某建设集团有限公司"}}) {
        SCOPED_TRACE(c.name);
        SetBasicInformation("投标人名称", c.bidder);
        ui.AnswerFile("");  // the dialog is cancelled
        document_.Generate();
        ASSERT_FALSE(ui.FileDialogs().empty());
        const std::string proposed = ui.FileDialogs().back().fileName;
        Guid guid;
        ASSERT_GT(proposed.size(), 38u);
        EXPECT_TRUE(TryStringToGuid(proposed.substr(0, 38), guid)) << proposed;
        EXPECT_EQ(proposed.substr(38), std::string(c.name) + ".SL");
    }
    // A document that could not be written keeps the bidder's name in its label.
    tovk::testing::WriteBytes(tmp_ / "不是文件夹", "");
    ui.AnswerFile((tmp_ / "不是文件夹" / "标书.SL").string());
    document_.Generate();
    EXPECT_EQ(ui.Messages().back().text, "生成标书失败！");
    EXPECT_EQ(g_PrjAttri.FileLabel, "[非正式投标文件]某建设集团有限公司");
    ui.Answer(MessageResult::No);
    document_.Close();
}

// A failed import says why under "导入失败!" and writes it to Log.txt; the project is
// as it was.
TEST_F(ExchangeRoad, AFailedImportSaysWhy) {
    FakeInteraction ui;
    const std::string tender = GenerateTender(ui);
    OpenAsBidder(tender);
    const std::string file = (tmp_ / "检查配置.组价文件").string();
    const std::string before = std::to_string(Window().Data()->JZGC().Count());
    const std::string message =
        ImportPriced(ui, "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Config><Item/></Config>\r\n", "检查配置.组价文件");
    EXPECT_EQ(message.rfind("导入失败!\n\n", 0), 0u) << message;
    EXPECT_NE(message.find("不是交换文件"), std::string::npos) << message;
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_EQ(std::to_string(Window().Data()->JZGC().Count()), before);
    const std::string log = GbkToUtf8(tovk::testing::ReadBytes(g_AppPath + "Log.txt"));
    EXPECT_NE(log.find("导入失败: "), std::string::npos) << log;
    EXPECT_NE(log.find("不是交换文件"), std::string::npos) << log;
    ui.Answer(MessageResult::No);
    document_.Close();
}
