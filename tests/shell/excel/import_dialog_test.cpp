// The Excel import dialog driven as a user drives it: open a workbook, choose a
// sheet, map the fields by clicking sample columns, tick the kinds, confirm.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "data/datalist.h"
#include "data/records.h"
#include "shell/excel/import_dialog.h"
#include "shell/excel/workbook/workbook.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

void ClickCell(QTableView& view, int row, int column) {
    view.scrollTo(view.model()->index(row, column));
    const QRect r = view.visualRect(view.model()->index(row, column));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

TEST(ImportDialog, OpenMapTickConfirm) {
    tovk::testing::TestApp();
    FakeInteraction ui;
    TempDir dir;
    TFBFXDataList table;
    int reloads = 0;
    TImportData d(table, false, [&] { ++reloads; });
    d.show();
    EXPECT_EQ(d.windowTitle(), "导入Excel");
    EXPECT_EQ(d.edtStart->text(), "2");
    EXPECT_EQ(d.edtEnd->text(), "0");

    WriteBytes(dir / "坏的.xlsx", "not a workbook");
    d.OpenWorkbookFile(QString::fromStdString((dir / "坏的.xlsx").string()));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "无法读取Excel文件!\n不是Excel工作簿[" + (dir / "坏的.xlsx").string() + "]");
    EXPECT_TRUE(d.edtPath->text().isEmpty());
    // A kind the import does not read is named as such.
    const auto fixtures = std::filesystem::path(TOVK_SOURCE_DIR) / "tests/shell/excel/workbook/fixtures";
    d.OpenWorkbookFile(QString::fromStdString((fixtures / "sheetjs.ods").string()));
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_NE(ui.Messages()[1].text.find("不支持OpenDocument表格(.ods)"), std::string::npos) << ui.Messages()[1].text;

    const auto bill = dir / "bill.xlsx";
    {
        XlsxWriter w(bill, "清单", false);
        const char* rows[][6] = {{"编码", "类别", "名称", "特征", "单位", "数量"},
                                 {"500101", "2", "土方工程", "", "", ""},
                                 {"500101001001", "8", "土方开挖", "一般", "m3", "12.5"},
                                 {"500101001002", "8", "石方开挖", "", "m3", "3"}};
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 6; ++c) w.Text(r, c + 1, rows[r][c]);  // from column B
        ASSERT_TRUE(w.Finish());
    }
    // 打开 asks for the workbook: .xls first, then .xlsx.
    ui.AnswerFile(bill.string());
    QTest::mouseClick(d.btnOpen, Qt::LeftButton);
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(ui.FileDialogs()[0].caption, "打开Excel");
    ASSERT_EQ(ui.FileDialogs()[0].types.size(), 2u);
    EXPECT_EQ(ui.FileDialogs()[0].types[0].label, "Excel(*.xls)");
    EXPECT_EQ(ui.FileDialogs()[0].types[1].extensions, std::vector<std::string>{"xlsx"});
    EXPECT_EQ(d.cbbsheet->currentText(), "清单");
    ASSERT_EQ(d.CxSheet->model()->rowCount(), 4);
    ASSERT_EQ(d.CxSheet->model()->columnCount(), 35);
    EXPECT_EQ(d.CxSheet->model()->headerData(1, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(d.CxSheet->model()->headerData(27, Qt::Horizontal).toString(), "A1");
    EXPECT_EQ(d.CxSheet->model()->index(2, 0).data().toInt(), 3);  // the row number
    EXPECT_EQ(d.CxSheet->model()->index(2, 2).data().toString(), "500101001001");

    // The row boxes take digits only.
    d.edtEnd->setFocus();
    d.edtEnd->selectAll();
    QTest::keyClicks(d.edtEnd, "x1");
    EXPECT_EQ(d.edtEnd->text(), "1");

    // OK without a mapping: the first missing one is named, the dialog stays.
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(ui.Messages().back().text, "请指定【项目编码】对应的列！");
    EXPECT_TRUE(d.isVisible());

    // Map each field by focusing its row and clicking a sample column (B..G, and
    // 备注 to the empty H).
    for (int f = 0; f < 7; ++f) {
        d.CxColumn->setCurrentItem(d.CxColumn->topLevelItem(f));
        ClickCell(*d.CxSheet, 0, f + 2);
    }
    EXPECT_EQ(d.CxColumn->topLevelItem(0)->text(1), "B");
    EXPECT_EQ(d.CxColumn->topLevelItem(6)->text(1), "H");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(ui.Messages().back().text, "当前参数设置为空,请选择！");
    EXPECT_EQ(reloads, 0);

    d.chkqd->setChecked(true);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Rec(0)->Code.get(), "500101001001");
    EXPECT_EQ(table.Rec(0)->Quantity, 12.5);
    EXPECT_EQ(table.Rec(1)->Name.get(), "石方开挖");
    EXPECT_EQ(table.Rec(1)->FlagLock, 11);
}

// The sample's caption names the sheet shown, the sheet box's label reads as one word,
// and the row numbers stay beside their rows when the sheet's columns scroll sideways.
TEST(ImportDialog, SampleFollowsTheChosenSheet) {
    tovk::testing::TestApp();
    FakeInteraction ui;
    TFBFXDataList table;
    TImportData d(table, true, {});
    d.show();
    auto* sample = d.findChild<QGroupBox*>("grpSample");
    ASSERT_NE(sample, nullptr);
    bool labelled = false;
    for (QLabel* label : d.findChildren<QLabel*>()) labelled |= label->text() == QStringLiteral("工作表：");
    EXPECT_TRUE(labelled);

    const auto fixtures = std::filesystem::path(TOVK_SOURCE_DIR) / "tests/shell/excel/workbook/fixtures";
    d.OpenWorkbookFile(QString::fromStdString((fixtures / "sheetjs.xlsx").string()));
    ASSERT_EQ(d.cbbsheet->count(), 2);
    EXPECT_EQ(sample->title(), QStringLiteral("工作表\"清单\"的示例数据"));
    d.cbbsheet->setCurrentIndex(1);
    EXPECT_EQ(sample->title(), QStringLiteral("工作表\"空表\"的示例数据"));
    d.cbbsheet->setCurrentIndex(0);
    EXPECT_EQ(sample->title(), QStringLiteral("工作表\"清单\"的示例数据"));

    QTableView& view = *d.CxSheet;
    ASSERT_GT(view.model()->rowCount(), 1);
    EXPECT_TRUE(view.verticalHeader()->isVisible());
    EXPECT_EQ(view.model()->headerData(1, Qt::Vertical).toInt(), 2);
    EXPECT_TRUE(view.isColumnHidden(0)) << "the numbers are not a column that scrolls away";
    view.scrollTo(view.model()->index(0, view.model()->columnCount() - 1));
    QCoreApplication::processEvents();
    ASSERT_GT(view.horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(view.verticalHeader()->isVisible());
    EXPECT_LT(view.verticalHeader()->geometry().right(), view.viewport()->geometry().left());
    // A click on a sample column still maps the field to that column.
    d.CxColumn->setCurrentItem(d.CxColumn->topLevelItem(0));
    ClickCell(view, 0, 2);
    EXPECT_EQ(d.CxColumn->topLevelItem(0)->text(1), "B");
}
