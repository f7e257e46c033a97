#include "data/datacontrol.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/bill_keys.h"
#include "data/globals.h"
#include "data/grid_store.h"
#include "tests/support/comma_locale.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

namespace tovk {
namespace {

using testing::FakeInteraction;

// Every test here may change the side and maintenance mode; they are put back.
class GridBinding : public ::testing::Test {
private:
    testing::GlobalsGuard globals_;
};

// The control of a table code, over a list of that table's kind ("DEHL" and "ZMQF":
// a sub-grid control with the list attached).
std::unique_ptr<TDataControl> MakeControl(std::string_view table, TDataList* list) {
    if (table == "JBXX") return std::make_unique<TJBXXDataControl>(static_cast<TJBXXDataList*>(list));
    if (table == "FLSZ") return std::make_unique<TFeeDataControl>(static_cast<TFeeCalDataList*>(list));
    if (table == "GCHZ") return std::make_unique<TGCHZDataControl>(static_cast<TOOUnitDataList*>(list));
    if (table == "QTXM") return std::make_unique<TQTXMDataControl>(static_cast<TOOUnitDataList*>(list));
    if (table == "LXXM") return std::make_unique<TLXXMDataControl>(static_cast<TOOUnitDataList*>(list));
    if (table == "JZGC" || table == "JDGC" || table == "JSGC" || table == "CSXM")
        return std::make_unique<TFBFXDataControl>(static_cast<TFBFXDataList*>(list), nullptr, nullptr);
    if (table == "DEHL") {
        auto c = std::make_unique<TDEHLDataControl>();
        c->SetList(static_cast<TDEHLDataList*>(list));
        return c;
    }
    if (table == "ZMQF") {
        auto c = std::make_unique<TDEQFDataControl>();
        c->SetList(static_cast<TDEQFDataList*>(list));
        return c;
    }
    if (table == "ZYCL") return std::make_unique<TZYCLDataControl>(static_cast<TRCJUnitDataList*>(list));
    if (table == "CJHZ") return std::make_unique<TCJHZDataControl>(static_cast<TRCJUnitDataList*>(list));
    if (table == "JGCL") return std::make_unique<TJGCLDataControl>(static_cast<TRCJUnitDataList*>(list));
    if (table == "JGJX") return std::make_unique<TJGJXDataControl>(static_cast<TRCJUnitDataList*>(list));
    if (table == "PHB") return std::make_unique<TPHBDataControl>(static_cast<TPHBCalDataList*>(list));
    if (table == "JXTB") return std::make_unique<TConstructControl>(static_cast<TConstructDataList*>(list));
    if (table == "FDJ" || table == "SDJ" || table == "DDJ")
        return std::make_unique<TFSDControl>(static_cast<TFSDDataList*>(list));
    if (table == "SSL") return std::make_unique<TSSLControl>(static_cast<TSSLDataList*>(list));
    if (table == "SSLGX") return std::make_unique<TSSLGXControl>(static_cast<TSSLGXDataList*>(list));
    return nullptr;
}

RecordKind KindOf(std::string_view table) {
    if (table == "DEHL") return RecordKind::DEHL;
    if (table == "ZMQF") return RecordKind::DEQF;
    return FindTable(table)->kind;
}

// Gives the grid one column per bindable key of the control (carrying that key),
// then the lock and identity columns, and binds the control to it as the window
// does: Bind, then the layout's binding step.
void AddKeyColumns(GridStore& g, TDataControl& c) {
    for (const KeySlot& s : c.Slots()) g.AddColumn(GridColumn{.name = s.key, .caption = s.key, .fieldKey = s.key});
    g.AddColumn(GridColumn{.name = "FlagLock", .caption = "FlagLock"});
    g.AddColumn(GridColumn{.name = "UID", .caption = "UID"});
    c.Bind(&g);
    BindGridColumns(c);
}

// A table with its control and a grid laid out for it.
struct Bound {
    explicit Bound(std::string_view table)
        : list(CreateList(KindOf(table))),
          control(MakeControl(table, list.get())),
          grid(control->Family().gridNames[0]) {
        AddKeyColumns(grid, *control);
    }
    ~Bound() { control.reset(); }  // before its grid
    int Col(std::string_view key) const { return grid.FindColumnByName(key); }
    TreeNode Row(int i) const { return grid.Child(nullptr, i); }
    std::string Text(int row, std::string_view column) const { return grid.CellText(Row(row), Col(column)); }

    std::unique_ptr<TDataList> list;
    std::unique_ptr<TDataControl> control;
    GridStore grid;
};

const FieldDef& Field(RecordKind kind, const char* name) {
    const FieldDef* f = KindDef(kind).Find(name);
    EXPECT_NE(f, nullptr) << name;
    return *f;
}

using Value = std::variant<double, int32_t, std::string, bool>;

void Put(uint8_t* rec, const FieldDef& f, const Value& v) {
    if (auto* d = std::get_if<double>(&v)) SetDoubleField(rec, f, *d);
    if (auto* i = std::get_if<int32_t>(&v)) SetIntField(rec, f, *i);
    if (auto* s = std::get_if<std::string>(&v)) SetTextField(rec, f, *s);
    if (auto* b = std::get_if<bool>(&v)) SetBoolField(rec, f, *b);
}

Value Get(const uint8_t* rec, const FieldDef& f) {
    switch (f.type) {
    case FieldType::Double: return GetDoubleField(rec, f);
    case FieldType::Int32: return GetIntField(rec, f);
    case FieldType::Bool: return GetBoolField(rec, f);
    default: return GetTextField(rec, f);
    }
}

// ---- conversions ----

struct Conversion {
    const char* table;
    const char* key;
    const char* field;  // the field the key must bind
    Value stored;
    const char* shown;
    const char* typed;  // nullptr: the cell is saved as loaded
    Value saved;
};

const Conversion kConversions[] = {
    // bill items: Doubles hidden at 0.0; DEID and RateClass hidden at 0
    {"JZGC", "数量", "Quantity", 0.0, "", nullptr, 0.0},
    {"JZGC", "数量", "Quantity", -1.0, "-1", " 12.5 ", 12.5},
    {"JZGC", "数量", "Quantity", NullDouble, "", nullptr, NullDouble},  // the null marker shows empty
    {"JZGC", "数量", "Quantity", NullDouble, "", "-2.5", -2.5},
    {"JZGC", "数量", "Quantity", 5.0, "5", "1,234.5", 0.0},
    {"JZGC", "数量", "Quantity", 1.0 / 3, "0.333333333333333", nullptr, 0.333333333333333},
    {"JZGC", "材料费", "Machine", 2.5, "2.5", "abc", 0.0},
    {"JZGC", "机械费", "Material", 3.5, "3.5", "", 0.0},
    {"JZGC", "定额ID", "DEID", int32_t{0}, "", nullptr, int32_t{0}},
    {"JZGC", "定额ID", "DEID", int32_t{7}, "7", "abc", int32_t{0}},
    {"JZGC", "取费类别", "RateClass", NullInt, "", " 3 ", int32_t{3}},
    {"JZGC", "取费类别", "RateClass", NullInt, "", nullptr, NullInt},
    {"JZGC", "主要清单", "Mainflag", true, "True", "TRUE", true},
    {"JZGC", "主要清单", "Mainflag", true, "True", "0", false},
    {"JZGC", "主要清单", "Mainflag", false, "False", "2", true},
    {"JZGC", "主要清单", "Mainflag", true, "True", "yes", false},
    {"JZGC", "主要清单", "Mainflag", false, "False", "fAlSe", false},
    // norm resources and norm fees: -1 is the empty value
    {"DEHL", "数量", "Quantity", -1.0, "", nullptr, -1.0},
    {"DEHL", "数量", "Quantity", 0.0, "0", "", -1.0},
    {"DEHL", "单价", "Price", 4.0, "4", "abc", -1.0},
    {"ZMQF", "费ID", "FeeID", int32_t{-1}, "", nullptr, int32_t{-1}},
    {"ZMQF", "费ID", "FeeID", int32_t{0}, "0", "", int32_t{-1}},
    {"ZMQF", "费率", "Rate", 0.0, "0", "1e3", 1000.0},
    {"ZMQF", "金额", "Total", -1.0, "", "-1", -1.0},
    // fee settings
    {"FLSZ", "管理费", "Overhead", 0.0, "0", "", -1.0},
    {"FLSZ", "管理费", "Overhead", -1.0, "", "0.5", 0.5},
    {"FLSZ", "费率ID", "RateID", int32_t{-1}, "", "", int32_t{-1}},
    {"FLSZ", "费率ID", "RateID", int32_t{0}, "0", nullptr, int32_t{0}},
    // summaries: Quantity is text, Level always shown, empty -1
    {"GCHZ", "合计", "Total", 0.0, "", "-0.5", -0.5},
    {"GCHZ", "Level", "Level", int32_t{0}, "0", "", int32_t{-1}},
    {"QTXM", "数量", "Quantity", std::string("12.5m"), "12.5m", nullptr, std::string("12.5m")},
    {"LXXM", "Level", "Level", int32_t{-1}, "-1", "x", int32_t{-1}},
    // other tables: Doubles hidden at 0.0, Int32 always shown
    {"ZYCL", "评审项", "EvaluationItem", true, "True", "0", false},
    {"ZYCL", "招标提供的材料", "IsZBCL", false, "False", "true", true},
    {"CJHZ", "人材机类别", "ResourceType", std::string("材料"), "材料", "机械", std::string("机械")},
    {"JGJX", "机械名称", "Name", std::string("挖掘机"), "挖掘机", nullptr, std::string("挖掘机")},
    {"JGJX", "单位", "Unit", std::string("台时"), "台时", nullptr, std::string("台时")},
    {"JGCL", "预算价", "YSPrice", 0.0, "", "12", 12.0},
    {"JXTB", "木柴", "Firewood", 3.25, "3.25", "", 0.0},
    {"PHB", "水灰比", "WaterCementRatio", std::string("0.5"), "0.5", "0.45", std::string("0.45")},
    {"SSL", "单价", "Price", -1.0, "-1", nullptr, -1.0},
    {"SDJ", "序号", "Code", std::string("A1"), "A1", "B2", std::string("B2")},
    {"SSLGX", "单价组成", "Fomulas", std::string("a+b"), "a+b", nullptr, std::string("a+b")},
};

void CheckConversions() {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(std::string(c.table) + " " + c.key + " -> " + (c.typed ? c.typed : "(as loaded)"));
        Bound b(c.table);
        const FieldDef& f = Field(KindOf(c.table), c.field);
        ASSERT_STREQ(f.KeyIn(c.table), c.key);
        Put(b.list->Item(b.list->Add())->Data(), f, c.stored);
        b.control->LoadToGrid();
        ASSERT_EQ(b.grid.ChildCount(nullptr), 1);
        EXPECT_EQ(b.Text(0, c.key), c.shown);
        if (c.typed) b.grid.SetCellText(b.Row(0), b.Col(c.key), c.typed);
        b.control->SaveFromGrid();
        ASSERT_EQ(b.list->Count(), 1);
        EXPECT_EQ(Get(b.list->Item(0)->Data(), f), c.saved);
    }
}

TEST_F(GridBinding, ConversionsPerFamily) { CheckConversions(); }

TEST_F(GridBinding, ConversionsIgnoreTheCLocale) {
    // The C locale as it was, put back however the test ends.
    struct LocaleGuard {
        std::string saved;
        ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
    } guard{std::setlocale(LC_ALL, nullptr) ? std::setlocale(LC_ALL, nullptr) : "C"};
    tovk::testing::TempDir locales;
    const bool ok = tovk::testing::UseCommaDecimalLocale(locales.path());
    ASSERT_TRUE(ok) << "could not set up the de_DE.UTF-8 locale";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    CheckConversions();
}

// What a user enters into a cell shows at once as saving and loading the grid shows
// it (a number as the grid formats it, the empty value as an empty cell); a text
// that is no number where the field holds one is refused.
TEST_F(GridBinding, AnEntryShowsWhatSavingAndLoadingShow) {
    size_t refused = 0;
    for (const Conversion& c : kConversions) {
        if (!c.typed) continue;
        SCOPED_TRACE(std::string(c.table) + " " + c.key + " <- " + c.typed);
        Bound b(c.table);
        const FieldDef& f = Field(KindOf(c.table), c.field);
        Put(b.list->Item(b.list->Add())->Data(), f, c.stored);
        b.control->LoadToGrid();
        const CellEntry e = b.control->EntryFor(b.Col(c.key), c.typed);
        EXPECT_FALSE(e.cut);
        if (e.refused) {
            ++refused;
            EXPECT_TRUE(f.type == FieldType::Double || f.type == FieldType::Int32);
            continue;
        }
        b.grid.SetCell(b.Row(0), b.Col(c.key), e.cell);
        const std::string shown = b.Text(0, c.key);
        b.control->SaveFromGrid();
        EXPECT_EQ(Get(b.list->Item(0)->Data(), f), c.saved);
        b.control->LoadToGrid();
        EXPECT_EQ(b.Text(0, c.key), shown);
    }
    EXPECT_EQ(refused, 5u);  // "1,234.5", "abc" three times, "x"
}

TEST_F(GridBinding, EntriesOfTheLockAndIdentityColumns) {
    Bound b("JZGC");
    const int lock = b.control->LockColumn, uid = b.control->UidColumn;
    EXPECT_EQ(b.control->EntryFor(lock, " 11 ").cell, GridCell(int32_t{11}));
    EXPECT_EQ(b.control->EntryFor(lock, "").cell, GridCell(int32_t{-1}));  // as saved
    EXPECT_TRUE(b.control->EntryFor(lock, "6a").refused);
    EXPECT_EQ(b.control->EntryFor(uid, "{x}").cell, GridCell(std::string("{x}")));
}

// Single-line fields take no control characters; multi-line fields (a bill item's
// name and features) keep their line breaks; every text is cut to what its field
// holds in GBK bytes, on a character boundary.
TEST_F(GridBinding, TextEntriesAreCleanedAndFitTheirField) {
    auto repeat = [](const char* s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        const char* key;
        std::string typed;
        std::string cell;
        bool cut;
    } cases[] = {
        {"项目编码", "5001\r\n01\t001\n", "5001 01 001", false},
        {"备注", "a\x01" "b\x7F\r", "a b ", false},
        {"项目特征", "1.部位：坝体\r\n2.强度\tC25\n3.级配\r\n\r\n", "1.部位：坝体\r\n2.强度 C25\n3.级配", false},
        {"项目名称", "闸门安装\t第二列\n第二行名称", "闸门安装 第二列\n第二行名称", false},
        {"项目编码", std::string(46, '5'), std::string(30, '5'), true},
        {"项目编码", std::string(28, '5') + "中", std::string(28, '5') + "中", false},
        {"项目编码", std::string(29, '5') + "中", std::string(29, '5'), true},  // no half character
        {"单位", repeat("立", 13), repeat("立", 10), true},
        {"单位", repeat("€", 21), repeat("€", 20), true},  // one GBK byte each
        {"项目特征", repeat("中", 1024), repeat("中", 1023), true},
    };
    Bound b("JZGC");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.typed.substr(0, 40));
        const CellEntry e = b.control->EntryFor(b.Col(c.key), c.typed);
        EXPECT_FALSE(e.refused);
        EXPECT_EQ(e.cut, c.cut);
        EXPECT_EQ(e.cell, GridCell(c.cell));
    }
}

TEST_F(GridBinding, TextsKeepTheirBytesAndAreCutToTheirWidth) {
    Bound b("JZGC");
    const RecordKind k = RecordKind::FBFX;
    const std::string zhong = Utf8ToGbk("中");
    std::string name2047;
    for (int i = 0; i < 1023; ++i) name2047 += zhong;
    name2047 += "a";
    ASSERT_EQ(name2047.size(), 2047u);
    // A stored text cut inside a character by another program: half a character.
    const std::string halfChar = "ab" + zhong.substr(0, 1);

    TFBFXRecord* rec = static_cast<TFBFXDataList&>(*b.list).Rec(b.list->Add());
    SetTextFieldRaw(b.list->Item(0)->Data(), Field(k, "Name"), name2047);
    for (auto* f : {&rec->Remark.len, &rec->Unit.len}) {  // written as stored, not through the cut
        f[0] = static_cast<uint8_t>(halfChar.size());
        std::memcpy(f + 1, halfChar.data(), halfChar.size());
    }
    b.control->LoadToGrid();
    EXPECT_EQ(ForDisplay(b.Text(0, "备注")), "ab\xEF\xBF\xBD");  // U+FFFD on screen
    b.grid.SetCellText(b.Row(0), b.Col("序号"), std::string(40, '7'));
    std::string long3000;
    for (int i = 0; i < 1500; ++i) long3000 += "中";
    b.grid.SetCellText(b.Row(0), b.Col("项目特征"), long3000);
    b.grid.SetCellText(b.Row(0), b.Col("单位"), "立方米");  // edited: no stray bytes remain
    b.control->SaveFromGrid();

    const uint8_t* out = b.list->Item(0)->Data();
    EXPECT_EQ(GetTextFieldRaw(out, Field(k, "Name")), name2047);
    EXPECT_EQ(GetTextFieldRaw(out, Field(k, "Remark")), halfChar);  // unedited: the bytes as stored
    EXPECT_EQ(GetTextFieldRaw(out, Field(k, "OrdCode")), std::string(30, '7'));
    EXPECT_EQ(GetTextFieldRaw(out, Field(k, "Attr")).size(), 2046u);  // 1023 whole characters
    EXPECT_EQ(GetTextField(out, Field(k, "Unit")), "立方米");
}

// ---- key lists ----

TEST_F(GridBinding, EachFamilyBindsItsKeyListAndNothingElse) {
    // The field keys of each grid family, less GUID, UID and FlagLock, which bind nothing.
    const std::map<std::string, std::vector<std::string>> lists = {
        {"JBXX", {"序号", "项目名称", "单位", "内容", "备注", "引用号", "必填项"}},
        {"FLSZ",
         {"序号", "费率名称", "措施费上限", "措施费下限", "管理费", "规费", "利润", "税金", "单价优惠", "费率ID", "备注",
          "引用号"}},
        {"GCHZ", {"序号", "项目名称", "单位", "合计", "备注", "引用号", "Level"}},
        {"QTXM", {"序号", "项目名称", "单位", "数量", "单价", "合计", "备注", "引用号", "Level"}},
        {"LXXM", {"序号", "项目名称", "型号规格", "单位", "数量", "单价", "合计", "备注", "引用号", "Level"}},
        {"JZGC", {"序号",   "项目编码", "类别",     "项目名称", "项目特征",        "单位",     "系数",
                  "计算公式", "数量",     "建安单价", "建安合价", "设备费单价",      "设备费合价", "人工费",
                  "材料费", "机械费",   "其他费",   "措施费",   "管理费",          "规费",     "利润",
                  "人工补差", "材料补差", "税金",     "单价优惠", "备注",            "变量",     "主要清单",
                  "单价组合", "定额ID",   "取费类别", "主要技术条款编码"}},
        {"DEHL", {"序号", "编码", "材料名称", "型号规格", "计量单位", "单价", "限价", "数量", "备注", "人材机类别"}},
        {"ZMQF", {"序号", "费用名称", "单位", "计算公式", "费率", "金额", "备注", "费ID"}},
        {"ZYCL",
         {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价", "限价", "材料补差", "特材", "备注", "评审项",
          "招标提供的材料", "参与评审的材料或设备"}},
        {"CJHZ",
         {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价", "限价", "材料补差", "特材", "备注",
          "人材机类别", "ResourceMark"}},
        {"JGCL",
         {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "供应单价", "预算价", "供应条件", "特材", "备注"}},
        {"JGJX", {"序号", "编码", "机械名称", "型号规格", "单位", "数量", "单价", "限价", "备注"}},
        {"PHB",
         {"序号", "编码", "混凝土强度", "水泥强度", "级配", "水灰比", "水泥", "砂", "石", "水", "掺合料", "外加剂", "单价",
          "补差", "备注"}},
        {"JXTB",
         {"序号", "编码", "机械名称", "型号规格", "一类费用", "人工", "汽油", "柴油", "电", "风", "水", "煤", "木柴",
          "二类费用", "合计", "补差", "备注"}},
        {"FDJ", {"序号", "名称", "单位", "计算公式", "合计", "备注"}},
        {"SSL", {"序号", "名称", "单位", "计算公式", "单价", "系数", "合计", "备注"}},
        {"SSLGX", {"序号", "名称", "单价组成", "单价"}},
    };
    for (const auto& [table, keys] : lists) {
        SCOPED_TRACE(table);
        auto list = CreateList(KindOf(table));
        auto c = MakeControl(table, list.get());
        std::multiset<std::string> got;
        for (const KeySlot& s : c->Slots()) got.insert(s.key);
        EXPECT_EQ(got, std::multiset<std::string>(keys.begin(), keys.end()));
        for (const char* none : {"GUID", "UID", "FlagLock", "", "木材"}) EXPECT_FALSE(c->BindKey(none, 1));
        // The list the column dialog offers for each grid of the family: these keys plus
        // exactly one identity key and the lock key.
        for (const char* grid : c->Family().gridNames) {
            SCOPED_TRACE(grid);
            std::multiset<std::string> offered;
            int identity = 0, lock = 0;
            for (std::string_view k : FieldKeyList(grid)) {
                if (k == "GUID" || k == "UID")
                    ++identity;
                else if (k == "FlagLock")
                    ++lock;
                else
                    offered.insert(std::string(k));
            }
            EXPECT_EQ(offered, got);
            EXPECT_EQ(identity, 1);
            EXPECT_EQ(lock, 1);
        }
    }
    EXPECT_TRUE(FieldKeyList("dataviewjbxx").empty());
    EXPECT_EQ(std::vector<std::string>(FieldKeyList("DataViewSSLGX").begin(), FieldKeyList("DataViewSSLGX").end()),
              (std::vector<std::string>{"序号", "名称", "单价组成", "单价", "GUID", "FlagLock"}));
}

TEST_F(GridBinding, BindColumnByCaptionMatchesGridNamesExactly) {
    TDEHLDataControl dehl;
    TJBXXDataList jbxxList;
    TJBXXDataControl jbxx(&jbxxList);
    BindColumnByCaption("DataViewJS_DEHL", "数量", 4, dehl);
    BindColumnByCaption("dataviewjbxx", "备注", 3, jbxx);  // wrong case: another grid
    BindColumnByCaption("DataViewlxxm", "备注", 3, jbxx);  // another family's grid
    BindColumnByCaption("DataViewjbxx", "备注 ", 3, jbxx);  // keys compare exactly
    BindColumnByCaption("DataViewjbxx", "UID", 3, jbxx);
    auto column = [](const TDataControl& c, std::string_view key) {
        for (const KeySlot& s : c.Slots())
            if (key == s.key) return s.column;
        return -1;
    };
    EXPECT_EQ(column(dehl, "数量"), 4);
    for (const KeySlot& s : jbxx.Slots()) EXPECT_EQ(s.column, kUnboundColumn) << s.key;
    EXPECT_EQ(jbxx.UidColumn, kUnboundColumn);
    BindColumnByCaption("DataViewjbxx", "备注", 3, jbxx);
    BindColumnByCaption("DataViewjbxx", "备注", 5, jbxx);  // the column handled last wins
    EXPECT_EQ(column(jbxx, "备注"), 5);
}

// ---- keys of bill rows ----

// A bill row made in the grid carries its identity's key in its 变量 cell; the save
// gives every row still without a key one (in the table and in its cell), keeps the
// keys rows have, never repeats a key of the part, and changes nothing the next time.
TEST_F(GridBinding, BillRowsCarryAKeyFromTheirMakingOn) {
    EXPECT_EQ(BillRowKey(StringToGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}")), "QD0123456789ABCDEF0123456789ABCDEF");

    Bound b("JZGC");
    auto& list = static_cast<TFBFXDataList&>(*b.list);
    const char* stored[] = {"", "报价软件-7", " ", "", ""};
    for (const char* key : stored) list.Rec(list.Add())->Variable.set(key);
    // The fourth row holds the key the fifth would take from its identity.
    list.Rec(3)->Variable.set(BillRowKey(list.Rec(4)->UID));
    const std::string taken = list.Rec(3)->Variable.get();
    b.control->LoadToGrid();
    b.control->AddRow();
    Guid made;
    ASSERT_TRUE(TryStringToGuid(b.Text(5, "UID"), made));
    EXPECT_EQ(b.Text(5, "变量"), BillRowKey(made));

    b.control->SaveFromGrid();
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Rec(0)->Variable.get(), BillRowKey(list.Rec(0)->UID));
    EXPECT_EQ(list.Rec(1)->Variable.get(), "报价软件-7");
    EXPECT_EQ(list.Rec(2)->Variable.get(), BillRowKey(list.Rec(2)->UID));
    EXPECT_EQ(list.Rec(3)->Variable.get(), taken);
    const std::string other = list.Rec(4)->Variable.get();
    EXPECT_NE(other, taken);
    EXPECT_EQ(other.size(), 34u);
    EXPECT_EQ(other.rfind("QD", 0), 0u);
    EXPECT_EQ(list.Rec(5)->Variable.get(), BillRowKey(made));
    std::set<std::string> keys;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(b.Text(i, "变量"), list.Rec(i)->Variable.get()) << i;
        keys.insert(list.Rec(i)->Variable.get());
    }
    EXPECT_EQ(keys.size(), 6u);

    b.control->SaveFromGrid();
    EXPECT_EQ(list.Rec(4)->Variable.get(), other);
    EXPECT_EQ(list.Rec(0)->Variable.get(), BillRowKey(list.Rec(0)->UID));
}

// ---- round trip ----

// A distinctive value for field number i of row r (never a family's empty value).
Value Distinct(const FieldDef& f, int r, int i) {
    switch (f.type) {
    case FieldType::Double: return (r + 1) * 100.0 + i + 0.25;
    case FieldType::Int32: return int32_t{(r + 1) * 10 + i};
    case FieldType::Bool: return (r + i) % 2 == 0;
    default: {
        std::string s = "值" + std::to_string(r) + "-" + std::to_string(i);
        return s.substr(0, static_cast<size_t>(f.Capacity()));
    }
    }
}

TEST_F(GridBinding, EveryControlSavesWhatItLoaded) {
    const char* tables[] = {"JBXX", "FLSZ", "GCHZ", "QTXM", "LXXM", "JZGC", "JDGC", "JSGC", "CSXM", "DEHL",
                            "ZMQF", "ZYCL", "CJHZ", "JGCL", "JGJX", "PHB",  "JXTB", "FDJ",  "SDJ",  "DDJ",
                            "SSL",  "SSLGX"};
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        Bound b(table);
        const RecordKindDef& def = KindDef(KindOf(table));
        const FieldDef& lock = Field(def.kind, "FlagLock");
        const FieldDef& uid = Field(def.kind, "UID");
        std::vector<Guid> uids;
        for (int r = 0; r < 3; ++r) {
            uint8_t* rec = b.list->Item(b.list->Add())->Data();
            for (size_t i = 0; i < def.fields.size(); ++i)
                if (def.fields[i].type != FieldType::Guid && &def.fields[i] != &lock)
                    Put(rec, def.fields[i], Distinct(def.fields[i], r, static_cast<int>(i)));
            SetIntField(rec, lock, r + 3);
            uids.push_back(GetGuidField(rec, uid));
        }
        b.control->LoadToGrid();
        b.control->SaveFromGrid();
        ASSERT_EQ(b.list->Count(), 3);
        auto fresh = CreateList(def.kind);
        const uint8_t* blank = fresh->Item(fresh->Add())->Data();
        for (int r = 0; r < 3; ++r) {
            const uint8_t* rec = b.list->Item(r)->Data();
            EXPECT_TRUE(SameGuid(GetGuidField(rec, uid), uids[static_cast<size_t>(r)]));
            EXPECT_EQ(GetIntField(rec, lock), r + 3);
            for (size_t i = 2; i < def.fields.size(); ++i) {
                const FieldDef& f = def.fields[i];
                SCOPED_TRACE(f.name);
                // Fields without a key in this table (spare fields included) are not
                // in the grid: they come back at their new-record values.
                const Value expect = f.KeyIn(table) ? Distinct(f, r, static_cast<int>(i)) : Get(blank, f);
                EXPECT_EQ(Get(rec, f), expect);
            }
        }
    }
}

// An empty number field holds the null marker. Its cell shows empty, and a row saved
// without an edit writes the marker back unchanged, every byte of the record, in
// every control. A lock holding the marker shows empty too and keeps its rules: the
// row stays editable and deletable on both sides.
TEST_F(GridBinding, TheNullMarkerShowsEmptyAndSavesBackByteForByte) {
    const char* tables[] = {"JBXX", "FLSZ", "GCHZ", "QTXM", "LXXM", "JZGC", "JDGC", "JSGC", "CSXM", "DEHL",
                            "ZMQF", "ZYCL", "CJHZ", "JGCL", "JGJX", "PHB",  "JXTB", "FDJ",  "SDJ",  "DDJ",
                            "SSL",  "SSLGX"};
    int numbers = 0;  // number fields seen, over every table (basic information has none)
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        Bound b(table);
        const RecordKindDef& def = KindDef(KindOf(table));
        const FieldDef& lock = Field(def.kind, "FlagLock");
        std::vector<std::string> before;
        for (int r = 0; r < 2; ++r) {
            TDataItem& item = *b.list->Item(b.list->Add());
            uint8_t* rec = item.Data();
            for (const KeySlot& s : b.control->Slots()) {
                if (s.field->type == FieldType::Double) SetDoubleField(rec, *s.field, NullDouble);
                if (s.field->type == FieldType::Int32) SetIntField(rec, *s.field, NullInt);
            }
            SetIntField(rec, lock, r == 0 ? NullInt : 6);
            // A bill row keeps its key; one without is given one when saved.
            if (def.kind == RecordKind::FBFX)
                SetTextField(rec, Field(def.kind, "Variable"), BillRowKey(GetGuidField(rec, Field(def.kind, "UID"))));
            before.emplace_back(reinterpret_cast<const char*>(rec), static_cast<size_t>(item.RecordSize()));
        }
        b.control->LoadToGrid();
        for (const KeySlot& s : b.control->Slots())
            if (s.field->type == FieldType::Double || s.field->type == FieldType::Int32) {
                ++numbers;
                EXPECT_EQ(b.grid.CellText(b.Row(0), s.column), "") << s.key;
            }
        EXPECT_EQ(b.grid.CellText(b.Row(0), b.control->LockColumn), "");
        // An empty lock would read 0, which takes no edits; the marker takes them.
        g_MaintenanceMode = false;
        for (bool tender : {true, false}) {
            g_SetInfo.TenderSide = tender;
            EXPECT_TRUE(b.control->MayEdit(b.Row(0), b.control->Slots().front().column));
        }
        b.control->SaveFromGrid();
        ASSERT_EQ(b.list->Count(), 2);
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.list->Item(r)->Data()), before[0].size()),
                      before[static_cast<size_t>(r)])
                << "row " << r;
    }
    EXPECT_GT(numbers, 100);
}

TEST_F(GridBinding, WithoutBoundKeysRowsSaveNewRecordValuesAndTheirLockAndIdentity) {
    TOOUnitDataList list;
    TGCHZDataControl c(&list);
    GridStore g("DataViewgchz");
    g.AddColumn(GridColumn{.name = "CxTLCGchz_Xh", .caption = "序号"});  // no field key, no Level column
    g.AddColumn(GridColumn{.name = "CxTLCGchz_Flaglock", .caption = "FlagLock"});
    g.AddColumn(GridColumn{.name = "CxTLCGchz_UID", .caption = "UID"});
    c.Bind(&g);
    BindGridColumns(c);
    for (int i = 0; i < 2; ++i) {
        TOOUnitRecord* rec = list.Rec(list.Add());
        rec->OrdCode.set("1");
        rec->Total = 5;
        rec->Level = 2;
        rec->FlagLock = 9;
    }
    const Guid first = list.Rec(0)->UID;
    c.LoadToGrid();
    ASSERT_EQ(g.ChildCount(nullptr), 2);
    EXPECT_EQ(g.CellText(g.FirstRow(), 0), "");
    c.SaveFromGrid();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Rec(0)->OrdCode.empty());
    EXPECT_EQ(list.Rec(0)->Total, NullDouble);
    EXPECT_EQ(list.Rec(0)->Level, 0);  // a grid without a Level column saves 0
    EXPECT_EQ(list.Rec(1)->FlagLock, 9);
    EXPECT_TRUE(SameGuid(list.Rec(0)->UID, first));
}

TEST_F(GridBinding, AGridWithoutLockOrIdentityColumnsLeavesThemUnbound) {
    TJBXXDataList list;
    TJBXXDataControl c(&list);
    GridStore g("DataViewjbxx");
    g.AddColumn(GridColumn{.name = "CxTLCXh", .caption = "序号", .fieldKey = "序号"});
    g.AddColumn(GridColumn{.name = "CxTLCName", .caption = "名称", .fieldKey = "项目名称"});
    c.Bind(&g);
    BindGridColumns(c);
    EXPECT_EQ(c.LockColumn, kUnboundColumn);
    EXPECT_EQ(c.UidColumn, kUnboundColumn);
    for (int i = 0; i < 3; ++i) list.Rec(list.Add())->OrdCode.set("7");
    c.LoadToGrid();
    c.SaveFromGrid();
    EXPECT_EQ(g.CellText(g.FirstRow(), 0), "7");  // column 0 was not overwritten by a GUID
    EXPECT_EQ(list.Rec(0)->OrdCode.get(), "7");
    EXPECT_EQ(list.Rec(0)->FlagLock, NullInt);  // the new-record value
    // Every row saved has an identity of its own, at every save.
    const auto identities = [&list] {
        std::set<std::string> ids;
        for (int32_t i = 0; i < list.Count(); ++i) ids.insert(GuidToString(list.Rec(i)->UID));
        return ids;
    };
    const std::set<std::string> first = identities();
    EXPECT_EQ(first.size(), 3u);
    EXPECT_FALSE(first.contains(GuidToString(Guid{})));
    c.SaveFromGrid();
    EXPECT_EQ(identities().size(), 3u);
}

TEST_F(GridBinding, ABadIdentityStopsTheSaveAtItsRow) {
    Bound b("JBXX");
    for (int i = 0; i < 5; ++i) b.list->Add();
    b.control->LoadToGrid();
    b.grid.SetCellText(b.Row(2), b.Col("UID"), "{not-a-guid}");
    EXPECT_THROW(b.control->SaveFromGrid(), ConvertError);
    EXPECT_EQ(b.list->Count(), 2);
    EXPECT_EQ(b.grid.ChildCount(nullptr), 5);
    EXPECT_EQ(b.Text(2, "UID"), "{not-a-guid}");
}

// ---- row commands ----

TEST_F(GridBinding, AddAndInsertPutANewIdentityAndTheSidesLock) {
    Bound b("QTXM");
    g_SetInfo.TenderSide = true;
    b.control->AddRow();
    g_SetInfo.TenderSide = false;
    b.control->AddRow();
    ASSERT_EQ(b.grid.ChildCount(nullptr), 2);
    EXPECT_EQ(b.Text(0, "FlagLock"), "6");
    EXPECT_EQ(b.Text(1, "FlagLock"), "11");
    Guid g;
    EXPECT_TRUE(TryStringToGuid(b.Text(1, "UID"), g));
    EXPECT_NE(b.Text(0, "UID"), b.Text(1, "UID"));
    EXPECT_EQ(b.grid.FocusedRow(), b.Row(1));
    ASSERT_EQ(b.grid.SelectedCount(), 1);
    EXPECT_EQ(b.grid.Selected(0), b.Row(1));

    b.control->InsertRow();  // before the focused row
    EXPECT_EQ(b.grid.FocusedRow(), b.Row(1));
    EXPECT_EQ(b.grid.ChildCount(nullptr), 3);
    b.grid.SetFocusedRow(nullptr);
    b.control->InsertRow();  // no focused row: appended
    EXPECT_EQ(b.grid.FocusedRow(), b.Row(3));
}

// Rows added together get what AddRow gives each (identity, the side's lock, a bill
// row's key), in one update: a view is reset once, and only the last row takes the
// focus and the selection.
TEST_F(GridBinding, AddRowsMakesEachRowAsAddRowDoesInOneUpdate) {
    struct Resets : GridObserver {
        int resets = 0, inserts = 0;
        void ResetEnd() override { ++resets; }
        void RowsInsertEnd() override { ++inserts; }
    } seen;
    g_SetInfo.TenderSide = false;
    Bound b("JZGC");
    b.control->AddRow();
    b.grid.AddObserver(&seen);
    std::vector<TreeNode> focused;
    b.grid.OnFocusedRowChanged = [&](TreeNode row) { focused.push_back(row); };
    const std::vector<TreeNode> rows = b.control->AddRows(3);
    b.grid.OnFocusedRowChanged = nullptr;
    b.grid.RemoveObserver(&seen);
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(b.grid.ChildCount(nullptr), 4);
    EXPECT_EQ(seen.resets, 1);
    EXPECT_EQ(seen.inserts, 0);
    EXPECT_EQ(focused, std::vector<TreeNode>{rows[2]});
    ASSERT_EQ(b.grid.SelectedCount(), 1);
    EXPECT_EQ(b.grid.Selected(0), rows[2]);
    std::set<std::string> ids{b.Text(0, "UID")};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(b.Row(i), rows[static_cast<size_t>(i - 1)]);
        EXPECT_EQ(b.Text(i, "FlagLock"), "11");
        Guid id;
        ASSERT_TRUE(TryStringToGuid(b.Text(i, "UID"), id));
        EXPECT_EQ(b.Text(i, "变量"), BillRowKey(id));
        ids.insert(b.Text(i, "UID"));
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_TRUE(b.control->AddRows(0).empty());
    EXPECT_EQ(b.grid.ChildCount(nullptr), 4);
}

// What the deletion rule did to a row: Removed, Blanked or Kept.
TEST_F(GridBinding, DeletionMatrix) {
    struct Case {
        const char* lock;
        // tendering side off / on maintenance, bidding side off / on
        const char* expect;
    } cases[] = {
        {"0", "KRKR"},  {"3", "KRKR"},  {"5", "KRKR"},  {"6", "RRBB"},   {"10", "RRBB"},  {"11", "KKRR"},
        {"20", "KKRR"}, {"21", "RRRR"}, {"-1", "RRRR"}, {"", "RRRR"},    {"abc", "RRRR"}, {" 7 ", "RRBB"},
    };
    FakeInteraction ui;
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) {
            g_SetInfo.TenderSide = k < 2;
            g_MaintenanceMode = k % 2 == 1;
            SCOPED_TRACE(std::string("lock '") + c.lock + "' case " + std::to_string(k));
            Bound b("JBXX");
            // Blanking empties the visible columns of type > 0 only.
            auto setType = [&](const char* key, int type, bool visible) {
                GridColumn col = b.grid.Column(b.Col(key));
                col.type = type;
                col.visible = visible;
                b.grid.SetColumn(b.Col(key), col);
            };
            setType("内容", 1, true);
            setType("备注", 2, false);
            setType("序号", 0, true);
            b.control->AddRow();
            b.grid.SetCellText(b.Row(0), b.Col("FlagLock"), c.lock);
            for (const char* key : {"内容", "备注", "序号"}) b.grid.SetCellText(b.Row(0), b.Col(key), "v");
            b.control->DeleteSelected();
            const char got = b.grid.ChildCount(nullptr) == 0  ? 'R'
                             : b.Text(0, "内容").empty()       ? 'B'
                                                              : 'K';
            EXPECT_EQ(got, c.expect[k]);
            if (got == 'B') {
                EXPECT_EQ(b.Text(0, "备注"), "v");
                EXPECT_EQ(b.Text(0, "序号"), "v");
            }
        }
    }
    for (const auto& m : ui.Messages()) {
        EXPECT_EQ(m.text, "确定删除选择行吗？");
        EXPECT_EQ(m.caption, "确认删除");
    }
}

TEST_F(GridBinding, DeleteSelectedAsksOnceAndTakesTheSelectionOfItsStart) {
    g_SetInfo.TenderSide = false;
    g_MaintenanceMode = false;
    FakeInteraction ui;
    Bound b("GCHZ");
    for (int i = 0; i < 5; ++i) b.control->AddRow();
    for (int i = 0; i < 5; ++i) b.grid.SetCellText(b.Row(i), b.Col("序号"), std::to_string(i));
    b.grid.SetCellText(b.Row(3), b.Col("FlagLock"), "6");  // a tendering-side row: blanked
    b.grid.ClearSelection();
    for (int i : {1, 3, 4, 0}) b.grid.SetSelected(b.Row(i), true);

    ui.Answer(MessageResult::No);
    b.control->DeleteSelected();
    EXPECT_EQ(b.grid.ChildCount(nullptr), 5);

    // The command ends by selecting the focused row only; select the four again.
    EXPECT_EQ(b.grid.SelectedCount(), 1);
    for (int i : {1, 3, 4, 0}) b.grid.SetSelected(b.Row(i), true);
    ui.Answer(MessageResult::Yes);
    b.control->DeleteSelected();
    ASSERT_EQ(ui.Messages().size(), 2u);
    ASSERT_EQ(b.grid.ChildCount(nullptr), 2);
    EXPECT_EQ(b.Text(0, "序号"), "2");
    EXPECT_EQ(b.Text(1, "序号"), "3");
    // The focus went to a remaining row, which is now the selection.
    ASSERT_NE(b.grid.FocusedRow(), nullptr);
    ASSERT_EQ(b.grid.SelectedCount(), 1);
    EXPECT_EQ(b.grid.Selected(0), b.grid.FocusedRow());

    // Nothing selected in a multi-select grid: no question, nothing removed.
    b.grid.ClearSelection();
    b.control->DeleteSelected();
    EXPECT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(b.grid.ChildCount(nullptr), 2);
}

TEST_F(GridBinding, DeleteAllKeepsOnlyProtectedRows) {
    g_SetInfo.TenderSide = true;
    g_MaintenanceMode = false;
    FakeInteraction ui;
    Bound b("FDJ");
    b.control->DeleteAll();  // no rows: no question
    EXPECT_TRUE(ui.Messages().empty());
    const char* locks[] = {"6", "11", "2", "", "13"};
    for (const char* l : locks) {
        b.control->AddRow();
        b.grid.SetCellText(b.grid.FocusedRow(), b.Col("FlagLock"), l);
    }
    int changed = 0;
    b.grid.OnDataChanged = [&] { ++changed; };
    b.control->DeleteAll();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "确定删除全部数据吗？");
    EXPECT_EQ(ui.Messages()[0].caption, "确认删除");
    ASSERT_EQ(b.grid.ChildCount(nullptr), 3);
    EXPECT_EQ(b.Text(0, "FlagLock"), "11");
    EXPECT_EQ(b.Text(1, "FlagLock"), "2");
    EXPECT_EQ(b.Text(2, "FlagLock"), "13");
    EXPECT_EQ(changed, 0);  // inside one update
}

// ---- editing rule ----

TEST_F(GridBinding, EditingRule) {
    struct Case {
        const char* lock;
        bool tender, bidding;  // outside maintenance mode
    } cases[] = {
        {"-1", true, true}, {"0", false, false}, {"1", true, false}, {"2", false, true},
        {"3", true, true},  {"5", true, true},   {"6", true, false}, {"11", true, true},
        {"", false, false}, {"abc", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        EXPECT_EQ(MayEditCell(c.lock, true, false, false, false), c.tender);
        EXPECT_EQ(MayEditCell(c.lock, false, false, false, false), c.bidding);
        EXPECT_TRUE(MayEditCell(c.lock, true, true, false, false));
        EXPECT_TRUE(MayEditCell(c.lock, false, true, false, false));
        EXPECT_FALSE(MayEditCell(c.lock, true, true, false, true));  // a locked column wins
        EXPECT_FALSE(MayEditCell(c.lock, false, true, true, false));  // so does a read-only grid
    }

    // Through a control: the lock comes from the row's lock column.
    Bound b("JBXX");
    g_SetInfo.TenderSide = false;
    g_MaintenanceMode = false;
    b.control->AddRow();  // lock 11
    const int name = b.Col("项目名称");
    EXPECT_TRUE(b.control->MayEdit(b.Row(0), name));
    b.grid.SetCellText(b.Row(0), b.Col("FlagLock"), "6");
    EXPECT_FALSE(b.control->MayEdit(b.Row(0), name));
    g_MaintenanceMode = true;
    EXPECT_TRUE(b.control->MayEdit(b.Row(0), name));
    GridColumn col = b.grid.Column(name);
    col.locked = true;
    b.grid.SetColumn(name, col);
    EXPECT_FALSE(b.control->MayEdit(b.Row(0), name));
}

// ---- layout changes ----

TEST_F(GridBinding, LayoutChangesRebindEveryFieldToItsOwnColumn) {
    Bound b("JBXX");
    for (int i = 0; i < 3; ++i) {
        TJBXXRecord* rec = static_cast<TJBXXDataList&>(*b.list).Rec(b.list->Add());
        rec->OrdCode.set("序" + std::to_string(i));
        rec->Unit.set("单" + std::to_string(i));
        rec->Remark.set("备" + std::to_string(i));
        rec->Content.set("内" + std::to_string(i));
        rec->FlagLock = 11 + i;
    }
    std::vector<Guid> uids;
    for (int i = 0; i < 3; ++i) uids.push_back(static_cast<TJBXXDataList&>(*b.list).Rec(i)->UID);
    b.control->LoadToGrid();

    // The column dialog moves the key 备注 onto the 单位 column and leaves the 备注
    // column without one; the keys 序号 and 内容 change columns; the lock and identity
    // columns move to the front and the lock column gets another caption.
    auto setKey = [&](const char* column, const char* key) {
        GridColumn c = b.grid.Column(b.Col(column));
        c.fieldKey = key;
        b.grid.SetColumn(b.Col(column), c);
    };
    setKey("单位", "备注");
    setKey("备注", "");
    setKey("序号", "内容");
    setKey("内容", "序号");
    b.grid.MoveColumn(b.Col("FlagLock"), 0);
    b.grid.MoveColumn(b.Col("UID"), 2);
    GridColumn lock = b.grid.Column(0);
    lock.caption = "锁定";
    b.grid.SetColumn(0, lock);
    BindGridColumns(*b.control);
    EXPECT_EQ(b.control->LockColumn, 0);
    EXPECT_EQ(b.control->UidColumn, 2);

    b.control->SaveFromGrid();
    b.control->LoadToGrid();
    b.control->SaveFromGrid();
    auto& list = static_cast<TJBXXDataList&>(*b.list);
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TJBXXRecord* rec = list.Rec(i);
        EXPECT_EQ(rec->Remark.get(), "单" + std::to_string(i));  // from the column now keyed 备注
        EXPECT_EQ(rec->Unit.get(), "");                          // no column carries 单位 now
        EXPECT_EQ(rec->OrdCode.get(), "内" + std::to_string(i));
        EXPECT_EQ(rec->Content.get(), "序" + std::to_string(i));
        EXPECT_EQ(rec->FlagLock, 11 + i);
        EXPECT_TRUE(SameGuid(rec->UID, uids[static_cast<size_t>(i)]));
    }
}

TEST(ColumnOrder, StableByOrderThenIndex) {
    // _Order values per current column; duplicates, gaps and out-of-range values.
    const int32_t orders[] = {2, 0, 0, 7, -1};
    EXPECT_EQ(StableColumnOrder(orders), (std::vector<int>{4, 1, 2, 0, 3}));
    EXPECT_TRUE(StableColumnOrder({}).empty());
}

// ---- the bill-item group ----

class BillGroup : public GridBinding {
protected:
    BillGroup() : bill(&table, &deqf, &dehl) {
        AddColumns(billGrid, bill);
        AddColumns(dehlGrid, dehl);
        AddColumns(deqfGrid, deqf);
        dehl.BindGrid(&dehlGrid);
        deqf.BindGrid(&deqfGrid);
        bill.BindGrid(&billGrid);
        BindGridColumns(dehl);
        BindGridColumns(deqf);
        BindGridColumns(bill);
    }
    static void AddColumns(GridStore& g, TDataControl& c) {
        for (const KeySlot& s : c.Slots()) g.AddColumn(GridColumn{.name = s.key, .caption = s.key, .fieldKey = s.key});
        g.AddColumn(GridColumn{.name = "FlagLock", .caption = "FlagLock"});
        g.AddColumn(GridColumn{.name = "UID", .caption = "uid"});
    }
    // A bill item with n norm resources and m norm fees; their text fields carry
    // bytes after the text, which a byte copy keeps.
    void AddItem(const char* code, int n, int m) {
        TFBFXDataItem* item = table.Items(table.Add());
        item->Data()->Code.set(code);
        for (int i = 0; i < n; ++i) {
            TDEHLRecord* r = item->DEHL().Rec(item->DEHL().Add());
            std::memset(r->Spe.text, 'x', sizeof r->Spe.text);
            r->Name.set(std::string(code) + "-料" + std::to_string(i));
            r->Quantity = i + 0.5;
            r->FlagLock = 13;
        }
        for (int i = 0; i < m; ++i) {
            TDEQFRecord* r = item->DEQF().Rec(item->DEQF().Add());
            r->Name.set(std::string(code) + "-费" + std::to_string(i));
            r->FeeID = i;
        }
    }
    static int Col(const GridStore& g, const char* key) { return g.FindColumnByName(key); }

    // The grids outlive the controls, as in the window.
    GridStore billGrid{"DataViewJZGC"};
    GridStore dehlGrid{"DataViewJZ_DEHL"};
    GridStore deqfGrid{"DataViewJZ_DEQF"};
    TFBFXDataList table;
    TDEHLDataControl dehl;
    TDEQFDataControl deqf;
    TFBFXDataControl bill;
};

TEST_F(BillGroup, NormRecordsFollowTheFocusAndSaveAsBytes) {
    AddItem("A", 3, 2);
    AddItem("B", 1, 0);
    // The stored bytes of the norm records, to compare after the save.
    std::vector<std::string> before;
    for (const auto& r : table.Items(0)->DEHL().ItemList())
        before.emplace_back(reinterpret_cast<const char*>(r->Data()), sizeof(TDEHLRecord));
    for (const auto& r : table.Items(0)->DEQF().ItemList())
        before.emplace_back(reinterpret_cast<const char*>(r->Data()), sizeof(TDEQFRecord));

    bill.LoadToGrid();
    EXPECT_EQ(dehlGrid.ChildCount(nullptr), 0);
    billGrid.FocusAndSelect(billGrid.Child(nullptr, 0));
    EXPECT_EQ(dehlGrid.ChildCount(nullptr), 3);
    EXPECT_EQ(deqfGrid.ChildCount(nullptr), 2);
    EXPECT_EQ(dehlGrid.CellText(dehlGrid.Child(nullptr, 2), Col(dehlGrid, "材料名称")), "A-料2");

    bill.SaveFromGrid();
    std::vector<std::string> after;
    for (const auto& r : table.Items(0)->DEHL().ItemList())
        after.emplace_back(reinterpret_cast<const char*>(r->Data()), sizeof(TDEHLRecord));
    for (const auto& r : table.Items(0)->DEQF().ItemList())
        after.emplace_back(reinterpret_cast<const char*>(r->Data()), sizeof(TDEQFRecord));
    EXPECT_EQ(after, before);
    EXPECT_EQ(table.Items(1)->DEHL().Count(), 1);
}

// A save rewrites the records where the table already holds them (no fresh memory
// for a table of the same size); a norm list grows with its rows.
TEST_F(BillGroup, SavesRewriteTheRecordsWhereTheyLie) {
    g_SetInfo.TenderSide = false;
    AddItem("A", 3, 2);
    AddItem("B", 1, 1);
    const auto where = [&] {
        std::vector<const void*> p;
        for (const auto& item : table.ItemList()) {
            const auto& bill = static_cast<const TFBFXDataItem&>(*item);
            p.push_back(bill.Data());
            for (const auto& r : bill.DEHL().ItemList()) p.push_back(r->Data());
            for (const auto& r : bill.DEQF().ItemList()) p.push_back(r->Data());
        }
        return p;
    };
    const std::vector<const void*> before = where();
    bill.LoadToGrid();
    billGrid.SetCellText(billGrid.Child(nullptr, 1), Col(billGrid, "项目编码"), "B2");
    bill.SaveFromGrid();
    EXPECT_EQ(where(), before);
    EXPECT_EQ(table.Items(1)->Data()->Code.get(), "B2");

    billGrid.FocusAndSelect(billGrid.Child(nullptr, 1));
    dehl.AddRow();
    deqfGrid.SetCellText(deqfGrid.Child(nullptr, 0), Col(deqfGrid, "费用名称"), "改");
    bill.SaveFromGrid();
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Items(0)->DEHL().Count(), 3);
    ASSERT_EQ(table.Items(1)->DEHL().Count(), 2);
    EXPECT_EQ(table.Items(1)->DEHL().Rec(0)->Name.get(), "B-料0");
    EXPECT_EQ(table.Items(1)->DEHL().Rec(1)->FlagLock, 11);
    EXPECT_EQ(table.Items(1)->DEQF().Rec(0)->Name.get(), "改");
}

TEST_F(BillGroup, SubGridEditsStayWithTheirRow) {
    g_SetInfo.TenderSide = false;
    AddItem("A", 3, 2);
    AddItem("B", 1, 1);
    bill.LoadToGrid();
    TreeNode a = billGrid.Child(nullptr, 0);
    TreeNode b = billGrid.Child(nullptr, 1);
    billGrid.FocusAndSelect(a);
    dehlGrid.SetCellText(dehlGrid.Child(nullptr, 1), Col(dehlGrid, "数量"), "9.5");
    billGrid.FocusAndSelect(b);
    EXPECT_EQ(dehlGrid.ChildCount(nullptr), 1);
    billGrid.FocusAndSelect(a);
    ASSERT_EQ(dehlGrid.ChildCount(nullptr), 3);
    EXPECT_EQ(dehlGrid.CellText(dehlGrid.Child(nullptr, 1), Col(dehlGrid, "数量")), "9.5");

    // A new bill row starts with empty sub-grids; norm rows added there go with it.
    bill.AddRow();
    EXPECT_EQ(dehlGrid.ChildCount(nullptr), 0);
    EXPECT_EQ(deqfGrid.ChildCount(nullptr), 0);
    dehl.AddRow();
    deqf.AddRow();
    deqf.AddRow();
    deqfGrid.SetCellText(deqfGrid.Child(nullptr, 0), Col(deqfGrid, "费用名称"), "新费");

    bill.SaveFromGrid();
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Items(0)->DEHL().Rec(1)->Quantity, 9.5);
    const TFBFXDataItem* added = table.Items(2);
    ASSERT_EQ(added->DEHL().Count(), 1);
    ASSERT_EQ(added->DEQF().Count(), 2);
    EXPECT_EQ(added->DEHL().Rec(0)->FlagLock, 11);
    EXPECT_EQ(added->DEQF().Rec(0)->Name.get(), "新费");
    EXPECT_EQ(added->DEQF().Rec(1)->FeeID, -1);
    EXPECT_FALSE(SameGuid(added->DEQF().Rec(0)->UID, added->DEQF().Rec(1)->UID));
}

TEST_F(BillGroup, SubGridsLetGoOfHoldersThatGo) {
    g_SetInfo.TenderSide = false;
    g_MaintenanceMode = false;
    FakeInteraction ui;
    AddItem("A", 3, 2);
    AddItem("B", 1, 1);
    bill.LoadToGrid();
    billGrid.FocusAndSelect(billGrid.Child(nullptr, 0));
    ASSERT_EQ(dehlGrid.ChildCount(nullptr), 3);

    // Deleting the shown row: the focus moves on and the sub-grids show B's records.
    billGrid.SetCellText(billGrid.Child(nullptr, 0), Col(billGrid, "FlagLock"), "11");
    bill.DeleteSelected();
    ASSERT_EQ(billGrid.ChildCount(nullptr), 1);
    EXPECT_EQ(dehlGrid.ChildCount(nullptr), 1);
    dehlGrid.SetCellText(dehlGrid.Child(nullptr, 0), Col(dehlGrid, "数量"), "4");

    // Saved and reloaded while B is shown: the sub-grids are emptied and detached.
    bill.SaveFromGrid();
    bill.LoadToGrid();
    EXPECT_EQ(dehl.Table(), nullptr);
    EXPECT_EQ(deqf.Table(), nullptr);
    EXPECT_EQ(dehlGrid.ChildCount(nullptr), 0);
    EXPECT_EQ(deqfGrid.ChildCount(nullptr), 0);
    dehl.AddRow();  // edits with nothing attached change no list
    dehl.DeleteAll();
    bill.SaveFromGrid();
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Items(0)->DEHL().Count(), 1);
    EXPECT_EQ(table.Items(0)->DEHL().Rec(0)->Quantity, 4.0);
}

TEST_F(BillGroup, ABadNormIdentityKeepsTheHolderAsItWas) {
    FakeInteraction ui;
    AddItem("A", 2, 0);
    bill.LoadToGrid();
    billGrid.FocusAndSelect(billGrid.Child(nullptr, 0));
    dehlGrid.SetCellText(dehlGrid.Child(nullptr, 0), Col(dehlGrid, "UID"), "");
    ASSERT_EQ(ui.Messages().size(), 1u);
    dehlGrid.SetCellText(dehlGrid.Child(nullptr, 1), Col(dehlGrid, "数量"), "8");
    bill.SaveFromGrid();
    ASSERT_EQ(table.Items(0)->DEHL().Count(), 2);
    EXPECT_EQ(table.Items(0)->DEHL().Rec(1)->Quantity, 1.5);
}

}  // namespace
}  // namespace tovk
