// Exporting a grid to a workbook, read back through the project's own reader.
#include <gtest/gtest.h>

#include <QApplication>

#include <map>

#include "data/base/zip_container.h"
#include "data/grid_store.h"
#include "shell/excel/excel_export.h"
#include "shell/excel/workbook/workbook.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows ReadBack(const std::filesystem::path& file) {
    std::string error;
    auto book = OpenWorkbook(file, &error);
    EXPECT_TRUE(book) << error;
    SheetData s;
    if (book) {
        EXPECT_TRUE(book->ReadSheet(0, 34, s, &error)) << error;
    }
    Rows out;
    for (uint32_t r = 0; r < s.rows; ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 0; c < s.columns; ++c) row.emplace_back(s.At(r, c));
        while (!row.empty() && row.back().empty()) row.pop_back();
        out.push_back(row);
    }
    return out;
}

void Bill(GridStore& g) {
    g.AddColumn(GridColumn{.name = "Code", .caption = "项目编码"});
    g.AddColumn(GridColumn{.name = "UID", .caption = "UID", .visible = false});
    g.AddColumn(GridColumn{.name = "Name", .caption = "项目名称"});
    g.AddColumn(GridColumn{.name = "Num", .caption = "数量"});
    g.AddColumn(GridColumn{.name = "Main", .caption = "主要清单"});
}

}  // namespace

TEST(ExcelExport, VisibleColumnsAtTheirPositionsRowsDepthFirst) {
    tovk::testing::TestApp();
    TempDir dir;
    GridStore g("DataViewJZGC");
    Bill(g);
    const TreeNode part = g.AppendRow();
    g.SetCell(part, 0, std::string("500101"));
    g.SetCell(part, 1, std::string("{uid}"));
    g.SetCell(part, 2, std::string("土方工程"));
    const TreeNode item = g.AppendRow(part);
    g.SetCell(item, 0, std::string("500101001001"));
    g.SetCell(item, 2, std::string("土方开挖\r\n说明"));
    g.SetCell(item, 3, 1234.5);
    g.SetCell(item, 4, true);
    const TreeNode next = g.AppendRow();
    g.SetCell(next, 3, int32_t{7});
    g.MoveColumn(3, 0);  // the grid's current order counts
    std::string error;
    ASSERT_TRUE(WriteGridWorkbook(g, dir / "bill.xlsx", &error)) << error;
    EXPECT_EQ(ReadBack(dir / "bill.xlsx"), (Rows{
                                               {"数量", "项目编码", "", "项目名称", "主要清单"},
                                               {"", "500101", "", "土方工程"},
                                               {"1234.5", "500101001001", "", "土方开挖\r\n说明", "True"},
                                               {"7"},
                                           }));

    GridStore empty("DataViewJZGC");
    Bill(empty);
    ASSERT_TRUE(WriteGridWorkbook(empty, dir / "empty.xlsx"));
    EXPECT_EQ(ReadBack(dir / "empty.xlsx"), (Rows{{"项目编码", "", "项目名称", "数量", "主要清单"}}));

    EXPECT_FALSE(WriteGridWorkbook(g, dir / "no" / "folder.xlsx", &error));
}

// The cells of the sheet part as written: reference -> the cell element.
std::map<std::string, std::string> SheetCells(const std::filesystem::path& file) {
    ZipReader zip(kStandardZipSignatures);
    std::map<std::string, std::string> cells;
    if (zip.Open(file) != ZipReader::OpenResult::Ok) return cells;
    std::string xml;
    for (const ZipEntry& e : zip.Entries()) {
        if (e.name == "xl/worksheets/sheet1.xml") {
            EXPECT_TRUE(zip.Read(e, xml)) << zip.Error();
        }
    }
    for (size_t at = 0; (at = xml.find("<c r=\"", at)) != std::string::npos;) {
        const size_t ref = at + 6;
        const size_t end = xml.find("</c>", at);  // the writer writes no empty cells
        if (end == std::string::npos) break;
        cells[xml.substr(ref, xml.find('"', ref) - ref)] = xml.substr(at, end - at);
        at = end;
    }
    return cells;
}

// A number typed into a value column (stored as text) is written as a number, so a
// sum in the workbook counts it; text in a value column and numbers in a text column
// stay text.
TEST(ExcelExport, TypedNumbersOfValueColumnsAreNumbers) {
    tovk::testing::TestApp();
    TempDir dir;
    GridStore g("DataViewJZGC");
    g.AddColumn(GridColumn{.name = "Code", .caption = "项目编码"});
    g.AddColumn(GridColumn{.name = "Num", .caption = "数量", .type = 2});
    g.AddColumn(GridColumn{.name = "DEID", .caption = "定额ID", .type = 1});
    const TreeNode typed = g.AppendRow();
    g.SetCellText(typed, 0, "500101001001");
    g.SetCellText(typed, 1, " 12.5 ");
    g.SetCellText(typed, 2, "7");
    const TreeNode text = g.AppendRow();
    g.SetCellText(text, 1, "约10");
    g.SetCell(text, 2, 3.0);
    ASSERT_TRUE(WriteGridWorkbook(g, dir / "typed.xlsx"));
    const auto cells = SheetCells(dir / "typed.xlsx");
    ASSERT_EQ(cells.size(), 8u);
    const struct {
        const char* ref;
        bool number;
    } cases[] = {{"A2", false}, {"B2", true}, {"C2", true}, {"B3", false}, {"C3", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        ASSERT_TRUE(cells.count(c.ref));
        EXPECT_EQ(cells.at(c.ref).find("t=\"s\"") == std::string::npos, c.number) << cells.at(c.ref);
    }
    EXPECT_NE(cells.at("B2").find("<v>12.5</v>"), std::string::npos) << cells.at("B2");
    EXPECT_EQ(ReadBack(dir / "typed.xlsx")[1], (std::vector<std::string>{"500101001001", "12.5", "7"}));
}

TEST(ExcelExport, TheNameAlwaysGetsXlsx) {
    tovk::testing::TestApp();
    FakeInteraction ui;
    TempDir dir;
    GridStore g("DataViewCSXM");
    Bill(g);
    g.SetCell(g.AppendRow(), 2, std::string("措施"));

    ui.AnswerFile((dir / "清单.xls").string());
    EXPECT_TRUE(ExportGridToExcel(g));
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(ui.FileDialogs()[0].caption, "保存Excel");
    EXPECT_TRUE(ui.FileDialogs()[0].confirmOverwrite);  // Qt's own question first
    ASSERT_TRUE(std::filesystem::exists(dir / "清单.xlsx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "清单.xls"));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "数据导出成功！");
    EXPECT_EQ(ui.Messages()[0].caption, "Excel导出");

    // The final name exists and differs from the chosen one: asked; Cancel keeps it.
    const std::string before = ReadBytes(dir / "清单.xlsx");
    g.SetCell(g.FirstRow(), 2, std::string("改了"));
    ui.Clear();
    ui.Answer(MessageResult::Cancel);
    ui.AnswerFile((dir / "清单").string());
    ExportGridToExcel(g);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "文件已存在，是否要履盖?");
    EXPECT_EQ(ReadBytes(dir / "清单.xlsx"), before);
    ui.Clear();
    ui.AnswerFile((dir / "清单").string());
    ExportGridToExcel(g);
    EXPECT_EQ(ui.Messages().back().text, "数据导出成功！");
    EXPECT_EQ(ReadBack(dir / "清单.xlsx")[1], (std::vector<std::string>{"", "", "改了"}));

    // A failed write says so.
    ui.Clear();
    std::filesystem::create_directory(dir / "目录.xlsx");  // a folder where the file should go
    ui.AnswerFile((dir / "目录.xls").string());
    ExportGridToExcel(g);
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back().text, "数据导出失败！");
}
