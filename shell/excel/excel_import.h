#pragma once
// Importing bill rows from a worksheet into a bill-part table: the checks and the
// row rules of the import dialog's OK, without the dialog.
#include <array>
#include <string>

namespace tovk {

struct SheetData;
class TFBFXDataList;

// The mapping rows of the import dialog, in order.
inline constexpr std::array<const char*, 7> kImportFields = {"项目编码", "类别", "项目名称", "项目特征",
                                                             "单位",     "数量", "备注"};
// The sample grid's 34 column captions: "A".."Z", then "A1".."A8".
const std::array<std::string, 34>& SampleColumnCaptions();

struct ImportSettings {
    std::string sheet;                   // the chosen worksheet's name
    std::string startRow = "2";          // 起始行
    std::string endRow = "0";            // 末尾行
    std::array<std::string, 7> columns;  // 对应列 of each mapping row (a sample caption)
    bool sections = false;               // 分部
    bool items = false;                  // 清单
};

// Checks the settings in the dialog's order ("请指定工作表!", "请指定起始行",
// "请指定末尾行", "请指定【<名称>】对应的列！" for an empty column or one that names no
// sample column, a row box too large for an integer, "当前参数设置为空,请选择！"),
// showing the first failure and returning false with the table unchanged. Then
// empties the table (with the rows' norm records) and appends the taken rows of the
// sample: row k (0-based) is considered when k >= 起始行 - 1 and
// k <= rows - 末尾行 + 1, and taken by the kind test of the ticked boxes. Texts are
// entries of their fields (data/cell_entry.h): control characters replaced (项目名称
// and 项目特征 keep their line breaks) and cut to the field's capacity on a character
// boundary; 数量 that is no number gives 0; the money and norm fields are 0, FlagLock
// 8 (tendering side) or 11 (bidding side), and Variable the row's key
// (data/bill_keys.h). Texts keep the stored format (GBK): ² and ³ become 2 and 3 (m2,
// m3, as bills write them); any other character GBK lacks is stored as "?". One
// message after the import names the cells where that happened, the 数量 cells that
// held a text other than a number and the cells that were cut ("第5行【数量】", the
// first ten of each).
bool ImportRows(const ImportSettings& settings, const SheetData& sample, TFBFXDataList& table, bool tenderSide);

}  // namespace tovk
