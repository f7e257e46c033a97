/*
 * Describes the bytes of each record kind by constant field tables and reads or writes a field
 * through its description. A FieldDef gives a field's name, type, offset, width, new-record
 * default and grid column keys; kKinds joins these tables to the record kinds, and kTables maps
 * table codes to kinds. The lookups lead from a table code to a kind and from a kind to a field,
 * which is then passed with the record to the accessor for its type. ApplyNewRecordDefaults walks
 * the same tables to prepare a new record.
 */
#include "data/fielddefs.h"

#include <cstddef>
#include <cstring>

#include "data/base/guid_util.h"

namespace tovk {
namespace {

// Both names fill the nul argument of the macros below. Null makes ApplyNewRecordDefaults store
// NullInt or NullDouble; Zero leaves the bytes alone. Only Int32 and Double fields react to Null,
// so the other types are given Zero.
constexpr bool Null = true;
constexpr bool Zero = false;

// Offset and width are taken from the record struct, so they follow a changed member by
// themselves, and #f makes the member's name the field name that Find looks for. Both numbers are
// cast to uint16_t and must stay below 65536. k with kt and k2 with k2t are the key pairs that
// KeyIn tries in turn.
#define FLD(R, f, T, nul, k, kt, k2, k2t)                                                                      \
    FieldDef {                                                                                                 \
        #f, FieldType::T, static_cast<uint16_t>(offsetof(R, f)), static_cast<uint16_t>(sizeof(R::f)), nul, k, \
            kt, k2, k2t                                                                                       \
    }
// The common head of every record.
#define HEAD(R) FLD(R, UID, Guid, Zero, nullptr, nullptr, nullptr, nullptr), \
                FLD(R, FlagLock, Int32, Null, nullptr, nullptr, nullptr, nullptr)
// A field with one key valid in every table of its kind.
#define PLAIN(R, f, T, nul, key) FLD(R, f, T, nul, key, nullptr, nullptr, nullptr)
// A field with one key valid in the given tables only.
#define ONLY(R, f, T, nul, key, tables) FLD(R, f, T, nul, key, tables, nullptr, nullptr)
// A stored field that is not bound to a grid column.
#define SPARE(R, f, T, nul) FLD(R, f, T, nul, nullptr, nullptr, nullptr, nullptr)

// UID has to stay the first member of the record, in this kind as in the others, because
// ApplyNewRecordDefaults writes the new GUID at byte 0. Name and Attr are the only Text fields in
// these tables; other strings are Str, which the text accessors handle by separate helpers. The
// two sub-tables of a bill item are not fields, since they live outside the record.
constexpr FieldDef kFBFX[] = {
    HEAD(TFBFXRecord),
    PLAIN(TFBFXRecord, OrdCode, Str, Zero, "序号"),
    PLAIN(TFBFXRecord, Code, Str, Zero, "项目编码"),
    PLAIN(TFBFXRecord, Type, Str, Zero, "类别"),
    PLAIN(TFBFXRecord, Name, Text, Zero, "项目名称"),
    PLAIN(TFBFXRecord, Attr, Text, Zero, "项目特征"),
    PLAIN(TFBFXRecord, Unit, Str, Zero, "单位"),
    PLAIN(TFBFXRecord, Fomulas, Str, Zero, "计算公式"),
    PLAIN(TFBFXRecord, Ratio, Double, Null, "系数"),
    PLAIN(TFBFXRecord, Quantity, Double, Null, "数量"),
    PLAIN(TFBFXRecord, Rate, Double, Null, "建安单价"),
    PLAIN(TFBFXRecord, Total, Double, Null, "建安合价"),
    PLAIN(TFBFXRecord, EquipmentRate, Double, Null, "设备费单价"),
    PLAIN(TFBFXRecord, EquipmentTotal, Double, Null, "设备费合价"),
    PLAIN(TFBFXRecord, Labor, Double, Null, "人工费"),
    PLAIN(TFBFXRecord, Machine, Double, Null, "材料费"),   // named Machine, shown as 材料费
    PLAIN(TFBFXRecord, Material, Double, Null, "机械费"),  // named Material, shown as 机械费
    PLAIN(TFBFXRecord, Other, Double, Null, "其他费"),
    PLAIN(TFBFXRecord, Measures, Double, Null, "措施费"),
    PLAIN(TFBFXRecord, Overhead, Double, Null, "管理费"),
    PLAIN(TFBFXRecord, Fees, Double, Null, "规费"),
    PLAIN(TFBFXRecord, Profit, Double, Null, "利润"),
    PLAIN(TFBFXRecord, Materialreserve, Double, Null, "材料补差"),
    PLAIN(TFBFXRecord, Taxes, Double, Null, "税金"),
    PLAIN(TFBFXRecord, RatePrivilege, Double, Null, "单价优惠"),
    PLAIN(TFBFXRecord, Remark, Str, Zero, "备注"),
    PLAIN(TFBFXRecord, Variable, Str, Zero, "变量"),
    PLAIN(TFBFXRecord, Mainflag, Bool, Zero, "主要清单"),
    PLAIN(TFBFXRecord, RateGroup, Str, Zero, "单价组合"),
    PLAIN(TFBFXRecord, DEID, Int32, Null, "定额ID"),
    PLAIN(TFBFXRecord, RateClass, Int32, Null, "取费类别"),
    PLAIN(TFBFXRecord, TechnicalTerm, Str, Zero, "主要技术条款编码"),
    PLAIN(TFBFXRecord, LaborReserve, Double, Null, "人工补差"),
};

// Describes the first sub-table of a bill item. Its code ZMQF appears in kKinds but not in
// kTables, so FindTable does not return it.
constexpr FieldDef kDEQF[] = {
    HEAD(TDEQFRecord),
    PLAIN(TDEQFRecord, OrdCode, Str, Zero, "序号"),
    PLAIN(TDEQFRecord, Name, Str, Zero, "费用名称"),
    PLAIN(TDEQFRecord, Unit, Str, Zero, "单位"),
    PLAIN(TDEQFRecord, Rate, Double, Null, "费率"),
    PLAIN(TDEQFRecord, Total, Double, Null, "金额"),
    PLAIN(TDEQFRecord, Remark, Str, Zero, "备注"),
    PLAIN(TDEQFRecord, Formula, Str, Zero, "计算公式"),
    PLAIN(TDEQFRecord, FeeID, Int32, Null, "费ID"),
};

constexpr FieldDef kDEHL[] = {
    HEAD(TDEHLRecord),
    PLAIN(TDEHLRecord, OrdCode, Str, Zero, "序号"),
    PLAIN(TDEHLRecord, Code, Str, Zero, "编码"),
    PLAIN(TDEHLRecord, Name, Str, Zero, "材料名称"),
    PLAIN(TDEHLRecord, Spe, Str, Zero, "型号规格"),
    PLAIN(TDEHLRecord, Unit, Str, Zero, "计量单位"),
    PLAIN(TDEHLRecord, Quantity, Double, Null, "数量"),
    PLAIN(TDEHLRecord, Price, Double, Null, "单价"),
    PLAIN(TDEHLRecord, LimitedPrice, Double, Null, "限价"),
    PLAIN(TDEHLRecord, Remark, Str, Zero, "备注"),
    PLAIN(TDEHLRecord, ResourceType, Str, Zero, "人材机类别"),
};

// FlagLock from HEAD is the one field here that starts as null. Required holds text, not a Bool,
// so it goes through the text accessors.
constexpr FieldDef kJBXX[] = {
    HEAD(TJBXXRecord),
    PLAIN(TJBXXRecord, OrdCode, Str, Zero, "序号"),
    PLAIN(TJBXXRecord, Name, Str, Zero, "项目名称"),
    PLAIN(TJBXXRecord, Unit, Str, Zero, "单位"),
    PLAIN(TJBXXRecord, Content, Str, Zero, "内容"),
    PLAIN(TJBXXRecord, Remark, Str, Zero, "备注"),
    PLAIN(TJBXXRecord, Variable, Str, Zero, "引用号"),
    PLAIN(TJBXXRecord, Required, Str, Zero, "必填项"),
};

#define FEE(f, T, nul, key) PLAIN(TFeeCalRecord, f, T, nul, key)
// A new row has null in its seven Double fields and in RateID, which keeps an empty rate apart
// from a rate of 0.
constexpr FieldDef kFeeCal[] = {
    HEAD(TFeeCalRecord),
    FEE(OrdCode, Str, Zero, "序号"),
    FEE(Name, Str, Zero, "费率名称"),
    FEE(MeasuresUpper, Double, Null, "措施费上限"),
    FEE(MeasuresLower, Double, Null, "措施费下限"),
    FEE(Overhead, Double, Null, "管理费"),
    FEE(Fees, Double, Null, "规费"),
    FEE(Profit, Double, Null, "利润"),
    FEE(Taxes, Double, Null, "税金"),
    FEE(RatePrivilege, Double, Null, "单价优惠"),
    FEE(RateID, Int32, Null, "费率ID"),
    FEE(Remark, Str, Zero, "备注"),
    FEE(Variable, Str, Zero, "引用号"),
};
#undef FEE

// Three tables share this layout, so each record has all the fields and the ONLY lists just limit
// where a key applies: Spe has the key 型号规格 in LXXM and none in QTXM. Quantity is text here but a
// Double in kFBFX, so code serving several kinds must go by the field's type, not its name.
constexpr FieldDef kOOUnit[] = {
    HEAD(TOOUnitRecord),
    PLAIN(TOOUnitRecord, OrdCode, Str, Zero, "序号"),
    PLAIN(TOOUnitRecord, Name, Str, Zero, "项目名称"),
    PLAIN(TOOUnitRecord, Unit, Str, Zero, "单位"),
    PLAIN(TOOUnitRecord, Total, Double, Null, "合计"),
    PLAIN(TOOUnitRecord, Remark, Str, Zero, "备注"),
    PLAIN(TOOUnitRecord, Variable, Str, Zero, "引用号"),
    ONLY(TOOUnitRecord, Quantity, Str, Zero, "数量", "QTXM LXXM"),
    ONLY(TOOUnitRecord, Price, Double, Null, "单价", "QTXM LXXM"),
    ONLY(TOOUnitRecord, Spe, Str, Zero, "型号规格", "LXXM"),
    PLAIN(TOOUnitRecord, Level, Int32, Zero, "Level"),  // new records start at 0, not null
};

// Two fields change their key with the table. For Name, KeyIn finds CJHZ in the first list and
// returns 材料名称; it misses JGJX there, finds it in the second list and returns 机械名称. Price has no
// key in JGCL, which has SupplyPrice and YSPrice instead.
constexpr FieldDef kRCJUnit[] = {
    HEAD(TRCJUnitRecord),
    PLAIN(TRCJUnitRecord, OrdCode, Str, Zero, "序号"),
    PLAIN(TRCJUnitRecord, Code, Str, Zero, "编码"),
    FLD(TRCJUnitRecord, Name, Str, Zero, "材料名称", "ZYCL CJHZ JGCL", "机械名称", "JGJX"),
    PLAIN(TRCJUnitRecord, Spe, Str, Zero, "型号规格"),
    FLD(TRCJUnitRecord, Unit, Str, Zero, "计量单位", "ZYCL CJHZ JGCL", "单位", "JGJX"),
    PLAIN(TRCJUnitRecord, Quantity, Double, Null, "数量"),
    ONLY(TRCJUnitRecord, Price, Double, Null, "单价", "ZYCL CJHZ JGJX"),
    ONLY(TRCJUnitRecord, LimitedPrice, Double, Null, "限价", "ZYCL CJHZ JGJX"),
    ONLY(TRCJUnitRecord, MaterialsBC, Double, Null, "材料补差", "ZYCL CJHZ"),
    ONLY(TRCJUnitRecord, TC, Str, Zero, "特材", "ZYCL CJHZ JGCL"),
    PLAIN(TRCJUnitRecord, Remark, Str, Zero, "备注"),
    ONLY(TRCJUnitRecord, SupplyPrice, Double, Null, "供应单价", "JGCL"),
    ONLY(TRCJUnitRecord, YSPrice, Double, Null, "预算价", "JGCL"),
    ONLY(TRCJUnitRecord, SupplyCondition, Str, Zero, "供应条件", "JGCL"),
    ONLY(TRCJUnitRecord, ResourceType, Str, Zero, "人材机类别", "CJHZ"),
    FLD(TRCJUnitRecord, EvaluationItem, Bool, Zero, "评审项", "ZYCL", nullptr, nullptr),
    FLD(TRCJUnitRecord, IsZBCL, Bool, Zero, "招标提供的材料", "ZYCL", nullptr, nullptr),
    FLD(TRCJUnitRecord, IsPSCLORSB, Bool, Zero, "参与评审的材料或设备", "ZYCL", nullptr, nullptr),
    ONLY(TRCJUnitRecord, ResourceMark, Bool, Zero, "ResourceMark", "CJHZ"),
};

// SpareText and SpareValue have no key in any table, yet SpareValue is still set to null in a new
// record like the other Double fields.
constexpr FieldDef kPHB[] = {
    HEAD(TPHBRecord),
    PLAIN(TPHBRecord, OrdCode, Str, Zero, "序号"),
    PLAIN(TPHBRecord, Code, Str, Zero, "编码"),
    PLAIN(TPHBRecord, ConcreteStrength, Str, Zero, "混凝土强度"),
    PLAIN(TPHBRecord, CementStrength, Str, Zero, "水泥强度"),
    PLAIN(TPHBRecord, Grading, Str, Zero, "级配"),
    PLAIN(TPHBRecord, WaterCementRatio, Str, Zero, "水灰比"),
    PLAIN(TPHBRecord, Cement, Double, Null, "水泥"),
    PLAIN(TPHBRecord, Sand, Double, Null, "砂"),
    PLAIN(TPHBRecord, Pebble, Double, Null, "石"),
    PLAIN(TPHBRecord, Water, Double, Null, "水"),
    PLAIN(TPHBRecord, Admixture, Double, Null, "掺合料"),
    PLAIN(TPHBRecord, Additive, Double, Null, "外加剂"),
    PLAIN(TPHBRecord, Price, Double, Null, "单价"),
    PLAIN(TPHBRecord, ConcreteBC, Double, Null, "补差"),
    PLAIN(TPHBRecord, Remark, Str, Zero, "备注"),
    SPARE(TPHBRecord, SpareText, Str, Zero),
    SPARE(TPHBRecord, SpareValue, Double, Null),
};

// Shown in no grid: no keys.
#define NOKEY(R, f, T, nul) FLD(R, f, T, nul, nullptr, nullptr, nullptr, nullptr)
// KeyIn gives nullptr for these fields in every table; they are reached by name through Find.
constexpr FieldDef kPHBCL[] = {
    HEAD(TPHBCLRecord),
    NOKEY(TPHBCLRecord, Code, Str, Zero),
    NOKEY(TPHBCLRecord, Unit, Str, Zero),
    NOKEY(TPHBCLRecord, LimitedPrice, Double, Null),
    NOKEY(TPHBCLRecord, MaterialsBC, Double, Null),
};

constexpr FieldDef kConstruct[] = {
    HEAD(TConstructRecord),
    PLAIN(TConstructRecord, OrdCode, Str, Zero, "序号"),
    PLAIN(TConstructRecord, Code, Str, Zero, "编码"),
    PLAIN(TConstructRecord, Name, Str, Zero, "机械名称"),
    PLAIN(TConstructRecord, Spe, Str, Zero, "型号规格"),
    SPARE(TConstructRecord, SpareText, Str, Zero),
    PLAIN(TConstructRecord, FirstKindCost, Double, Null, "一类费用"),
    PLAIN(TConstructRecord, Labour, Double, Null, "人工"),
    PLAIN(TConstructRecord, Gasoline, Double, Null, "汽油"),
    PLAIN(TConstructRecord, Diesel, Double, Null, "柴油"),
    PLAIN(TConstructRecord, Electricity, Double, Null, "电"),
    PLAIN(TConstructRecord, Wind, Double, Null, "风"),
    PLAIN(TConstructRecord, Water, Double, Null, "水"),
    PLAIN(TConstructRecord, Coal, Double, Null, "煤"),
    PLAIN(TConstructRecord, Firewood, Double, Null, "木柴"),
    PLAIN(TConstructRecord, SecondKindCost, Double, Null, "二类费用"),
    PLAIN(TConstructRecord, Total, Double, Null, "合计"),
    PLAIN(TConstructRecord, MachineBC, Double, Null, "补差"),
    PLAIN(TConstructRecord, Remark, Str, Zero, "备注"),
    SPARE(TConstructRecord, SpareValue, Double, Null),
};

// Has the fields of kPHBCL except MaterialsBC, so Find returns nullptr for that name here.
constexpr FieldDef kConstructCL[] = {
    HEAD(TConstructCLRecord),
    NOKEY(TConstructCLRecord, Code, Str, Zero),
    NOKEY(TConstructCLRecord, Unit, Str, Zero),
    NOKEY(TConstructCLRecord, LimitedPrice, Double, Null),
};
#undef NOKEY

// In the price and process tables the first text is Code, shown under 序号.
constexpr FieldDef kFSD[] = {
    HEAD(TFSDRecord),
    PLAIN(TFSDRecord, Code, Str, Zero, "序号"),
    PLAIN(TFSDRecord, Name, Str, Zero, "名称"),
    PLAIN(TFSDRecord, Unit, Str, Zero, "单位"),
    PLAIN(TFSDRecord, Fomulas, Str, Zero, "计算公式"),
    PLAIN(TFSDRecord, Total, Double, Null, "合计"),
    PLAIN(TFSDRecord, Remark, Str, Zero, "备注"),
};

// Adds Price and Ratio to the fields of kFSD. The structs are separate, so a FieldDef of one kind
// must not be used on a record of the other, even where the names agree.
constexpr FieldDef kSSL[] = {
    HEAD(TSSLRecord),
    PLAIN(TSSLRecord, Code, Str, Zero, "序号"),
    PLAIN(TSSLRecord, Name, Str, Zero, "名称"),
    PLAIN(TSSLRecord, Unit, Str, Zero, "单位"),
    PLAIN(TSSLRecord, Fomulas, Str, Zero, "计算公式"),
    PLAIN(TSSLRecord, Price, Double, Null, "单价"),
    PLAIN(TSSLRecord, Ratio, Double, Null, "系数"),
    PLAIN(TSSLRecord, Total, Double, Null, "合计"),
    PLAIN(TSSLRecord, Remark, Str, Zero, "备注"),
};

// Fomulas has the key 单价组成 here, not 计算公式 as in kFSD and kSSL, so the key of a column cannot be
// derived from the field name alone.
constexpr FieldDef kSSLGX[] = {
    HEAD(TSSLGXRecord),
    PLAIN(TSSLGXRecord, Code, Str, Zero, "序号"),
    PLAIN(TSSLGXRecord, Name, Str, Zero, "名称"),
    PLAIN(TSSLGXRecord, Fomulas, Str, Zero, "单价组成"),
    PLAIN(TSSLGXRecord, Price, Double, Null, "单价"),
};

#undef SPARE
#undef ONLY
#undef PLAIN
#undef HEAD
#undef FLD

// Indexed by RecordKind.
const RecordKindDef kKinds[kRecordKindCount] = {
    {RecordKind::JBXX, "TJBXXDataItem", 1120, 0, "JBXX", kJBXX},
    {RecordKind::FeeCal, "TFeeCalDataItem", 664, 0, "FLSZ", kFeeCal},
    {RecordKind::OOUnit, "TOOUnitDataItem", 1152, 1, "GCHZ QTXM LXXM", kOOUnit},
    {RecordKind::FBFX, "TFBFXDataItem", 5504, 0, "JZGC JDGC JSGC CSXM", kFBFX},
    {RecordKind::DEQF, "TDEQFDataItem", 864, 0, "ZMQF", kDEQF},
    {RecordKind::DEHL, "TDEHLDataItem", 704, 0, "DEHL", kDEHL},
    {RecordKind::RCJUnit, "TRCJUnitDataItem", 1024, 2, "ZYCL CJHZ JGCL JGJX", kRCJUnit},
    {RecordKind::PHB, "TPHBDataItem", 560, 0, "PHB", kPHB},
    {RecordKind::PHBCL, "TPHBCLDataItem", 88, 0, "PHBCL", kPHBCL},
    {RecordKind::Construct, "TConstructDataItem", 976, 0, "JXTB", kConstruct},
    {RecordKind::ConstructCL, "TConstructCLDataItem", 80, 0, "JXTBCL", kConstructCL},
    {RecordKind::FSD, "TFSDDataItem", 848, 0, "FDJ SDJ DDJ", kFSD},
    {RecordKind::SSL, "TSSLDataItem", 864, 0, "SSL", kSSL},
    {RecordKind::SSLGX, "TSSLGXDataItem", 576, 0, "SSLGX", kSSLGX},
};

// Several codes lead to one kind: JZGC, JDGC, JSGC and CSXM are all bill tables. ZMQF and DEHL do
// not appear because their rows are stored inside bill items.
constexpr TableDef kTables[] = {
    {"JBXX", RecordKind::JBXX},     {"FLSZ", RecordKind::FeeCal},     {"GCHZ", RecordKind::OOUnit},
    {"QTXM", RecordKind::OOUnit},   {"LXXM", RecordKind::OOUnit},     {"JZGC", RecordKind::FBFX},
    {"JDGC", RecordKind::FBFX},     {"JSGC", RecordKind::FBFX},       {"CSXM", RecordKind::FBFX},
    {"ZYCL", RecordKind::RCJUnit},  {"CJHZ", RecordKind::RCJUnit},    {"JGCL", RecordKind::RCJUnit},
    {"JGJX", RecordKind::RCJUnit},  {"PHB", RecordKind::PHB},         {"PHBCL", RecordKind::PHBCL},
    {"JXTB", RecordKind::Construct}, {"JXTBCL", RecordKind::ConstructCL}, {"FDJ", RecordKind::FSD},
    {"SDJ", RecordKind::FSD},       {"DDJ", RecordKind::FSD},         {"SSL", RecordKind::SSL},
    {"SSLGX", RecordKind::SSLGX},
};
// Adding or removing a row without changing this number stops the build.
static_assert(std::size(kTables) == 22);

}  // namespace

// Compares whole words, so JXTB is not found in a list that holds only JXTBCL. Looking for LXXM in
// "QTXM LXXM", the first word spans 0 to 4 and differs; i becomes 5, j becomes 9, and the second
// word matches.
bool TableListHas(const char* list, std::string_view table) {
    if (!list) return false;
    std::string_view l(list);
    size_t i = 0;
    while (i < l.size()) {
        size_t j = l.find(' ', i);
        if (j == std::string_view::npos) j = l.size();
        if (l.substr(i, j - i) == table) return true;
        i = j + 1;
    }
    return false;
}

// A key without a table list holds in every table, so the null test must come before TableListHas,
// which answers false for null. The first key wins when both apply.
const char* FieldDef::KeyIn(std::string_view table) const {
    if (key && (!keyTables || TableListHas(keyTables, table))) return key;
    if (key2 && (!key2Tables || TableListHas(key2Tables, table))) return key2;
    return nullptr;
}

// The match is exact, spelling included: the formula field is Fomulas in kFBFX but Formula in
// kDEQF. The pointer leads into the static tables and stays valid for the whole run.
const FieldDef* RecordKindDef::Find(std::string_view fieldName) const {
    for (const FieldDef& f : fields)
        if (fieldName == f.name) return &f;
    return nullptr;
}

// Indexes by the enum value without a search, so the rows of kKinds must keep the order of
// RecordKind, and kind must be one of its values.
const RecordKindDef& KindDef(RecordKind kind) { return kKinds[static_cast<int>(kind)]; }

std::span<const TableDef> ProjectTables() { return kTables; }

const TableDef* FindTable(std::string_view code) {
    for (const TableDef& t : kTables)
        if (code == t.code) return &t;
    return nullptr;
}

// memcpy lets the field be read from a plain byte buffer at any alignment and without breaking
// aliasing rules. Like the other numeric accessors, this one does not look at f.type, so f must be
// a Double field of this record's kind.
double GetDoubleField(const uint8_t* rec, const FieldDef& f) {
    double v;
    std::memcpy(&v, rec + f.offset, sizeof v);
    return v;
}
void SetDoubleField(uint8_t* rec, const FieldDef& f, double v) { std::memcpy(rec + f.offset, &v, sizeof v); }
// An unset field comes back as NullInt, just as stored, so test for it before calculating.
int32_t GetIntField(const uint8_t* rec, const FieldDef& f) {
    int32_t v;
    std::memcpy(&v, rec + f.offset, sizeof v);
    return v;
}
void SetIntField(uint8_t* rec, const FieldDef& f, int32_t v) { std::memcpy(rec + f.offset, &v, sizeof v); }
// Any byte other than 0 counts as true, while SetBoolField stores exactly 1.
bool GetBoolField(const uint8_t* rec, const FieldDef& f) { return rec[f.offset] != 0; }
void SetBoolField(uint8_t* rec, const FieldDef& f, bool v) { rec[f.offset] = v ? 1 : 0; }
Guid GetGuidField(const uint8_t* rec, const FieldDef& f) {
    Guid g;
    std::memcpy(&g, rec + f.offset, sizeof g);
    return g;
}
void SetGuidField(uint8_t* rec, const FieldDef& f, const Guid& g) { std::memcpy(rec + f.offset, &g, sizeof g); }

// A Str field 51 bytes wide is handed to its helper with 50, a Text field of that width with all
// 51. The result is a string_view that owns nothing; copy it before the record is changed or
// destroyed.
std::string_view GetTextFieldRaw(const uint8_t* rec, const FieldDef& f) {
    if (f.type == FieldType::Str) return textfield::StrRaw(rec + f.offset, f.width - 1);
    return textfield::TextRaw(reinterpret_cast<const char*>(rec + f.offset), f.width);
}
// Takes GBK bytes, while SetTextField takes UTF-8; text in the wrong encoding would be stored as
// other characters.
size_t SetTextFieldRaw(uint8_t* rec, const FieldDef& f, std::string_view gbk) {
    if (f.type == FieldType::Str) return textfield::StrSetRaw(rec + f.offset, f.width - 1, gbk);
    return textfield::TextSetRaw(reinterpret_cast<char*>(rec + f.offset), f.width, gbk);
}
std::string GetTextField(const uint8_t* rec, const FieldDef& f) {
    if (f.type == FieldType::Str) return textfield::StrGet(rec + f.offset, f.width - 1);
    return textfield::TextGet(reinterpret_cast<const char*>(rec + f.offset), f.width);
}
bool SetTextField(uint8_t* rec, const FieldDef& f, std::string_view utf8) {
    if (f.type == FieldType::Str) return textfield::StrSet(rec + f.offset, f.width - 1, utf8);
    return textfield::TextSet(reinterpret_cast<char*>(rec + f.offset), f.width, utf8);
}

// Expects a zeroed record, as the item constructor gives for a null init, and touches only the UID
// and the fields marked Null. In an OOUnit record FlagLock becomes NullInt, Total and Price become
// NullDouble, and Level stays 0.
void ApplyNewRecordDefaults(uint8_t* rec, RecordKind kind) {
    Guid g = NewGuid();
    std::memcpy(rec, &g, sizeof g);
    for (const FieldDef& f : KindDef(kind).fields) {
        if (!f.nullOnNew) continue;
        if (f.type == FieldType::Int32) SetIntField(rec, f, NullInt);
        else if (f.type == FieldType::Double) SetDoubleField(rec, f, NullDouble);
    }
}

}  // namespace tovk
