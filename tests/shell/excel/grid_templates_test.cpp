// The template buttons' export and import, with the file dialogs answered as a user
// answers them.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>

#include "data/grid_store.h"
#include "data/grid_template.h"
#include "shell/excel/grid_templates.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

// gtest builds a new fixture for each test, so the files one test writes are not in another's
// folder. SetUp calls TestApp before the test body runs.
class GridTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override { tovk::testing::TestApp(); }

    // Expects a store without columns, since it adds its own two and then writes to cells 0 and 1.
    // The second value is an int32_t, so that a round trip can show the type surviving and not
    // just the text.
    static void Fill(GridStore& g, const char* name) {
        g.AddColumn(GridColumn{.name = "Name"});
        g.AddColumn(GridColumn{.name = "Lock"});
        const TreeNode r = g.AppendRow();
        g.SetCell(r, 0, std::string(name));
        g.SetCell(r, 1, int32_t{1});
    }

    TempDir dir;
};

}  // namespace

TEST_F(GridTemplatesTest, ExportAsksBeforeOverwriting) {
    FakeInteraction ui;
    GridStore empty("DataViewjbxx");
    empty.AddColumn(GridColumn{.name = "Name"});
    // The grid has a column but no row. Columns alone do not make it worth exporting, so the call
    // must return before it asks for a file.
    ExportGridTemplate(empty, (dir / "模板数据").string(), "JBXX");
    EXPECT_TRUE(ui.FileDialogs().empty()) << "an empty grid opens no dialog";

    GridStore grid("DataViewjbxx");
    Fill(grid, "工程名称");
    const auto folder = dir / "模板数据";
    ui.AnswerFile((folder / "基本信息").string());  // the extension is added
    ExportGridTemplate(grid, folder.string(), "JBXX");
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    const FileDialogRequest& asked = ui.FileDialogs()[0];
    EXPECT_EQ(asked.kind, FileDialogKind::Save);
    EXPECT_EQ(std::filesystem::path(asked.folder), folder);  // made when missing
    ASSERT_EQ(asked.types.size(), 1u);
    EXPECT_EQ(asked.types[0].label, "*.JBXX");
    const auto file = folder / "基本信息.JBXX";
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "导出模板成功！");
    // Kept to prove, byte for byte, that a declined overwrite leaves the file alone.
    const std::string first = ReadBytes(file);

    // Over an existing file: No (the default) keeps it, Yes replaces it.
    grid.SetCell(grid.FirstRow(), 0, std::string("改过的名称"));
    ui.Clear();
    ui.AnswerFile(file.string());
    // No answer is queued for the question here. The changed name in the grid would show in the
    // file if the export went ahead anyway.
    ExportGridTemplate(grid, folder.string(), "JBXX");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].kind, MessageKind::YesNoDefaultNo);
    EXPECT_EQ(ui.Messages()[0].text, "文件已存在，要覆盖吗？");
    EXPECT_EQ(ReadBytes(file), first);
    ui.Clear();
    // Answers are queued before the call, because the export asks and finishes within it.
    ui.Answer(MessageResult::Yes);
    ui.AnswerFile(file.string());
    ExportGridTemplate(grid, folder.string(), "JBXX");
    // The question comes first and the success message after it, hence back().
    EXPECT_EQ(ui.Messages().back().text, "导出模板成功！");
    EXPECT_NE(ReadBytes(file).find("改过的名称"), std::string::npos);
}

TEST_F(GridTemplatesTest, ImportReplacesRowsOrChangesNothing) {
    FakeInteraction ui;
    GridStore source("DataViewflsz");
    Fill(source, "建筑工程");
    const auto folder = dir / "模板数据";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteGridTemplateFile(folder / "费率.FL", source));
    // Same columns and same file extension as the grid under test. Apart from the text in the row,
    // just the store's name differs, and the import must refuse the file for that.
    GridStore foreign("DataViewjbxx");
    Fill(foreign, "别的表格");
    ASSERT_TRUE(WriteGridTemplateFile(folder / "别的.FL", foreign));

    GridStore grid("DataViewflsz");
    Fill(grid, "原来的行");
    ui.AnswerFile((folder / "别的.FL").string());
    ImportGridTemplate(grid, folder.string(), "FL");
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(ui.FileDialogs()[0].caption, "请选择要打开的模板...");
    EXPECT_EQ(ui.FileDialogs()[0].kind, FileDialogKind::Open);
    EXPECT_EQ(ui.Messages().back().text, "模板导入失败");
    // A refused template must leave the old row in place, so the file has to be judged before the
    // rows are cleared.
    EXPECT_EQ(grid.CellText(grid.FirstRow(), 0), "原来的行");

    ui.AnswerFile((folder / "费率.FL").string());
    ImportGridTemplate(grid, folder.string(), "FL");
    EXPECT_EQ(ui.Messages().back().text, "模板导入成功");
    EXPECT_EQ(grid.CellText(grid.FirstRow(), 0), "建筑工程");
    // Compares the typed cell: a lock flag that came back as the text "1" would fail here.
    EXPECT_EQ(grid.Cell(grid.FirstRow(), 1), GridCell(int32_t{1}));

    // A cancelled dialog changes nothing and says nothing.
    ui.Clear();
    // An empty path stands for the cancelled dialog.
    ui.AnswerFile("");
    ImportGridTemplate(grid, folder.string(), "FL");
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(GridTemplatesTest, NewProjectLoadsSilently) {
    FakeInteraction ui;
    GridStore source("DataViewgchz");
    Fill(source, "工程总价");
    ASSERT_TRUE(WriteGridTemplateFile(dir / "工程汇总.GCHZ", source));
    WriteBytes(dir / "坏的.GCHZ", "{\"format\":\"tovk-grid-template\",\"version\":9}");

    GridStore grid("DataViewgchz");
    Fill(grid, "原来的行");
    // With an empty extension the second argument is the template file itself and not a folder,
    // and no dialog opens.
    ImportGridTemplate(grid, (dir / "missing.GCHZ").string(), "");
    EXPECT_EQ(grid.CellText(grid.FirstRow(), 0), "原来的行");
    ImportGridTemplate(grid, (dir / "坏的.GCHZ").string(), "");
    EXPECT_EQ(grid.CellText(grid.FirstRow(), 0), "原来的行");
    // One message after two failed imports: the missing file was passed over silently, and the one
    // that could not be read was reported.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "模板导入失败：" + (dir / "坏的.GCHZ").string() + "\n模板由更新版本的程序制作");
    ImportGridTemplate(grid, (dir / "工程汇总.GCHZ").string(), "");
    EXPECT_EQ(grid.CellText(grid.FirstRow(), 0), "工程总价");
    // The count is still 1, so the successful load added no message.
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_TRUE(ui.FileDialogs().empty());
}
