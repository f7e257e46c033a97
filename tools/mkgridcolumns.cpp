// Build tool: writes the shipped GridColumns.ini (UTF-8; the build converts it to
// GBK when it stages the program folders) from the grid definitions of the project
// window and the table below, which gives each column its field key.
//
//   tovk_mkgridcolumns <output file>
//
// Per column: _Order = its position in the form, _FlagSave = its key, _Type 2 for a
// Double field, 1 for an Int32 field, 0 otherwise (from the field table), numbers
// right-aligned, visibility: identity, lock, level, reference and variable
// columns hidden on both sides, every other column visible on both sides and
// unlocked but for the fee rates that the fee catalogue fills in on every open
// (CatalogueRate), and _Width: what a typical content of the column's kind (a 12-digit code,
// a unit, a name, an amount) and its caption need at the program's default font. No _Caption keys: several captions end in a line break, which an ini value
// cannot hold, and the form's captions are the defaults anyway.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "data/base/atomic_file.h"
#include "data/fielddefs.h"
#include "shell/document/grid_defs.h"

using namespace tovk;

namespace {

struct ShippedGrid {
    const char* grid;
    std::initializer_list<const char*> keys;  // one per column, in the form's order
};

// Field keys of the bill-part columns, in the form's column order.
#define BILL_KEYS                                                                                          \
    {"序号", "项目编码", "类别", "项目名称", "项目特征", "单位", "系数", "计算公式", "数量", "建安单价", \
     "建安合价", "设备费单价", "设备费合价", "人工费", "材料费", "机械费", "其他费", "措施费", "管理费", \
     "规费", "利润", "人工补差", "材料补差", "税金", "单价优惠", "备注", "变量", "主要清单", "单价组合",  \
     "定额ID", "取费类别", "主要技术条款编码", "FlagLock", "GUID"}
#define DEHL_KEYS                                                                                    \
    {"序号", "编码", "材料名称", "型号规格", "计量单位", "单价", "限价", "数量", "备注", "人材机类别", \
     "FlagLock", "GUID"}
#define DEQF_KEYS {"序号", "费用名称", "单位", "计算公式", "费率", "金额", "费ID", "备注", "FlagLock", "GUID"}
#define FSD_KEYS {"序号", "名称", "单位", "计算公式", "合计", "备注", "GUID", "FlagLock"}

const ShippedGrid kShipped[] = {
    {"DataViewjbxx", {"序号", "项目名称", "单位", "内容", "备注", "引用号", "必填项", "GUID", "FlagLock"}},
    {"DataViewflsz",
     {"序号", "费率名称", "措施费上限", "措施费下限", "管理费", "规费", "利润", "税金", "单价优惠", "费率ID",
      "备注", "引用号", "GUID", "FlagLock"}},
    {"DataViewgchz", {"序号", "项目名称", "单位", "合计", "备注", "引用号", "FlagLock", "GUID", "Level"}},
    {"DataViewqtxm",
     {"序号", "项目名称", "单位", "数量", "单价", "合计", "备注", "引用号", "FlagLock", "GUID", "Level"}},
    {"DataViewlxxm",
     {"序号", "项目名称", "型号规格", "单位", "数量", "单价", "合计", "备注", "引用号", "FlagLock", "UID",
      "Level"}},
    {"DataViewJZ_DEHL", DEHL_KEYS},
    {"DataViewJD_DEHL", DEHL_KEYS},
    {"DataViewJS_DEHL", DEHL_KEYS},
    {"DataViewCS_DEHL", DEHL_KEYS},
    {"DataViewJZ_DEQF", DEQF_KEYS},
    {"DataViewJD_DEQF", DEQF_KEYS},
    {"DataViewJS_DEQF", DEQF_KEYS},
    {"DataViewCS_DEQF", DEQF_KEYS},
    {"DataViewJZGC", BILL_KEYS},
    {"DataViewJDGC", BILL_KEYS},
    {"DataViewJSGC", BILL_KEYS},
    {"DataViewCSXM", BILL_KEYS},
    {"DataViewRcjzycl",
     {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价", "限价", "材料补差", "特材", "备注",
      "FlagLock", "GUID", "评审项", "招标提供的材料", "参与评审的材料或设备"}},
    {"DataViewRcjhz",
     {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价", "限价", "材料补差", "特材", "备注",
      "人材机类别", "FlagLock", "GUID", "ResourceMark"}},
    {"DataViewRcjjgcl",
     {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "供应单价", "预算价", "供应条件", "特材",
      "备注", "FlagLock", "GUID"}},
    {"DataViewRcjjgjx",
     {"序号", "编码", "机械名称", "型号规格", "单位", "数量", "单价", "限价", "备注", "FlagLock", "GUID"}},
    {"DataViewRcjphb",
     {"序号", "编码", "混凝土强度", "水泥强度", "级配", "水灰比", "水泥", "砂", "石", "水", "掺合料", "外加剂",
      "单价", "补差", "备注", "FlagLock", "GUID"}},
    {"DataViewRcjjxtb",
     {"序号", "编码", "机械名称", "型号规格", "一类费用", "人工", "汽油", "柴油", "电", "风", "水", "煤",
      "木柴", "二类费用", "合计", "补差", "备注", "FlagLock", "GUID"}},
    {"DataViewFDJ", FSD_KEYS},
    {"DataViewSDJ", FSD_KEYS},
    {"DataViewDDJ", {"序号", "名称", "单位", "计算公式", "合计", "备注", "FlagLock", "GUID"}},
    {"DataViewSSL", {"序号", "名称", "单位", "计算公式", "单价", "系数", "合计", "备注", "GUID", "FlagLock"}},
    {"DataViewSSLGX", {"序号", "名称", "单价组成", "单价", "GUID", "FlagLock"}},
};

// The record kind whose tables include the code (the norm sub-tables included).
const RecordKindDef* KindOfTable(std::string_view table) {
    for (int k = 0; k < kRecordKindCount; ++k) {
        const RecordKindDef& def = KindDef(static_cast<RecordKind>(k));
        if (TableListHas(def.tables, table)) return &def;
    }
    return nullptr;
}

const FieldDef* FieldOfKey(const RecordKindDef& kind, std::string_view table, std::string_view key) {
    for (const FieldDef& f : kind.fields) {
        const char* k = f.KeyIn(table);
        if (k && key == k) return &f;
    }
    return nullptr;
}

bool Hidden(std::string_view key) {
    for (std::string_view k : {"GUID", "UID", "FlagLock", "Level", "引用号", "变量", "必填项"})
        if (key == k) return true;
    return false;
}

// The fee rates that the fee catalogue (费率设置.ini) puts into the fee rows whenever a
// project is opened: a rate typed by hand would not last, so they are read-only on
// both sides (maintenance mode still edits them).
bool CatalogueRate(std::string_view grid, std::string_view key) {
    if (grid != "DataViewflsz") return false;
    for (std::string_view k : {"管理费", "规费", "利润"})
        if (key == k) return true;
    return false;
}

// Typical contents by field key; a Double field without an entry holds amounts.
struct ContentKind {
    std::initializer_list<const char*> keys;
    const char* sample;
};
const ContentKind kContents[] = {
    {{"序号"}, "1.10.10.1"},
    {{"项目编码", "编码", "主要技术条款编码"}, "500101001001"},
    {{"类别", "人材机类别", "取费类别", "费ID", "费率ID", "定额ID"}, "机械"},
    {{"项目名称", "名称", "材料名称", "费用名称", "机械名称", "费率名称"}, "金属结构设备及安装工程"},
    {{"项目特征"}, "C25 二级配 厚0.5m"},
    {{"单位", "计量单位"}, "m³/台时"},
    {{"内容"}, "某水库除险加固工程施工招标"},
    {{"备注"}, "按招标文件要求填写"},
    {{"计算公式", "单价组合", "单价组成"}, "人工费+材料费+机械费"},
    {{"型号规格"}, "Φ12 HRB400"},
    {{"供应条件"}, "工地仓库交货"},
    {{"混凝土强度", "水泥强度", "级配", "水灰比"}, "C25 二级配"},
};
const char* const kAmount = "12345678.90";

// Width in pixels of one line of text at the default font (9 points at 96 dots
// per inch), rounded up: 13 for a Chinese character, 8 for any other character.
int TextWidth(std::string_view utf8) {
    int width = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Three-byte characters from U+2E80 on are the wide ones.
        const bool wide = n >= 3 && !(n == 3 && c == 0xE2 && static_cast<unsigned char>(utf8[i + 1]) < 0xBA);
        width += wide ? 13 : 8;
        i += n;
    }
    return width;
}

// The longest line of a caption (captions may end in a line break).
int CaptionWidth(std::string_view caption) {
    int widest = 0;
    size_t start = 0;
    while (start <= caption.size()) {
        const size_t end = std::min(caption.find('\n', start), caption.size());
        widest = std::max(widest, TextWidth(caption.substr(start, end - start)));
        start = end + 1;
    }
    return widest;
}

// The column's width: its content with the cell's margins, its caption with the
// header's margins, whichever is wider.
int ColumnWidth(std::string_view key, std::string_view caption, int type, bool checkBox) {
    const char* sample = nullptr;
    for (const ContentKind& k : kContents)
        for (std::string_view listed : k.keys)
            if (listed == key) sample = k.sample;
    if (!sample && type == 2) sample = kAmount;
    int width = CaptionWidth(caption) + 30;
    if (sample && !checkBox) width = std::max(width, TextWidth(sample) + 16);
    return std::max(width, 48);
}

bool Fail(const std::string& what) {
    std::fprintf(stderr, "tovk_mkgridcolumns: %s\n", what.c_str());
    return false;
}

bool Build(std::string& out) {
    if (std::size(kShipped) != kGridDefs.size()) return Fail("the table does not list every grid");
    for (size_t g = 0; g < kGridDefs.size(); ++g) {
        const GridDef& grid = kGridDefs[g];
        const ShippedGrid& shipped = kShipped[g];
        if (std::string_view(shipped.grid) != grid.name) return Fail(std::string("grid out of order: ") + shipped.grid);
        if (shipped.keys.size() != grid.columns.size()) return Fail(std::string("column count of ") + grid.name);
        const RecordKindDef* kind = KindOfTable(grid.table);
        if (!kind) return Fail(std::string("no record kind for ") + grid.table);
        out += std::string("[") + grid.name + "]\r\n";
        const char* const* key = shipped.keys.begin();
        for (size_t i = 0; i < grid.columns.size(); ++i, ++key) {
            const std::string c = grid.columns[i].name;
            int type = 0;
            if (!Hidden(*key) || std::string_view(*key) == "Level") {
                const FieldDef* f = FieldOfKey(*kind, grid.table, *key);
                if (!f) return Fail(std::string("no field for key ") + *key + " in " + grid.name);
                type = f->type == FieldType::Double ? 2 : f->type == FieldType::Int32 ? 1 : 0;
            }
            const char* shown = Hidden(*key) ? "0" : "1";
            const int width = ColumnWidth(*key, grid.columns[i].caption, type, grid.columns[i].checkBox);
            out += c + "_Order=" + std::to_string(i) + "\r\n";
            out += c + "_FlagSave=" + *key + "\r\n";
            out += c + "_Alignment=" + (type > 0 ? "1" : "0") + "\r\n";
            out += c + "_Type=" + std::to_string(type) + "\r\n";
            out += c + "_Width=" + std::to_string(width) + "\r\n";
            const char* locked = CatalogueRate(grid.name, *key) ? "1" : "0";
            out += c + "_ZBVisibled=" + shown + "\r\n";
            out += c + "_ZBLock=" + locked + "\r\n";
            out += c + "_TBVisibled=" + shown + "\r\n";
            out += c + "_TBLock=" + locked + "\r\n";
        }
        out += "\r\n";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovk_mkgridcolumns <output file>\n");
        return 2;
    }
    std::string text;
    if (!Build(text)) return 1;
    std::string error;
    if (!WriteFileAtomic(std::filesystem::path(argv[1]), text, &error))
        return Fail(std::string("cannot write ") + argv[1] + ": " + error), 1;
    return 0;
}
