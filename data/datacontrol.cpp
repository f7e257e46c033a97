/*
 * Connects in-memory tables to tree grids in both directions. A static family says which grids and
 * field keys belong together and which numbers count as empty; the constructor turns it into key
 * slots, and the layout step gives those slots column positions. Loading walks the table and
 * writes cells through the slots, and saving walks the grid and writes the cells back into reused
 * records. The bill control hangs a holder with two norm lists on its rows and points the two
 * sub-grid controls at the focused row's lists, so those pointers must be dropped before a holder
 * is freed.
 */
#include "data/datacontrol.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/bill_keys.h"
#include "data/cell_entry.h"
#include "data/globals.h"
#include "data/user_interaction.h"

namespace tovk {
namespace {

// ---- the families: which grids use which keys, and their empty values ----
constexpr const char* kJBXXGrids[] = {"DataViewjbxx"};
constexpr const char* kFeeGrids[] = {"DataViewflsz"};
constexpr const char* kGCHZGrids[] = {"DataViewgchz"};
constexpr const char* kQTXMGrids[] = {"DataViewqtxm"};
constexpr const char* kLXXMGrids[] = {"DataViewlxxm"};
// One family serves several grids here, so the four grids share keys and empty values. A grid name
// must be in exactly the array of its own family: the name is what both the column binding and the
// key list look up.
constexpr const char* kFBFXGrids[] = {"DataViewJZGC", "DataViewJDGC", "DataViewJSGC", "DataViewCSXM"};
constexpr const char* kDEHLGrids[] = {"DataViewJZ_DEHL", "DataViewJD_DEHL", "DataViewJS_DEHL", "DataViewCS_DEHL"};
constexpr const char* kDEQFGrids[] = {"DataViewJZ_DEQF", "DataViewJD_DEQF", "DataViewJS_DEQF", "DataViewCS_DEQF"};
constexpr const char* kZYCLGrids[] = {"DataViewRcjzycl"};
constexpr const char* kCJHZGrids[] = {"DataViewRcjhz"};
constexpr const char* kJGCLGrids[] = {"DataViewRcjjgcl"};
constexpr const char* kJGJXGrids[] = {"DataViewRcjjgjx"};
constexpr const char* kPHBGrids[] = {"DataViewRcjphb"};
constexpr const char* kJXTBGrids[] = {"DataViewRcjjxtb"};
constexpr const char* kFSDGrids[] = {"DataViewFDJ", "DataViewSDJ", "DataViewDDJ"};
constexpr const char* kSSLGrids[] = {"DataViewSSL"};
constexpr const char* kSSLGXGrids[] = {"DataViewSSLGX"};

// Most tables: a Double of 0.0 is hidden and an empty cell stores 0.0; Int32 always
// shown, an empty cell stores -1.
constexpr ControlFamily Common(RecordKind kind, const char* table, std::span<const char* const> grids) {
    // The two trailing values work together: with hideEmptyInt false, the -1 stored for an empty
    // cell is shown as -1 after the next load.
    return {kind, table, grids, 0.0, false, -1};
}

// Each control keeps a reference to its family, not a copy, so these objects need static lifetime
// and must not become temporaries.
const ControlFamily kJBXX = Common(RecordKind::JBXX, "JBXX", kJBXXGrids);
const ControlFamily kFee{RecordKind::FeeCal, "FLSZ", kFeeGrids, -1.0, true, -1};
const ControlFamily kGCHZ = Common(RecordKind::OOUnit, "GCHZ", kGCHZGrids);
const ControlFamily kQTXM = Common(RecordKind::OOUnit, "QTXM", kQTXMGrids);
const ControlFamily kLXXM = Common(RecordKind::OOUnit, "LXXM", kLXXMGrids);
// Zero is empty for both number types here, so an Int32 of 0 leaves its cell blank and a blank
// cell saves 0 again.
const ControlFamily kFBFX{RecordKind::FBFX, "JZGC", kFBFXGrids, 0.0, true, 0};
const ControlFamily kDEHL{RecordKind::DEHL, "DEHL", kDEHLGrids, -1.0, true, -1};
const ControlFamily kDEQF{RecordKind::DEQF, "ZMQF", kDEQFGrids, -1.0, true, -1};
const ControlFamily kZYCL = Common(RecordKind::RCJUnit, "ZYCL", kZYCLGrids);
const ControlFamily kCJHZ = Common(RecordKind::RCJUnit, "CJHZ", kCJHZGrids);
const ControlFamily kJGCL = Common(RecordKind::RCJUnit, "JGCL", kJGCLGrids);
const ControlFamily kJGJX = Common(RecordKind::RCJUnit, "JGJX", kJGJXGrids);
const ControlFamily kPHB = Common(RecordKind::PHB, "PHB", kPHBGrids);
const ControlFamily kJXTB = Common(RecordKind::Construct, "JXTB", kJXTBGrids);
// Three grids read their keys from the one key table "FDJ", so a key added for that table becomes
// bindable in all three.
const ControlFamily kFSD = Common(RecordKind::FSD, "FDJ", kFSDGrids);
const ControlFamily kSSL = Common(RecordKind::SSL, "SSL", kSSLGrids);
const ControlFamily kSSLGX = Common(RecordKind::SSLGX, "SSLGX", kSSLGXGrids);

// The key lists the column-settings dialog offers, per family, in their fixed order.
constexpr const char* kJBXXKeys[] = {"序号", "项目名称", "单位", "内容", "备注", "引用号", "必填项", "GUID", "FlagLock"};
// Binding compares keys byte for byte, so an entry spelled differently from the field table's key
// can be offered but never takes a slot.
constexpr const char* kFeeKeys[] = {"序号", "费率名称", "措施费上限", "措施费下限", "管理费", "规费", "利润",
                                    "税金", "单价优惠", "费率ID", "备注", "引用号", "GUID", "FlagLock"};
constexpr const char* kGCHZKeys[] = {"序号", "项目名称", "单位", "合计", "备注", "引用号", "GUID", "FlagLock", "Level"};
constexpr const char* kQTXMKeys[] = {"序号", "项目名称", "单位", "数量", "单价", "合计",
                                     "备注", "引用号", "GUID", "FlagLock", "Level"};
constexpr const char* kLXXMKeys[] = {"序号", "项目名称", "型号规格", "单位", "数量", "单价",
                                     "合计", "备注", "引用号", "UID", "FlagLock", "Level"};
constexpr const char* kFBFXKeys[] = {"序号", "项目编码", "类别", "项目名称", "项目特征", "单位", "系数",
                                     "计算公式", "数量", "建安单价", "建安合价", "设备费单价", "设备费合价",
                                     "人工费", "材料费", "机械费", "其他费", "措施费", "管理费", "规费",
                                     "利润", "人工补差", "材料补差", "税金", "单价优惠", "备注", "变量",
                                     "主要清单", "单价组合", "定额ID", "取费类别", "主要技术条款编码", "GUID",
                                     "FlagLock"};
constexpr const char* kDEHLKeys[] = {"序号", "编码", "材料名称", "型号规格", "计量单位", "单价",
                                     "限价", "数量", "备注", "人材机类别", "GUID", "FlagLock"};
constexpr const char* kDEQFKeys[] = {"序号", "费用名称", "单位", "计算公式", "费率",
                                     "金额", "备注", "费ID", "GUID", "FlagLock"};
constexpr const char* kZYCLKeys[] = {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量",
                                     "单价", "限价", "材料补差", "特材", "备注", "评审项",
                                     "招标提供的材料", "参与评审的材料或设备", "GUID", "FlagLock"};
constexpr const char* kCJHZKeys[] = {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价", "限价",
                                     "材料补差", "特材", "备注", "人材机类别", "GUID", "FlagLock", "ResourceMark"};
constexpr const char* kJGCLKeys[] = {"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "供应单价",
                                     "预算价", "供应条件", "特材", "备注", "GUID", "FlagLock"};
constexpr const char* kJGJXKeys[] = {"序号", "编码", "机械名称", "型号规格", "单位", "数量",
                                     "单价", "限价", "备注", "GUID", "FlagLock"};
constexpr const char* kPHBKeys[] = {"序号", "编码", "混凝土强度", "水泥强度", "级配", "水灰比", "水泥", "砂", "石",
                                    "水", "掺合料", "外加剂", "单价", "补差", "备注", "GUID", "FlagLock"};
constexpr const char* kJXTBKeys[] = {"序号", "编码", "机械名称", "型号规格", "一类费用", "人工", "汽油",
                                     "柴油", "电", "风", "水", "煤", "木柴", "二类费用",
                                     "合计", "补差", "备注", "GUID", "FlagLock"};
constexpr const char* kFSDKeys[] = {"序号", "名称", "单位", "计算公式", "合计", "备注", "GUID", "FlagLock"};
constexpr const char* kSSLKeys[] = {"序号", "名称", "单位", "计算公式", "单价", "系数", "合计", "备注", "GUID", "FlagLock"};
constexpr const char* kSSLGXKeys[] = {"序号", "名称", "单价组成", "单价", "GUID", "FlagLock"};

// Pairs the grids of a family with their keys. Both spans only view the static arrays above and
// own nothing.
struct KeyListDef {
    std::span<const char* const> grids;
    std::span<const char* const> keys;
};
// Searched front to back with the first match winning, so a grid name listed under two entries
// would get the keys of the earlier one. A new family needs an entry here as well as a
// ControlFamily.
constexpr KeyListDef kKeyLists[] = {
    {kJBXXGrids, kJBXXKeys}, {kFeeGrids, kFeeKeys},   {kGCHZGrids, kGCHZKeys}, {kQTXMGrids, kQTXMKeys},
    {kLXXMGrids, kLXXMKeys}, {kFBFXGrids, kFBFXKeys}, {kDEHLGrids, kDEHLKeys}, {kDEQFGrids, kDEQFKeys},
    {kZYCLGrids, kZYCLKeys}, {kCJHZGrids, kCJHZKeys}, {kJGCLGrids, kJGCLKeys}, {kJGJXGrids, kJGJXKeys},
    {kPHBGrids, kPHBKeys},   {kJXTBGrids, kJXTBKeys}, {kFSDGrids, kFSDKeys},   {kSSLGrids, kSSLKeys},
    {kSSLGXGrids, kSSLGXKeys},
};

// Dereferences the lookup without a check, so name must exist in the field table of that kind. The
// callers ask for "FlagLock" and "UID", which every kind bound to a control therefore has to
// define.
const FieldDef& HeadField(RecordKind kind, const char* name) { return *KindDef(kind).Find(name); }

// Changes only the bytes A to Z. The bytes of a multi-byte UTF-8 character are all 0x80 or above
// and pass through untouched.
std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Words are tried before numbers, and anything that is neither gives false: "TRUE" and "2" are
// true, "0" and a blank text are false.
bool ReadBool(std::string_view text) {
    std::string_view t = TrimBlanks(text);
    if (SameAsciiNoCase(t, "true")) return true;
    if (SameAsciiNoCase(t, "false")) return false;
    std::optional<double> v = ParseNumber(t);
    return v && *v != 0.0;
}

// Stores GBK bytes in a text field. Bytes that fit are stored exactly as they are,
// so a text that another program cut inside a character saves back unchanged; a
// longer text is cut to the field's width on a character boundary.
void PutTextBytes(uint8_t* rec, const FieldDef& f, std::string_view gbk) {
    // Only a text that is too long takes the cutting path. One of exactly Capacity() bytes is
    // still copied whole below.
    if (gbk.size() > static_cast<size_t>(f.Capacity())) {
        SetTextFieldRaw(rec, f, gbk);
        return;
    }
    uint8_t* p = rec + f.offset;
    if (f.type == FieldType::Str) {
        // Str keeps its length in the first byte and the characters after it, so the length must
        // fit in one byte. Bytes behind the text are not cleared; they stay as the record had
        // them.
        p[0] = static_cast<uint8_t>(gbk.size());
        std::memcpy(p + 1, gbk.data(), gbk.size());
    } else {
        std::memcpy(p, gbk.data(), gbk.size());
        // A text that fills the field puts its zero at p[Capacity()], so the capacity must not
        // count the terminator.
        p[gbk.size()] = 0;
    }
}

// A cell as the binding reads it back: as it shows, except that a number reads as
// its value, also the null marker the grid shows empty, so that a field or a lock
// loaded with the marker saves back unchanged and keeps its row's lock rules.
std::string ReadBack(const ITreeList& grid, TreeNode row, int column) {
    // The typed value is taken from the variant rather than from the display text, because the
    // display of a null marker is empty and would be saved as the family's empty value.
    const GridCell& c = grid.Cell(row, column);
    if (const auto* d = std::get_if<double>(&c)) return FormatNumber(*d);
    if (const auto* i = std::get_if<int32_t>(&c)) return FormatInt(*i);
    return grid.CellText(row, column);
}

// Finds the lock and identity columns by the captions the form gives them.
void FindLockAndUid(TDataControl& c) {
    // Both positions are reset before the search, so a grid that has lost such a column does not
    // keep the position found in the previous layout.
    c.LockColumn = kUnboundColumn;
    c.UidColumn = kUnboundColumn;
    if (!c.Grid) return;
    const int n = c.Grid->ColumnCount();
    // Positions from 100 on are skipped because IsColumnBound would treat them as unbound anyway.
    for (int p = 0; p < n && p <= 99; ++p) {
        const std::string caption = AsciiLower(c.Grid->Column(p).formCaption);
        if (caption == "flaglock")
            c.LockColumn = p;
        else if (caption == "uid")
            c.UidColumn = p;
    }
}

}  // namespace

// The upper limit keeps kUnboundColumn, which is 100, outside the bound range.
bool IsColumnBound(int32_t index) { return index >= 0 && index <= 99; }

RowDeletion DeletionFor(std::string_view lockText, bool tenderSide, bool maintenanceMode) {
    // The unsigned cast sends every negative lock past the bands: -1 becomes 4294967295 and the
    // NullInt fallback becomes 2147483648, so both reach the final Remove. With a signed
    // comparison they would fall into the first band and be kept outside maintenance mode.
    const uint32_t lock = static_cast<uint32_t>(ParseInt32(lockText).value_or(NullInt));
    if (lock <= 5) return maintenanceMode ? RowDeletion::Remove : RowDeletion::Keep;
    // Each test relies on the ones before it having returned, so the bands must stay in ascending
    // order. A lock of 6 arrives here as 6..10, and one of 11 goes on to the next line.
    if (lock <= 10) return tenderSide ? RowDeletion::Remove : RowDeletion::Blank;
    if (lock <= 20) return tenderSide ? RowDeletion::Keep : RowDeletion::Remove;
    return RowDeletion::Remove;
}

bool MayEditCell(std::string_view lockText, bool tenderSide, bool maintenanceMode, bool gridReadOnly,
                 bool columnLocked) {
    // The grid and column locks are tested first, so maintenance mode lifts row locks but not
    // these two.
    if (gridReadOnly || columnLocked) return false;
    if (maintenanceMode) return true;
    // An unreadable lock counts as 0 and forbids editing, whereas DeletionFor lets the same text
    // through to Remove. A lock of 11, which new rows get on the bidding side, takes the default
    // and is editable on both sides.
    switch (ParseInt32(lockText).value_or(0)) {
    case 0: return false;
    case 1:
    case 6: return tenderSide;
    case 2: return !tenderSide;
    default: return true;
    }
}

// ---- TDataControl ----

TDataControl::TDataControl(const ControlFamily& family, TDataList* table) : table_(table), family_(family) {
    // Builds one slot for each field that has a key in the family's key table. All slots start
    // unbound, so nothing is shown or read until a layout is applied. FieldDef pointers are kept,
    // so the kind's field table must outlive the control.
    for (const FieldDef& f : KindDef(family.kind).fields) {
        // Identities never get a slot; they travel through UidColumn, where they can be checked
        // and renewed.
        if (f.type == FieldType::Guid) continue;
        if (const char* key = f.KeyIn(family.keyTable)) slots_.push_back(KeySlot{key, &f});
    }
}

TDataControl::~TDataControl() = default;

// The column is stored without a range check. A position outside 0..99 is accepted with true, yet
// every later use treats the slot as unbound.
bool TDataControl::BindKey(std::string_view key, int32_t column) {
    for (KeySlot& s : slots_)
        if (key == s.key) {
            s.column = column;
            return true;
        }
    return false;
}

void TDataControl::UnbindAll() {
    for (KeySlot& s : slots_) s.column = kUnboundColumn;
    LockColumn = kUnboundColumn;
    UidColumn = kUnboundColumn;
}

// Leaves the key slots alone: they keep their positions until BindGridColumns runs. A null grid is
// accepted and leaves the lock and identity columns unbound.
void TDataControl::Bind(ITreeList* grid) {
    Grid = grid;
    FindLockAndUid(*this);
}

// The grid name is tested before the key because families share key texts such as "备注"; without
// the test a column of one family's grid could bind in another family's control.
void BindColumnByCaption(std::string_view gridName, std::string_view key, int32_t column, TDataControl& control) {
    for (const char* name : control.Family().gridNames)
        if (gridName == name) {
            control.BindKey(key, column);
            return;
        }
}

// The returned span views static arrays and stays valid for the life of the program.
std::span<const char* const> FieldKeyList(std::string_view gridName) {
    for (const KeyListDef& list : kKeyLists)
        for (const char* name : list.grids)
            if (gridName == name) return list.keys;
    return {};
}

void BindGridColumns(TDataControl& control) {
    // Unbinding comes before the null test, so a control without a grid also loses its old
    // positions.
    control.UnbindAll();
    ITreeList* grid = control.Grid;
    if (!grid) return;
    const int n = grid->ColumnCount();
    // The ascending walk makes the later of two columns with the same key win, since each BindKey
    // call overwrites the position.
    for (int p = 0; p < n; ++p) BindColumnByCaption(grid->Name(), grid->Column(p).fieldKey, p, control);
    // UnbindAll has also dropped the lock and identity positions, so they must be found again
    // here.
    FindLockAndUid(control);
}

// Needs a grid and a bound slot; LoadRows checks the slot before calling. StoreField is the
// reverse conversion, and a change to one needs the matching change in the other.
void TDataControl::ShowField(TreeNode row, const KeySlot& slot, const uint8_t* rec) {
    const FieldDef& f = *slot.field;
    GridCell cell;
    switch (f.type) {
    case FieldType::Str:
    case FieldType::Text: cell = GbkToUtf8Lossless(GetTextFieldRaw(rec, f)); break;
    case FieldType::Double: {
        const double v = GetDoubleField(rec, f);
        // When the test fails the cell keeps its default, and the write at the end makes it an
        // empty cell. For example, 0.0 shows nothing in the common families but shows as a zero in
        // the fee settings, where only -1.0 is hidden.
        if (v != family_.emptyDouble) cell = v;
        break;
    }
    case FieldType::Int32: {
        const int32_t v = GetIntField(rec, f);
        if (!family_.hideEmptyInt || v != family_.emptyInt) cell = v;
        break;
    }
    case FieldType::Bool: cell = GetBoolField(rec, f); break;
    // Returns instead of breaking, so a Guid field would not overwrite its cell with an empty one.
    case FieldType::Guid: return;
    }
    Grid->SetCell(row, slot.column, std::move(cell));
}

// Unreadable numbers silently become the family's empty value here. Refusing bad input is the task
// of EntryFor, which runs when a text is entered.
void TDataControl::StoreField(uint8_t* rec, const KeySlot& slot, const std::string& text) const {
    const FieldDef& f = *slot.field;
    switch (f.type) {
    case FieldType::Str:
    case FieldType::Text: PutTextBytes(rec, f, Utf8ToGbkLossless(text)); break;
    case FieldType::Double: SetDoubleField(rec, f, ParseNumber(text).value_or(family_.emptyDouble)); break;
    case FieldType::Int32: SetIntField(rec, f, ParseInt32(text).value_or(family_.emptyInt)); break;
    case FieldType::Bool: SetBoolField(rec, f, ReadBool(text)); break;
    case FieldType::Guid: break;
    }
}

const FieldDef* TDataControl::FieldAt(int column) const {
    // Without this test a position of 100 would match the first slot that is still unbound, since
    // they all hold kUnboundColumn.
    if (!IsColumnBound(column)) return nullptr;
    for (const KeySlot& s : slots_)
        if (s.column == column) return s.field;
    return nullptr;
}

// Works out the new cell without touching the grid. When refused is set, cell is left at its
// default, so the caller has to test refused before using it.
CellEntry TDataControl::EntryFor(int column, std::string_view text) const {
    CellEntry e;
    const bool blank = TrimBlanks(text).empty();
    // The bound test matters when the grid has no lock column: LockColumn is then 100 and would
    // equal an unbound position passed in.
    if (IsColumnBound(column) && column == LockColumn) {
        // Blank gives -1 just as saving does, but an unreadable text is refused here where saving
        // would turn it into -1.
        const std::optional<int32_t> v = blank ? std::optional<int32_t>(-1) : ParseInt32(text);
        if (v)
            e.cell = *v;
        else
            e.refused = true;
        return e;
    }
    const FieldDef* f = FieldAt(column);
    // The identity column ends up here too. Its text is taken as typed, and a wrong GUID is only
    // noticed when the grid is saved.
    if (!f) {
        e.cell = std::string(text);
        return e;
    }
    switch (f->type) {
    case FieldType::Str:
    case FieldType::Text: {
        TextEntry t = EnterText(text, *f);
        e.cell = std::move(t.text);
        e.cut = t.cut;
        break;
    }
    case FieldType::Double: {
        // Blank is turned into the empty value and then hidden by the comparison below, so typing
        // the empty value itself also clears the cell. In the fee settings "-1" gives an empty
        // cell and "0" a shown zero; in the common families "0" gives an empty cell.
        const std::optional<double> v = blank ? std::optional<double>(family_.emptyDouble) : ParseNumber(text);
        if (!v)
            e.refused = true;
        else if (*v != family_.emptyDouble)
            e.cell = *v;
        break;
    }
    case FieldType::Int32: {
        // Where hideEmptyInt is false a blank entry does not stay blank: the cell receives
        // emptyInt, which is what a save and reload would show.
        const std::optional<int32_t> v = blank ? std::optional<int32_t>(family_.emptyInt) : ParseInt32(text);
        if (!v)
            e.refused = true;
        else if (!family_.hideEmptyInt || *v != family_.emptyInt)
            e.cell = *v;
        break;
    }
    case FieldType::Bool: e.cell = ReadBool(text); break;
    case FieldType::Guid: e.cell = std::string(text); break;
    }
    return e;
}

// Appends to whatever rows exist; clearing the grid first is left to LoadToGrid.
void TDataControl::LoadRows(const TDataList& table) {
    const FieldDef& lock = HeadField(family_.kind, "FlagLock");
    const FieldDef& uid = HeadField(family_.kind, "UID");
    for (const auto& item : table.ItemList()) {
        const uint8_t* rec = item->Data();
        TreeNode row = Grid->AppendRow();
        for (const KeySlot& s : slots_)
            if (IsColumnBound(s.column)) ShowField(row, s, rec);
        if (IsColumnBound(LockColumn)) Grid->SetCell(row, LockColumn, GetIntField(rec, lock));
        if (IsColumnBound(UidColumn)) Grid->SetCell(row, UidColumn, GuidToString(GetGuidField(rec, uid)));
        // The hook runs last, when the row's cells are complete.
        AfterRowLoaded(row, *item);
    }
}

// Needs a grid. Row n of the walk becomes item n of the table, and the bill control relies on this
// match when it writes keys back to the cells.
void TDataControl::SaveRows(TDataList& table) {
    const FieldDef& lock = HeadField(family_.kind, "FlagLock");
    const FieldDef& uid = HeadField(family_.kind, "UID");
    // The table's items are reused row by row, their records reset to the new-record
    // values, so that a save writes into memory already in use (the loaded file image,
    // the records of the last save) instead of allocating and first touching every
    // record anew. The items beyond the saved rows go at the end, also when a row
    // fails: the table then holds the rows saved so far, as a table rebuilt from empty
    // would.
    const std::unique_ptr<TDataItem> blank = table.NewItem();
    const auto recordSize = static_cast<size_t>(blank->RecordSize());
    // The destructor also runs when an exception leaves the loop. With five items in the table and
    // a bad identity in the third row, saved is 2 and the table is cut to two items; with three
    // good rows it is cut to three.
    struct DropRest {
        TDataList& table;
        int32_t saved = 0;
        ~DropRest() { table.Truncate(saved); }
    } rows{table};
    for (TreeNode row = Grid->FirstRow(); row; row = Grid->NextRow(row)) {
        // The identity is read first: a row whose identity is not a GUID adds nothing.
        Guid id{};
        const bool hasId = IsColumnBound(UidColumn);
        if (hasId) id = StringToGuid(Grid->CellText(row, UidColumn));
        TDataItem* item = nullptr;
        if (rows.saved < table.Count()) {
            item = table.Item(rows.saved);
            // This resets only the record's bytes. Anything else an item owns, such as the norm
            // lists of a bill item, still holds the last save's content until AfterRowSaved
            // replaces it.
            std::memcpy(item->Data(), blank->Data(), recordSize);
        } else {
            item = table.Item(table.Add());
        }
        // Counted before the fields are written, so from here on the item stays in the table even
        // if a later step throws.
        ++rows.saved;
        uint8_t* rec = item->Data();
        for (const KeySlot& s : slots_)
            if (IsColumnBound(s.column)) StoreField(rec, s, ReadBack(*Grid, row, s.column));
        // A lock column that shows nothing or something unreadable saves as -1, which leaves the
        // row editable and removable on both sides.
        if (IsColumnBound(LockColumn)) SetIntField(rec, lock, ParseInt32(ReadBack(*Grid, row, LockColumn)).value_or(-1));
        // A grid without an identity column still gives every row an identity of its
        // own, as a new record has.
        SetGuidField(rec, uid, hasId ? id : NewGuid());
        AfterRowSaved(row, *item);
    }
}

// The converted value is thrown away; only the exception matters. Running it before SaveRows turns
// a save that could stop half way through on a bad identity into one that does not start.
void TDataControl::CheckIdentities() const {
    if (!Grid || !IsColumnBound(UidColumn)) return;
    for (TreeNode row = Grid->FirstRow(); row; row = Grid->NextRow(row)) StringToGuid(Grid->CellText(row, UidColumn));
}

void TDataControl::LoadToGrid() {
    if (!Grid) return;
    const TreeListUpdate update(*Grid);
    // Must come before Clear, because clearing frees the row holders whose lists the sub-grids may
    // still be showing.
    BeforeRowsCleared();
    Grid->Clear();
    // Without a table the grid simply ends up empty, which is how DetachSubGrids blanks a
    // sub-grid.
    if (table_) LoadRows(*table_);
}

void TDataControl::SaveFromGrid() {
    if (!Grid || !table_) return;
    SaveRows(*table_);
}

// Counts a row command so that data-changed events during it are left to its end.
struct TDataControl::RowCommand {
    // A depth count instead of a flag keeps the state right if commands nest, and the destructor
    // lowers it again when a command throws.
    explicit RowCommand(TDataControl& c) : control(c) { ++control.rowCommandDepth_; }
    ~RowCommand() { --control.rowCommandDepth_; }
    RowCommand(const RowCommand&) = delete;
    RowCommand& operator=(const RowCommand&) = delete;
    TDataControl& control;
};

TreeNode TDataControl::NewRow(TreeNode before, bool focus) {
    // A null position means append, so InsertRow can pass the focused row without testing it.
    TreeNode row = before ? Grid->InsertRowBefore(before) : Grid->AppendRow();
    if (IsColumnBound(UidColumn)) Grid->SetCell(row, UidColumn, GuidToString(NewGuid()));
    // Lock 6 lets only the tendering side edit or remove the row; the bidding side can merely
    // blank it. Lock 11 can be edited by both sides but removed only by the bidding side.
    if (IsColumnBound(LockColumn)) Grid->SetCell(row, LockColumn, int32_t{g_SetInfo.TenderSide ? 6 : 11});
    // The identity must already be in its cell, since the bill control derives the row's key from
    // it. Focus comes after the hook so that focus handlers see the finished row.
    AfterRowMade(row);
    if (focus) Grid->FocusAndSelect(row);
    return row;
}

void TDataControl::AddRow() {
    if (!Grid) return;
    {
        // The inner block brings the depth back down before AfterRowCommand, so data-changed
        // events are handled normally again by the time the hook runs.
        RowCommand command(*this);
        NewRow(nullptr);
    }
    AfterRowCommand();
}

std::vector<TreeNode> TDataControl::AddRows(int count) {
    std::vector<TreeNode> rows;
    if (!Grid || count <= 0) return rows;
    rows.reserve(static_cast<size_t>(count));
    {
        // Declared before the update and therefore destroyed after it, so events raised as the
        // update ends still count as part of the command.
        RowCommand command(*this);
        // One update: a view follows the grid once, not row by row, and only the last
        // row takes the focus (a bill row's focus shows its norm rows).
        const TreeListUpdate update(*Grid);
        for (int i = 0; i < count; ++i) rows.push_back(NewRow(nullptr, i + 1 == count));
    }
    AfterRowCommand();
    return rows;
}

void TDataControl::InsertRow() {
    if (!Grid) return;
    {
        RowCommand command(*this);
        NewRow(Grid->FocusedRow());
    }
    AfterRowCommand();
}

RowDeletion TDataControl::DecideDeletion(TreeNode row) {
    // Without a lock column the text is empty, which DeletionFor answers with Remove: such a grid
    // has no protected rows.
    const std::string lock = IsColumnBound(LockColumn) ? ReadBack(*Grid, row, LockColumn) : std::string();
    const RowDeletion d = DeletionFor(lock, g_SetInfo.TenderSide, g_MaintenanceMode);
    if (d == RowDeletion::Blank) {
        for (int p = 0; p < Grid->ColumnCount(); ++p) {
            const GridColumn& c = Grid->Column(p);
            // Hidden columns, and columns whose type is not positive, keep their cells when a row
            // is blanked.
            if (c.visible && c.type > 0) Grid->SetCell(row, p, GridCell{});
        }
    }
    return d;
}

void TDataControl::RemoveRows(const std::vector<TreeNode>& rows) {
    if (rows.empty()) return;
    // All hooks run before the first deletion because they walk the rows' children and holders,
    // which must still exist.
    for (TreeNode row : rows) BeforeRowDeleted(row);
    Grid->DeleteRows(rows);
}

void TDataControl::DeleteSelected() {
    if (!Grid) return;
    std::vector<TreeNode> rows;
    // The selection is copied first, as removing rows and moving the focus can change it while the
    // command runs.
    for (int i = 0; i < Grid->SelectedCount(); ++i) rows.push_back(Grid->Selected(i));
    if (rows.empty() && !Grid->MultiSelect() && Grid->FocusedRow()) rows.push_back(Grid->FocusedRow());
    if (!rows.empty() && AskYesNo("确定删除选择行吗？", "确认删除") == MessageResult::Yes) {
        {
            RowCommand command(*this);
            // Each row once; rows inside a row that goes are not looked at again.
            std::unordered_set<TreeNode> done;
            std::vector<TreeNode> remove;
            for (TreeNode row : rows) {
                // A row already taken along by a removed ancestor is skipped, so its own lock is
                // not consulted. A child listed ahead of its parent is still judged by its own
                // lock first.
                if (!done.insert(row).second) continue;
                if (DecideDeletion(row) != RowDeletion::Remove) continue;
                remove.push_back(row);
                // Marks the whole subtree with an explicit stack, so deep nesting does not use up
                // the call stack.
                std::vector<TreeNode> stack{row};
                while (!stack.empty()) {
                    TreeNode n = stack.back();
                    stack.pop_back();
                    for (int i = 0; i < Grid->ChildCount(n); ++i) {
                        done.insert(Grid->Child(n, i));
                        stack.push_back(Grid->Child(n, i));
                    }
                }
            }
            RemoveRows(remove);
        }
        AfterRowCommand();
    }
    // Runs even when the question was answered with no, leaving the focused row as the selected
    // one.
    if (TreeNode focused = Grid->FocusedRow()) Grid->FocusAndSelect(focused);
}

void TDataControl::DeleteAll() {
    if (!Grid || Grid->ChildCount(nullptr) == 0) return;
    if (AskYesNo("确定删除全部数据吗？", "确认删除") != MessageResult::Yes) return;
    {
        RowCommand command(*this);
        const TreeListUpdate update(*Grid);
        std::vector<TreeNode> remove;
        // Only top-level rows are judged; child rows share the fate of their parent whatever their
        // own locks say.
        for (int i = Grid->ChildCount(nullptr) - 1; i >= 0; --i) {
            TreeNode row = Grid->Child(nullptr, i);
            if (DecideDeletion(row) == RowDeletion::Remove) remove.push_back(row);
        }
        RemoveRows(remove);
    }
    AfterRowCommand();
}

bool TDataControl::MayEdit(TreeNode row, int column) const {
    if (!Grid || !row || column < 0 || column >= Grid->ColumnCount()) return false;
    // The "-1" stands for no lock and is editable. An empty text would be read as 0 and forbid
    // editing in every grid without a lock column.
    const std::string lock = IsColumnBound(LockColumn) ? ReadBack(*Grid, row, LockColumn) : std::string("-1");
    return MayEditCell(lock, g_SetInfo.TenderSide, g_MaintenanceMode, Grid->ReadOnly(), Grid->Column(column).locked);
}

// Sorts positions instead of values. For orders {2, 0, 2, 1} the result is {1, 3, 0, 2}: the two
// columns with order 2 keep their present sequence because the sort is stable.
std::vector<int> StableColumnOrder(std::span<const int32_t> orders) {
    std::vector<int> order(orders.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return orders[static_cast<size_t>(a)] < orders[static_cast<size_t>(b)]; });
    return order;
}

// ---- TZMRecord ----

void TZMRecord::AssignDEHL(const TDEHLDataList* list) {
    // Cleared before the null test, so null empties the list. The source must not be the holder's
    // own list, which would be empty by the time it is copied.
    DEHL.Clear();
    if (!list) return;
    DEHL.Reserve(list->Count());
    for (const auto& item : list->ItemList()) DEHL.AppendCopy(item->Data());
}

// Works as AssignDEHL does, with the same rule about the source list.
void TZMRecord::AssignDEQF(const TDEQFDataList* list) {
    DEQF.Clear();
    if (!list) return;
    DEQF.Reserve(list->Count());
    for (const auto& item : list->ItemList()) DEQF.AppendCopy(item->Data());
}

// ---- the norm sub-grids ----

namespace {
// A sub-grid's save on a data change: an identity cell that is not a GUID leaves the
// holder's list as it was and says so; the edit stays in the grid.
template <class Control>
void SaveSubGrid(Control& c) {
    // Only ConvertError is turned into a message; any other exception goes on to the caller.
    try {
        c.SaveFromGrid();
    } catch (const ConvertError&) {
        ShowInfo("UID列的内容不是有效的GUID，定额行的修改未保存。");
    }
}
}  // namespace

// Starts without a list. Until SetList supplies one, loading only empties the grid and saving does
// nothing.
TDEHLDataControl::TDEHLDataControl() : TDataControl(kDEHL, nullptr) {}
TDEHLDataControl::~TDEHLDataControl() {
    // The handler captures this, so leaving it in place would let the grid call a destroyed
    // control.
    if (Grid) Grid->OnDataChanged = nullptr;
}

// Unlike Bind, this needs a non-null grid because it sets the grid's event directly.
void TDEHLDataControl::BindGrid(ITreeList* grid) {
    Bind(grid);
    grid->OnDataChanged = [this] {
        // During a row command the events are ignored and AfterRowCommand saves once, so a
        // half-made row is never written to the list.
        if (!InRowCommand()) SaveSubGrid(*this);
    };
}

void TDEHLDataControl::LoadToGrid() { TDataControl::LoadToGrid(); }

void TDEHLDataControl::SaveFromGrid() {
    if (!Grid || !table_) return;
    // Checking first keeps the list whole. With a bad identity in the second of three rows,
    // SaveRows alone would cut the list to one record; this way all three stay.
    CheckIdentities();
    SaveRows(*table_);
}

void TDEHLDataControl::AfterRowCommand() { SaveSubGrid(*this); }

// Mirrors the resource control above for the other norm list; a change to the save or event
// handling of one usually belongs in both.
TDEQFDataControl::TDEQFDataControl() : TDataControl(kDEQF, nullptr) {}
TDEQFDataControl::~TDEQFDataControl() {
    if (Grid) Grid->OnDataChanged = nullptr;
}

void TDEQFDataControl::BindGrid(ITreeList* grid) {
    Bind(grid);
    grid->OnDataChanged = [this] {
        if (!InRowCommand()) SaveSubGrid(*this);
    };
}

void TDEQFDataControl::LoadToGrid() { TDataControl::LoadToGrid(); }

// Same order as in the other sub-grid: all identities are checked before the first record is
// reset.
void TDEQFDataControl::SaveFromGrid() {
    if (!Grid || !table_) return;
    CheckIdentities();
    SaveRows(*table_);
}

void TDEQFDataControl::AfterRowCommand() { SaveSubGrid(*this); }

// ---- the bill-part grid ----

TFBFXDataControl::TFBFXDataControl(TFBFXDataList* table, TDEQFDataControl* deqf, TDEHLDataControl* dehl)
    : TDataControl(kFBFX, table), deqf_(deqf), dehl_(dehl) {}

// The sub-grid controls are not owned and not deleted here. They have to stay alive as long as
// this control can react to focus changes or delete rows.
TFBFXDataControl::~TFBFXDataControl() {
    if (Grid) Grid->OnFocusedRowChanged = nullptr;
}

void TFBFXDataControl::BindGrid(ITreeList* grid) {
    Bind(grid);
    grid->OnFocusedRowChanged = [this](TreeNode row) { BillRowFocused(row); };
}

void TFBFXDataControl::LoadToGrid() { TDataControl::LoadToGrid(); }

void TFBFXDataControl::SaveFromGrid() {
    TDataControl::SaveFromGrid();
    // The base save returns quietly when there is no grid or table, so the same test is needed
    // again before the table is used.
    if (!Grid || !table_) return;
    // The table's rows are the grid's rows in the order the save walked them.
    const std::vector<int32_t> given = GiveBillKeys(static_cast<TFBFXDataList&>(*table_));
    const int32_t column = KeyColumn();
    // The table already has its new keys at this point; without a bound key column only the cell
    // update is skipped.
    if (given.empty() || !IsColumnBound(column)) return;
    TreeNode row = Grid->FirstRow();
    int32_t index = 0;
    for (int32_t i : given) {
        // The row pointer only moves forward, so the indices must be ascending. For {1, 4} it
        // takes one step to row 1, writes, then three more to row 4.
        for (; index < i && row; ++index) row = Grid->NextRow(row);
        if (!row) break;
        Grid->SetCell(row, column, GbkToUtf8Lossless(static_cast<TFBFXDataList&>(*table_).Rec(i)->Variable.raw()));
    }
}

int32_t TFBFXDataControl::KeyColumn() const {
    // Wrapping the name in a string_view compares the characters; comparing the bare pointers
    // would not.
    for (const KeySlot& s : Slots())
        if (std::string_view(s.field->name) == "Variable") return s.column;
    return kUnboundColumn;
}

void TFBFXDataControl::AfterRowMade(TreeNode row) {
    const int32_t column = KeyColumn();
    // With no key column the new row gets its key at the next save instead.
    if (!IsColumnBound(column)) return;
    Guid uid;
    // Without a readable identity cell the key comes from a fresh GUID, so the row still gets one,
    // though not one tied to its saved identity.
    if (!IsColumnBound(UidColumn) || !TryStringToGuid(Grid->CellText(row, UidColumn), uid)) uid = NewGuid();
    Grid->SetCell(row, column, BillRowKey(uid));
}

void TFBFXDataControl::FreeRowHolders() {
    if (!Grid) return;
    // The sub-grids point into the holders, so they must let go before Clear frees them.
    DetachSubGrids();
    Grid->Clear();
}

void TFBFXDataControl::DetachSubGrids() {
    shown_ = nullptr;
    if (dehl_) {
        // The list is taken away before the reload, so a data-changed event raised while the grid
        // empties finds no table and saves nothing.
        dehl_->SetList(nullptr);
        dehl_->LoadToGrid();
    }
    if (deqf_) {
        deqf_->SetList(nullptr);
        deqf_->LoadToGrid();
    }
}

void TFBFXDataControl::BillRowFocused(TreeNode row) {
    // A null row leaves the sub-grids on the lists they already show.
    if (!row || !Grid) return;
    // The cast also gives null for a holder of another type, which is then replaced by a new
    // TZMRecord.
    auto* holder = dynamic_cast<TZMRecord*>(Grid->Holder(row));
    if (!holder) {
        auto made = std::make_unique<TZMRecord>();
        // The raw pointer is taken before the move, since the grid owns the holder afterwards.
        holder = made.get();
        Grid->SetHolder(row, std::move(made));
    }
    shown_ = holder;
    if (dehl_) {
        // The sub-grid edits the holder's list in place. Those edits reach the bill table only
        // when the bill grid is saved.
        dehl_->SetList(&holder->DEHL);
        dehl_->LoadToGrid();
    }
    if (deqf_) {
        deqf_->SetList(&holder->DEQF);
        deqf_->LoadToGrid();
    }
}

// The holder gets copies of the item's norm lists, so editing them leaves the table unchanged
// until the save. The cast relies on the constructor accepting only a TFBFXDataList.
void TFBFXDataControl::AfterRowLoaded(TreeNode row, const TDataItem& item) {
    const auto& bill = static_cast<const TFBFXDataItem&>(item);
    auto holder = std::make_unique<TZMRecord>();
    holder->AssignDEHL(&bill.DEHL());
    holder->AssignDEQF(&bill.DEQF());
    Grid->SetHolder(row, std::move(holder));
}

void TFBFXDataControl::AfterRowSaved(TreeNode row, TDataItem& item) {
    const auto* holder = dynamic_cast<const TZMRecord*>(Grid->Holder(row));
    auto& bill = static_cast<TFBFXDataItem&>(item);
    // The item may be one reused from the last save: its norm lists are replaced.
    if (!holder) {
        bill.DEHL().Clear();
        bill.DEQF().Clear();
        return;
    }
    // Norm records travel as bytes: they keep their UID, FlagLock and every field.
    bill.DEHL().CopyRecords(holder->DEHL);
    bill.DEQF().CopyRecords(holder->DEQF);
}

void TFBFXDataControl::BeforeRowsCleared() { DetachSubGrids(); }

void TFBFXDataControl::BeforeRowDeleted(TreeNode row) {
    // With no holder on display nothing can be left dangling, so the walk through the subtree is
    // skipped.
    if (!shown_) return;
    // The sub-grids let go of the lists of a holder that goes with the row (or with
    // one of its child rows).
    std::vector<TreeNode> stack{row};
    while (!stack.empty()) {
        TreeNode n = stack.back();
        stack.pop_back();
        // One match is enough to stop, because both sub-grids always show lists of the same
        // holder.
        if (Grid->Holder(n) == shown_) {
            DetachSubGrids();
            return;
        }
        for (int i = 0; i < Grid->ChildCount(n); ++i) stack.push_back(Grid->Child(n, i));
    }
}

// ---- the other tables ----

TJBXXDataControl::TJBXXDataControl(TJBXXDataList* table) : TDataControl(kJBXX, table) {}
TFeeDataControl::TFeeDataControl(TFeeCalDataList* table) : TDataControl(kFee, table) {}
// This control and the next two use the same record kind and list class. Only the family tells
// them apart, so passing the wrong table of that class would still compile.
TGCHZDataControl::TGCHZDataControl(TOOUnitDataList* table) : TDataControl(kGCHZ, table) {}
TQTXMDataControl::TQTXMDataControl(TOOUnitDataList* table) : TDataControl(kQTXM, table) {}
TLXXMDataControl::TLXXMDataControl(TOOUnitDataList* table) : TDataControl(kLXXM, table) {}
// The four controls from here also share one list class and differ only in their family's key
// table and grid names.
TZYCLDataControl::TZYCLDataControl(TRCJUnitDataList* table) : TDataControl(kZYCL, table) {}
TCJHZDataControl::TCJHZDataControl(TRCJUnitDataList* table) : TDataControl(kCJHZ, table) {}
TJGCLDataControl::TJGCLDataControl(TRCJUnitDataList* table) : TDataControl(kJGCL, table) {}
TJGJXDataControl::TJGJXDataControl(TRCJUnitDataList* table) : TDataControl(kJGJX, table) {}
TPHBDataControl::TPHBDataControl(TPHBCalDataList* table) : TDataControl(kPHB, table) {}
TConstructControl::TConstructControl(TConstructDataList* table) : TDataControl(kJXTB, table) {}
TFSDControl::TFSDControl(TFSDDataList* table) : TDataControl(kFSD, table) {}
TSSLControl::TSSLControl(TSSLDataList* table) : TDataControl(kSSL, table) {}
TSSLGXControl::TSSLGXControl(TSSLGXDataList* table) : TDataControl(kSSLGX, table) {}

}  // namespace tovk
