// The import dialog's OK without the dialog: the checks in their order, the row
// window, the kind test and the fields of the taken rows.
#include <gtest/gtest.h>

#include <functional>

#include "data/bill_keys.h"
#include "data/datalist.h"
#include "data/records.h"
#include "shell/excel/excel_import.h"
#include "shell/excel/workbook/workbook.h"
#include "tests/support/fake_interaction.h"

using namespace tovk;
using tovk::testing::FakeInteraction;

namespace {

// Builds the sheet from rows of uneven length; a cell beyond the end of its row is not put at all.
// The indexes here count from 0, while the start row and the rows named in messages count from 1:
// rows[1] is row 2.
SheetData Sample(const std::vector<std::vector<std::string>>& rows) {
    SheetData s;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) s.Put(static_cast<uint32_t>(r), static_cast<uint32_t>(c), rows[r][c]);
    return s;
}

// Columns A..G: code, kind, name, feature, unit, quantity, remark.
const std::vector<std::vector<std::string>> kBill = {
    {"编码", "类别", "名称", "特征", "单位", "数量", "备注"},
    {"500101", "2", "土方工程"},
    {"500101001001", "8", "土方开挖", "一般土方", "m3", "1234.5", "说明"},
    {"500101001", "部", "九位编码"},
    {"500101001002", "08", "石方开挖"},
    {"500102001001", "清", "类别是文字", "", "m3", "100"},
    {"5001", "2", "四位编码"},
    {"500103001001", "8", "最后一行"},
};

// Settings that pass the checks, for a test to change one by one. The position in columns is the
// field: columns[1] is 类别, columns[5] is 数量. The start and end rows keep the defaults of
// ImportSettings.
ImportSettings Mapped() {
    ImportSettings s;
    s.sheet = "Sheet1";
    s.columns = {"A", "B", "C", "D", "E", "F", "G"};
    s.sections = s.items = true;
    return s;
}

// The codes in table order, so a comparison also covers the order of the rows and their number.
std::vector<std::string> Codes(const TFBFXDataList& t) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < t.Count(); ++i) out.push_back(t.Rec(i)->Code.get());
    return out;
}

}  // namespace

TEST(ExcelImport, RowWindowAndKindTest) {
    FakeInteraction ui;
    const SheetData sample = Sample(kBill);
    struct Case {
        const char* what;
        std::string start, end;
        bool sections, items;
        std::vector<std::string> codes;
    };
    // With one box ticked the kind decides: "8" and 清 are items, "2" and 部 are sections, and "08"
    // is neither. With both ticked "08" comes in, while the nine-digit 500101001 stays out
    // although its kind is a section's. The end row is no sheet row number, for 3 would then leave
    // only 500101001001. It works from the bottom: 0, 1 and 2 keep the last row, 3 drops
    // 500103001001 but keeps 500102001001 two rows above. The start row is included: 4 begins with
    // 500101001.
    const std::vector<Case> cases = {
        {"defaults, both", "2", "0", true, true,
         {"500101", "500101001001", "500101001002", "500102001001", "5001", "500103001001"}},
        {"bill items only", "2", "0", false, true, {"500101001001", "500102001001", "500103001001"}},
        {"sections only", "2", "0", true, false, {"500101", "500101001", "5001"}},
        {"末尾行 1", "2", "1", false, true, {"500101001001", "500102001001", "500103001001"}},
        {"末尾行 2", "2", "2", false, true, {"500101001001", "500102001001", "500103001001"}},
        {"末尾行 3", "2", "3", false, true, {"500101001001", "500102001001"}},
        {"起始行 4", "4", "0", true, false, {"500101001", "5001"}},
        {"起始行 1 considers the header row, which no kind takes", "1", "0", true, false, {"500101", "500101001", "5001"}},
    };
    for (const Case& c : cases) {
        ImportSettings s = Mapped();
        s.startRow = c.start;
        s.endRow = c.end;
        s.sections = c.sections;
        s.items = c.items;
        TFBFXDataList table;
        ASSERT_TRUE(ImportRows(s, sample, table, true)) << c.what;
        EXPECT_EQ(Codes(table), c.codes) << c.what;
    }
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(ExcelImport, FieldsOfTakenRows) {
    // Takes the messages about the text quantity and the cut texts, which this test leaves to
    // others.
    FakeInteraction ui;
    std::string chinese;
    // 20 characters are 60 bytes in UTF-8 and 40 in GBK, more than the code field holds.
    for (int k = 0; k < 20; ++k) chinese += "部";
    const SheetData sample = Sample({{"h"},
                                     {"500101001001", "8", "土方开挖", "一般土方", "m3", "1234.5", "说明"},
                                     {"500102001001", "清", "文字数量", "", "m3", "约100"},
                                     {chinese, "部", std::string(3000, 'n')}});
    // Of the fields checked here, only FlagLock depends on the tender flag.
    for (const bool tender : {true, false}) {
        TFBFXDataList table;
        ASSERT_TRUE(ImportRows(Mapped(), sample, table, tender));
        // ASSERT, because the lines below reach into rows 0 to 2.
        ASSERT_EQ(table.Count(), 3);
        const TFBFXRecord& a = *table.Rec(0);
        EXPECT_EQ(a.Type.get(), "8");
        EXPECT_EQ(a.Name.get(), "土方开挖");
        EXPECT_EQ(a.Attr.get(), "一般土方");
        EXPECT_EQ(a.Unit.get(), "m3");
        EXPECT_EQ(a.Quantity, 1234.5);
        EXPECT_EQ(a.Remark.get(), "说明");
        EXPECT_EQ(a.FlagLock, tender ? 8 : 11);
        // None of the seven columns feeds Total or DEID, so both stay 0.
        EXPECT_EQ(a.Total, 0);
        EXPECT_EQ(a.DEID, 0);
        EXPECT_EQ(table.Rec(1)->Quantity, 0);  // a quantity that is text
        const TFBFXRecord& c = *table.Rec(2);
        EXPECT_EQ(c.Code.get(), chinese.substr(0, 15 * 3));  // 30 bytes of GBK, whole characters
        EXPECT_EQ(c.Name.get().size(), 2047u);
        for (int32_t i = 0; i < table.Count(); ++i)  // the key a priced file finds the row by
            EXPECT_EQ(table.Rec(i)->Variable.get(), BillRowKey(table.Rec(i)->UID));
    }
}

// A 数量 cell whose text is no number is stored as 0 and named after the import, in
// one message with the cells whose characters GBK cannot hold; empty cells and
// numbers with blanks around them are no such cells.
TEST(ExcelImport, QuantitiesThatAreNoNumbersAreNamed) {
    // The first data row is sheet row 2. A thousands separator and a date are no numbers either;
    // the last row has a good quantity but a name outside GBK, to bring both kinds of notice into
    // one message.
    std::vector<std::vector<std::string>> rows = {
        {"h"},
        {"500101001001", "8", "a", "", "m3", "约100"},
        {"500101001002", "8", "b", "", "m3", ""},
        {"500101001003", "8", "c", "", "m3", " 12.5 "},
        {"500101001004", "8", "d", "", "m3", "1,234.5"},
        {"500101001005", "8", "e", "", "m3", "2024-01-15"},
        {"500101001006", "8", "𠀀", "", "m3", "3"},
    };
    FakeInteraction ui;
    TFBFXDataList table;
    ASSERT_TRUE(ImportRows(Mapped(), Sample(rows), table, true));
    ASSERT_EQ(table.Count(), 6);
    const std::vector<double> quantities = {0, 0, 12.5, 0, 0, 3};
    for (int32_t k = 0; k < table.Count(); ++k) EXPECT_EQ(table.Rec(k)->Quantity, quantities[static_cast<size_t>(k)]) << k;
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The unsavable characters come first and the quantities after a blank line, whatever the
    // order of the rows. Row 3 (empty) and row 4 (blanks around 12.5) are not named.
    EXPECT_EQ(ui.Messages()[0].text,
              "以下单元格中有无法保存的字符，已改为“?”：\n第7行【项目名称】\n\n"
              "以下单元格的内容不是数字，已记为0：\n第2行【数量】、第5行【数量】、第6行【数量】");

    // Many such cells: the first ten and the count.
    rows.resize(1);
    // The two-digit suffixes 10 to 21 keep the codes distinct and twelve digits long. The rows are
    // sheet rows 2 to 13, so the tenth named cell is in row 11.
    for (int k = 0; k < 12; ++k) rows.push_back({"5001010010" + std::to_string(10 + k), "8", "", "", "", "见图"});
    FakeInteraction many;
    ASSERT_TRUE(ImportRows(Mapped(), Sample(rows), table, true));
    ASSERT_EQ(many.Messages().size(), 1u);
    EXPECT_EQ(many.Messages()[0].text.rfind("以下单元格的内容不是数字，已记为0：\n第2行【数量】、", 0), 0u);
    EXPECT_NE(many.Messages()[0].text.find("第11行【数量】 等共12处"), std::string::npos) << many.Messages()[0].text;
}

TEST(ExcelImport, ChecksInOrderLeaveTheTable) {
    const SheetData sample = Sample(kBill);
    struct Case {
        const char* what;
        std::function<void(ImportSettings&)> change;
        std::string message;
    };
    // Where a case breaks two settings, the message shows which check comes first: sheet before
    // start row, start row before columns, columns before the ticked kinds. ZZ is column 702, far
    // beyond the seven of the sample, and gets the same message as a column left empty.
    // 99999999999 exceeds the Int32 maximum of 2147483647.
    const std::vector<Case> cases = {
        {"no sheet", [](ImportSettings& s) { s.sheet.clear(); s.startRow.clear(); }, "请指定工作表!"},
        {"no start", [](ImportSettings& s) { s.startRow.clear(); s.columns[0].clear(); }, "请指定起始行"},
        {"no end", [](ImportSettings& s) { s.endRow.clear(); }, "请指定末尾行"},
        {"no column", [](ImportSettings& s) { s.columns[1].clear(); s.items = s.sections = false; },
         "请指定【类别】对应的列！"},
        {"a column the sample lacks", [](ImportSettings& s) { s.columns[5] = "ZZ"; }, "请指定【数量】对应的列！"},
        {"no kind ticked", [](ImportSettings& s) { s.items = s.sections = false; }, "当前参数设置为空,请选择！"},
        {"a start past Int32", [](ImportSettings& s) { s.startRow = "99999999999"; }, "“99999999999”不是有效的整数"},
    };
    for (const Case& c : cases) {
        // New for each case, so exactly one message means that the import stopped at its first
        // failed check.
        FakeInteraction ui;
        ImportSettings s = Mapped();
        c.change(s);
        TFBFXDataList table;
        // A row already in the table shows whether a refused import cleared it or added to it.
        table.Rec(table.Add())->Code.set("kept");
        EXPECT_FALSE(ImportRows(s, sample, table, true)) << c.what;
        ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
        EXPECT_EQ(ui.Messages()[0].text, c.message) << c.what;
        EXPECT_EQ(Codes(table), std::vector<std::string>{"kept"}) << c.what;
    }
}

TEST(ExcelImport, TextsGbkCannotHoldAreNamed) {
    // ² and ³ become the digits bills write; other characters GBK lacks are stored
    // as "?" and the cells named after the import, the first ten of them.
    std::vector<std::vector<std::string>> rows = {
        {"h"},
        {"500101001001", "8", "土方开挖", "", "m³", "1", "m²"},
        {"500101001002", "8", "𠀀号", "", "m3", "2", "😀"},
    };
    // These rows bring the table to 14 and should add nothing to the message.
    for (int k = 0; k < 12; ++k) rows.push_back({"5001010010" + std::to_string(10 + k), "8", "", "", "㎡", "1"});
    FakeInteraction ui;
    TFBFXDataList table;
    ASSERT_TRUE(ImportRows(Mapped(), Sample(rows), table, true));
    ASSERT_EQ(table.Count(), 14);
    EXPECT_EQ(table.Rec(0)->Unit.get(), "m3");
    EXPECT_EQ(table.Rec(0)->Remark.get(), "m2");
    // One "?" for each character, not for each of its four UTF-8 bytes.
    EXPECT_EQ(table.Rec(1)->Name.get(), "?号");
    EXPECT_EQ(table.Rec(1)->Remark.get(), "?");
    EXPECT_EQ(table.Rec(2)->Unit.get(), "㎡");  // GBK holds it
    ASSERT_EQ(ui.Messages().size(), 1u);
    // Row 2 is missing here: turning ³ and ² into digits is not reported.
    EXPECT_EQ(ui.Messages()[0].text, "以下单元格中有无法保存的字符，已改为“?”：\n第3行【项目名称】、第3行【备注】");

    // GBK has no ⁴, so these 12 units join the two cells of row 3: 14 in all, of which ten are
    // listed. The size test skips the header, which has a single cell.
    for (auto& row : rows)
        if (row.size() > 4 && row[4] == "㎡") row[4] = "m⁴";
    FakeInteraction many;
    ASSERT_TRUE(ImportRows(Mapped(), Sample(rows), table, true));
    ASSERT_EQ(many.Messages().size(), 1u);
    EXPECT_NE(many.Messages()[0].text.find("第3行【项目名称】、第3行【备注】、第4行【单位】"), std::string::npos);
    EXPECT_NE(many.Messages()[0].text.find(" 等共14处"), std::string::npos) << many.Messages()[0].text;
}

TEST(ExcelImport, TextsAreEntriesOfTheirFieldsAndCutCellsAreNamed) {
    // Control characters as at every entry (项目名称 and 项目特征 keep their line
    // breaks, a cell's line break at its end goes); texts longer than their field
    // are cut and named, after the cells GBK cannot hold.
    std::string remark;
    // 200 characters are 400 bytes in GBK. The remark keeps 127 of them, which are 254 bytes in
    // GBK and 381 in the UTF-8 text compared below.
    for (int k = 0; k < 200; ++k) remark += "备";
    const SheetData sample = Sample({
        {"h"},
        {"5001\r\n01001001", "8", "闸门安装\t第二列\n第二行名称", "1.部位：坝体\r\n2.强度\r\n", "m3\t", "1", remark},
        {std::string(46, '5'), "8", "名称", "", "m3", "2"},
        {"500101001003", "8", "😀", "", "m3", "3"},
    });
    ImportSettings settings = Mapped();
    // Items alone, so the rows are taken by their kind, which is "8" in all three.
    settings.sections = false;
    FakeInteraction ui;
    TFBFXDataList table;
    ASSERT_TRUE(ImportRows(settings, sample, table, true));
    ASSERT_EQ(table.Count(), 3);
    const TFBFXRecord& a = *table.Rec(0);
    // The pair \r\n becomes one space, not two.
    EXPECT_EQ(a.Code.get(), "5001 01001001");
    // The tab turns into a space, while the \n stays because a name may have several lines.
    EXPECT_EQ(a.Name.get(), "闸门安装 第二列\n第二行名称");
    // Only the line break at the end goes; the one between the two points keeps its \r\n.
    EXPECT_EQ(a.Attr.get(), "1.部位：坝体\r\n2.强度");
    // The tab at the end becomes a space too, and that space is not trimmed.
    EXPECT_EQ(a.Unit.get(), "m3 ");
    EXPECT_EQ(a.Remark.get(), remark.substr(0, 127 * 3));
    EXPECT_EQ(table.Rec(1)->Code.get(), std::string(30, '5'));
    ASSERT_EQ(ui.Messages().size(), 1u);
    // Cut cells follow in row order, here 备注 of row 2 before 项目编码 of row 3. Replaced control
    // characters are not named: the code, name and unit of row 2 changed without a notice.
    EXPECT_EQ(ui.Messages()[0].text,
              "以下单元格中有无法保存的字符，已改为“?”：\n第4行【项目名称】\n\n"
              "以下单元格的文字超出了字段能存放的长度，多出的部分已去掉：\n第2行【备注】、第3行【项目编码】");
}
