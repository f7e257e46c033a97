// Exporting a grid to a workbook, read back through the project's own reader.
#include <gtest/gtest.h>

#include <QApplication>

#include <map>

#include "data/base/zip_reader.h"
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

// The visible columns side by side in the grid's order (a hidden column leaves no
// empty column), the rows depth-first.
TEST(ExcelExport, VisibleColumnsSideBySideRowsDepthFirst) {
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
                                               {"数量", "项目编码", "项目名称", "主要清单"},
                                               {"", "500101", "土方工程"},
                                               {"1234.5", "500101001001", "土方开挖\r\n说明", "True"},
                                               {"7"},
                                           }));

    GridStore empty("DataViewJZGC");
    Bill(empty);
    ASSERT_TRUE(WriteGridWorkbook(empty, dir / "empty.xlsx"));
    EXPECT_EQ(ReadBack(dir / "empty.xlsx"), (Rows{{"项目编码", "项目名称", "数量", "主要清单"}}));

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
// sum in the workbook counts it, but only when the workbook shows it as the grid
// does: "08" and "001" under a layout that types 类别 and 序号 as values stay texts.
// Text in a value column and numbers in a text column stay text; a stored byte that
// is no character is written as the grid shows it.
TEST(ExcelExport, CellsAsTheGridShowsThem) {
    tovk::testing::TestApp();
    TempDir dir;
    GridStore g("DataViewJZGC");
    g.AddColumn(GridColumn{.name = "Code", .caption = "项目编码"});
    g.AddColumn(GridColumn{.name = "Num", .caption = "数量", .type = 2});
    g.AddColumn(GridColumn{.name = "Xh", .caption = "序号", .type = 1});
    const struct {
        const char* ref;
        int column;
        std::string text;
        bool number;
        const char* shown;
    } cases[] = {
        {"A2", 0, "500101001001", false, "500101001001"},
        {"B2", 1, " 12.5 ", true, "12.5"},
        {"C2", 2, "7", true, "7"},
        {"B3", 1, "约10", false, "约10"},
        {"C3", 2, "001", false, "001"},
        {"B4", 1, "1.10", false, "1.10"},
        {"C4", 2, "08", false, "08"},
        {"B5", 1, "1e3", false, "1e3"},
        {"A5", 0, "坝\xED\xB2\x80", false, "坝\xEF\xBF\xBD"},
    };
    for (int r = 0; r < 4; ++r) g.AppendRow();
    for (const auto& c : cases) {
        TreeNode row = g.FirstRow();
        for (int k = '2'; k < c.ref[1]; ++k) row = g.NextRow(row);
        g.SetCellText(row, c.column, c.text);
    }
    g.SetCell(g.NextRow(g.FirstRow()), 0, 3.0);  // a number in a text column
    ASSERT_TRUE(WriteGridWorkbook(g, dir / "typed.xlsx"));
    const auto cells = SheetCells(dir / "typed.xlsx");
    const Rows rows = ReadBack(dir / "typed.xlsx");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        ASSERT_TRUE(cells.count(c.ref));
        EXPECT_EQ(cells.at(c.ref).find("t=\"s\"") == std::string::npos, c.number) << cells.at(c.ref);
        const size_t r = static_cast<size_t>(c.ref[1] - '1');
        ASSERT_LT(static_cast<size_t>(c.column), rows[r].size());
        EXPECT_EQ(rows[r][static_cast<size_t>(c.column)], c.shown);
    }
    EXPECT_NE(cells.at("B2").find("<v>12.5</v>"), std::string::npos) << cells.at("B2");
    EXPECT_EQ(cells.at("A3").find("t=\"s\""), std::string::npos) << cells.at("A3");
}

TEST(ExcelExport, TheNameAlwaysGetsXlsx) {
    tovk::testing::TestApp();
    FakeInteraction ui;
    TempDir dir;
    GridStore g("DataViewCSXM");
    Bill(g);
    g.SetCell(g.AppendRow(), 2, std::string("措施"));

    // The dialog offers what is written; a name typed with ".xls" is written as .xlsx,
    // and the message names that file.
    ui.AnswerFile((dir / "清单.xls").string());
    EXPECT_TRUE(ExportGridToExcel(g));
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    const FileDialogRequest& dialog = ui.FileDialogs()[0];
    EXPECT_EQ(dialog.caption, "保存Excel");
    ASSERT_EQ(dialog.types.size(), 1u);
    EXPECT_EQ(dialog.types[0].label, "Excel(*.xlsx)");
    EXPECT_EQ(dialog.defaultExtension, "xlsx");
    EXPECT_TRUE(dialog.confirmOverwrite);  // Qt's own question first
    ASSERT_TRUE(std::filesystem::exists(dir / "清单.xlsx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "清单.xls"));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "数据导出成功！\n" + (dir / "清单.xlsx").string());
    EXPECT_EQ(ui.Messages()[0].caption, "Excel导出");

    // The final name exists and differs from the chosen one: asked; Cancel keeps it.
    const std::string before = ReadBytes(dir / "清单.xlsx");
    g.SetCell(g.FirstRow(), 2, std::string("改了"));
    ui.Clear();
    ui.Answer(MessageResult::Cancel);
    ui.AnswerFile((dir / "清单.xls").string());
    ExportGridToExcel(g);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "文件已存在，是否要履盖?");
    EXPECT_EQ(ReadBytes(dir / "清单.xlsx"), before);
    // A name without an ending gets ".xlsx" from the dialog, whose question covered it.
    ui.Clear();
    ui.AnswerFile((dir / "清单").string());
    ExportGridToExcel(g);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "数据导出成功！\n" + (dir / "清单.xlsx").string());
    EXPECT_EQ(ReadBack(dir / "清单.xlsx")[1], (std::vector<std::string>{"", "改了"}));

    // A failed write says so, with the file and the reason.
    ui.Clear();
    std::filesystem::create_directory(dir / "目录.xlsx");  // a folder where the file should go
    ui.AnswerFile((dir / "目录.xls").string());
    ExportGridToExcel(g);
    ASSERT_FALSE(ui.Messages().empty());
    const std::string failed = ui.Messages().back().text;
    EXPECT_EQ(failed.rfind("数据导出失败！\n" + (dir / "目录.xlsx").string() + "\n", 0), 0u) << failed;
    EXPECT_GT(failed.size(), ("数据导出失败！\n" + (dir / "目录.xlsx").string() + "\n").size()) << failed;
}
