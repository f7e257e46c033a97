#include "reports/data/bill_reports.h"

#include <array>
#include <unordered_set>

#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/records.h"
#include "reports/data/report_rows.h"

namespace tovk {

using namespace report_rows;

namespace {

// Blank rows of an empty part: the building works' form has fewer rows per page.
constexpr int kBlankRowsJZGC = 12;
constexpr int kBlankRowsOther = 18;
// Blank detail rows under each blank main row of the composition reports.
constexpr int kBlankResourceRows = 11;
constexpr int kBlankFeeRows = 1;

// The bill row's kind as a number; nothing for a text kind ("部", "清", ...).
std::optional<int32_t> KindNumber(const TFBFXRecord& r) { return ParseInt32(r.Type.get()); }

// "类别" of the composition reports: the Type text, with the numbers named in
// names (number -> name) replaced.
template <size_t N>
std::string MappedKind(const TFBFXRecord& r, const std::array<std::pair<int32_t, const char*>, N>& names) {
    std::string type = r.Type.get();
    if (auto n = ParseInt32(type))
        for (const auto& [number, name] : names)
            if (*n == number) return name;
    return type;
}

// The four bill parts in report order.
std::array<TFBFXDataList*, 4> Parts(TYQDataBase& db) { return {&db.JZGC(), &db.JDGC(), &db.JSGC(), &db.CSXM()}; }

}  // namespace

// ---- shared field lists ----

MemDataSet& TFBFXBaseReport::CreateMainDataSet() {
    return Define(DataSet(), {{"UID", kText},         {"FlagLock", kInt},    {"序号", kText},
                              {"项目编码", kText},    {"类别", kText},       {"名称", kMemo},
                              {"项目特征", kMemo},    {"单位", kText},       {"计算公式", kText},
                              {"系数", kNumber},      {"数量", kNumber},     {"建安单价", kNumber},
                              {"建安合价", kNumber},  {"设备费单价", kNumber}, {"设备费合价", kNumber},
                              {"人工费", kNumber},    {"材料费", kNumber},   {"机械费", kNumber},
                              {"其他费", kNumber},    {"措施费", kNumber},   {"管理费", kNumber},
                              {"规费", kNumber},      {"利润", kNumber},     {"材料补差", kNumber},
                              {"人工补差", kNumber},  {"税金", kNumber},     {"单价优惠", kNumber},
                              {"备注", kText},        {"变量", kText},       {"主要清单", kBool},
                              {"单价组合", kText},    {"定额ID", kInt},      {"取费类别", kInt},
                              {"主要技术条款编码", kText}, {"ID", kInt}});
}

MemDataSet& TFBFXBaseReport::CreateNormFeeDataSet() {
    return Define(DataSet(kNormFeeDataSet), {{"UID", kText},
                                             {"FlagLock", kInt},
                                             {"序号", kText},
                                             {"费率名称", kText},
                                             {"单位", kText},
                                             {"费率值", kNumber},
                                             {"金额", kNumber},
                                             {"备注", kText},
                                             {"PID", kInt}});
}

MemDataSet& TFBFXBaseReport::CreateNormResourceDataSet() {
    return Define(DataSet(kNormResourceDataSet), {{"UID", kText},
                                                  {"FlagLock", kInt},
                                                  {"序号", kText},
                                                  {"编码", kText},
                                                  {"材料名称", kText},
                                                  {"型号规格", kText},
                                                  {"计量单位", kText},
                                                  {"数量", kNumber},
                                                  {"单价", kNumber},
                                                  {"限价", kNumber},
                                                  {"备注", kText},
                                                  {"人材机类别", kText},
                                                  {"PID", kInt}});
}

void TFBFXBaseReport::CreateDataSets() {
    CreateMainDataSet();
    CreateNormFeeDataSet();
    CreateNormResourceDataSet();
}

void TFBFXBaseReport::AppendMain(const TFBFXRecord& r, const std::string& kind, std::optional<int32_t> id,
                                 const std::string* ordCode) {
    Row row(DataSet());
    row.Key(r)
        .Text("序号", ordCode ? *ordCode : r.OrdCode.get())
        .Text("项目编码", r.Code.get())
        .Text("类别", kind)
        .Text("名称", r.Name.get())
        .Text("项目特征", r.Attr.get())
        .Text("单位", r.Unit.get())
        .Text("计算公式", r.Fomulas.get())
        .Number("系数", r.Ratio)
        .Number("数量", r.Quantity)
        .Number("建安单价", r.Rate)
        .Number("建安合价", r.Total)
        .Number("设备费单价", r.EquipmentRate)
        .Number("设备费合价", r.EquipmentTotal)
        .Number("人工费", r.Labor)
        // The record's Machine holds what the grids show as 材料费, Material what they
        // show as 机械费.
        .Number("材料费", r.Machine)
        .Number("机械费", r.Material)
        .Number("其他费", r.Other)
        .Number("措施费", r.Measures)
        .Number("管理费", r.Overhead)
        .Number("规费", r.Fees)
        .Number("利润", r.Profit)
        .Number("材料补差", r.Materialreserve)
        .Number("人工补差", r.LaborReserve)
        .Number("税金", r.Taxes)
        .Number("单价优惠", r.RatePrivilege)
        .Text("备注", r.Remark.get())
        .Text("变量", r.Variable.get())
        .Bool("主要清单", r.Mainflag != 0)
        .Text("单价组合", r.RateGroup.get())
        .Int("定额ID", r.DEID)
        .Int("取费类别", r.RateClass)
        .Text("主要技术条款编码", r.TechnicalTerm.get());
    if (id) row.Int("ID", *id);
    row.Post();
}

void TFBFXBaseReport::AppendDetails(const TFBFXDataItem& item, int32_t pid) {
    MemDataSet& resources = DataSet(kNormResourceDataSet);
    const TDEHLDataList& dehl = item.DEHL();
    for (int32_t i = 0; i < dehl.Count(); ++i) {
        const TDEHLRecord& r = *dehl.Rec(i);
        Row(resources)
            .Key(r)
            .Text("序号", r.OrdCode.get())
            .Text("编码", r.Code.get())
            .Text("材料名称", r.Name.get())
            .Text("型号规格", r.Spe.get())
            .Text("计量单位", r.Unit.get())
            .Number("数量", r.Quantity)
            .Number("单价", r.Price)
            .Number("限价", r.LimitedPrice)
            .Text("备注", r.Remark.get())
            .Text("人材机类别", r.ResourceType.get())
            .Int("PID", pid)
            .Post();
    }
    MemDataSet& fees = DataSet(kNormFeeDataSet);
    const TDEQFDataList& deqf = item.DEQF();
    for (int32_t i = 0; i < deqf.Count(); ++i) {
        const TDEQFRecord& r = *deqf.Rec(i);
        Row(fees)
            .Key(r)
            .Text("序号", r.OrdCode.get())
            .Text("费率名称", r.Name.get())
            .Text("单位", r.Unit.get())
            .Number("费率值", r.Rate)
            .Number("金额", r.Total)
            .Text("备注", r.Remark.get())
            .Int("PID", pid)
            .Post();
    }
}

void TFBFXBaseReport::AppendBlankMain(int count, const std::string& kind) {
    for (int i = 0; i < count; ++i) Row(DataSet()).Text("类别", kind).Post();
}

void TFBFXBaseReport::AppendBlankComposition(int32_t nextId) {
    // The blank rows carry identities after the last real row, so that their detail
    // rows attach to them and to nothing else.
    for (const char* kind : {"清", "定"}) {
        const int32_t id = nextId++;
        Row(DataSet()).Text("类别", kind).Int("ID", id).Post();
        for (int i = 0; i < kBlankResourceRows; ++i) Row(DataSet(kNormResourceDataSet)).Int("PID", id).Post();
        for (int i = 0; i < kBlankFeeRows; ++i) Row(DataSet(kNormFeeDataSet)).Int("PID", id).Post();
    }
}

// ---- the bill of one part ----

void TFBFXPartReport::FillPart(TFBFXDataList& table, bool keepTextKind, int blankRows) {
    CreateDataSets();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TFBFXRecord& r = *table.Rec(i);
        const std::string type = r.Type.get();
        const std::optional<int32_t> number = ParseInt32(type);
        const bool divisionOrBill =
            number ? (*number >= 1 && *number <= 9) : (type == "部" || type == "清" || type == "暂" || type == "费");
        if (!divisionOrBill) continue;
        // A number is named by its kind; a text kind is kept only by the building works.
        const std::string kind = number || !keepTextKind ? NodeKindAbbrev(type) : type;
        AppendMain(r, kind, i);
    }
    if (table.Count() == 0) AppendBlankMain(blankRows, "清");
}

void TJZGCReport::FillData() { FillPart(Project()->JZGC(), true, kBlankRowsJZGC); }
void TJDGCReport::FillData() { FillPart(Project()->JDGC(), false, kBlankRowsOther); }
void TJSGCReport::FillData() { FillPart(Project()->JSGC(), false, kBlankRowsOther); }
void TCSXMReport::FillData() { FillPart(Project()->CSXM(), false, kBlankRowsOther); }

// ---- unit-price composition ----

namespace {

// The leading ASCII digits of a norm's unit ("100m3" -> 100); 1 when there are none
// or when they read 0 ("0.5t"), so that a share is never divided by zero.
double UnitDivisor(std::string_view unit) {
    double divisor = 0;
    size_t i = 0;
    for (; i < unit.size() && unit[i] >= '0' && unit[i] <= '9'; ++i) divisor = divisor * 10 + (unit[i] - '0');
    return (i == 0 || divisor == 0) ? 1 : divisor;
}

// The composition of the open bill row: built from the norms that follow it, written
// into its "单价组合" when the next row that is no norm arrives.
class Composition {
public:
    explicit Composition(MemDataSet& main) : main_(main), field_(main.FieldIndex("单价组合")) {}

    // Called for each record before its main row (of identity id) is appended.
    void Before(const TFBFXRecord& r, int32_t id) {
        const std::optional<int32_t> kind = KindNumber(r);
        const bool norm = kind && (*kind == 10 || *kind == 11);
        if (!norm) Close();
        if (kind && *kind >= 7 && *kind <= 9) {
            if (Amount(r.Total) != 0 && Amount(r.EquipmentTotal) != 0) {
                open_ = true;
                openId_ = id;
                installation_.clear();
                equipment_.clear();
                installationSum_ = 0;
                equipmentSum_ = 0;
                collecting_ = true;
            } else {
                collecting_ = false;
            }
        } else if (norm && collecting_) {
            Add(r);
        }
    }

    // Writes the open row's text; called also after the last record.
    void Close() {
        if (!open_) return;
        open_ = false;
        AppendSum(installation_, installationSum_);
        AppendSum(equipment_, equipmentSum_);
        const std::string text = "安装费:" + installation_ + "\r\n设备费:" + equipment_;
        // Main rows are appended one per record, so the row of identity id is row id.
        main_.Edit(openId_);
        main_.SetText(field_, text.data(), static_cast<int32_t>(text.size()));
        main_.Post();
    }

private:
    // An empty number (the null marker) is no amount.
    static double Amount(double v) { return v == NullDouble ? 0 : v; }

    void Add(const TFBFXRecord& r) {
        // An empty coefficient is no factor: the norm counts once, as with 1.
        const double ratio = r.Ratio == NullDouble ? 1 : r.Ratio;
        if (r.DEID <= 0) {
            // A norm without a number adds its share of the totals per unit.
            const double divisor = UnitDivisor(r.Unit.raw());
            if (r.Total > 0) installationSum_ += ratio * r.Total / divisor;
            if (r.EquipmentTotal > 0) equipmentSum_ += ratio * r.EquipmentTotal / divisor;
            return;
        }
        const std::string part =
            "(" + std::to_string(r.DEID) + ")" + (ratio == 1 ? std::string() : "*" + FormatNumber(ratio));
        if (r.Total > 0) Join(installation_, part);
        if (r.EquipmentTotal > 0) Join(equipment_, part);
    }
    static void Join(std::string& text, const std::string& part) {
        if (!text.empty()) text += "+";
        text += part;
    }
    static void AppendSum(std::string& text, double sum) {
        if (sum > 0) Join(text, FormatNumber(sum));
    }

    MemDataSet& main_;
    int32_t field_;
    bool open_ = false;
    int32_t openId_ = -1;
    std::string installation_, equipment_;
    double installationSum_ = 0, equipmentSum_ = 0;
    bool collecting_ = false;
};

constexpr std::array<std::pair<int32_t, const char*>, 3> kCompositionKinds = {
    {{8, "清"}, {9, "清费"}, {10, "定"}}};
constexpr std::array<std::pair<int32_t, const char*>, 2> kNormKinds = {{{8, "清"}, {10, "定"}}};
constexpr std::array<std::pair<int32_t, const char*>, 3> kEvaluationKinds = {{{7, "暂"}, {8, "清"}, {10, "定"}}};

}  // namespace

void TGCLQDReport::FillData() {
    CreateDataSets();
    Composition composition(DataSet());
    int32_t id = 0;
    for (TFBFXDataList* table : Parts(*Project())) {
        for (int32_t i = 0; i < table->Count(); ++i, ++id) {
            const TFBFXRecord& r = *table->Rec(i);
            composition.Before(r, id);
            AppendMain(r, MappedKind(r, kCompositionKinds), id);
            AppendDetails(*table->Items(i), id);
        }
    }
    composition.Close();
    if (Project()->JZGC().Count() == 0) AppendBlankComposition(id);
}

// ---- norm unit-price calculation ----

void TGCLQDEXReport::FillData() {
    CreateDataSets();
    // Norm numbers already reported. Only a positive DEID numbers a norm: 0, negative
    // numbers and the null marker mean none, and each such norm is reported.
    std::unordered_set<std::string> reported;
    int32_t id = 0;
    for (TFBFXDataList* table : Parts(*Project())) {
        for (int32_t i = 0; i < table->Count(); ++i, ++id) {
            const TFBFXRecord& r = *table->Rec(i);
            if (r.Type.get() != "10") continue;
            if (r.DEID > 0 && !reported.insert(std::to_string(r.DEID)).second) continue;
            AppendMain(r, MappedKind(r, kNormKinds), id);
            AppendDetails(*table->Items(i), id);
        }
    }
    if (Project()->JZGC().Count() == 0) AppendBlankComposition(id);
}

// ---- bill items taking part in the evaluation ----

void TJOINPSQDItemsReport::FillData() {
    // The detail sets exist without fields and stay closed: this report has no
    // per-row details.
    MemDataSet& main = CreateMainDataSet();
    DataSet(kNormFeeDataSet);
    DataSet(kNormResourceDataSet);

    struct Heading {
        TFBFXDataList* table;
        const char* number;
        const char* name;
        const char* variable;
    };
    TYQDataBase& db = *Project();
    const Heading headings[] = {{&db.JZGC(), "一", "建筑工程", "JZGC"},
                                {&db.JDGC(), "二", "机电设备及安装工程", "JDGC"},
                                {&db.JSGC(), "三", "金属结构设备及安装工程", "JSGC"}};
    for (const Heading& h : headings) {
        Row(main).Text("序号", h.number).Text("名称", h.name).Text("变量", h.variable).Bool("主要清单", true).Post();
        for (int32_t i = 0; i < h.table->Count(); ++i) {
            const TFBFXRecord& r = *h.table->Rec(i);
            const std::string type = r.Type.get();
            const std::optional<int32_t> number = ParseInt32(type);
            const std::string_view trimmed = TrimBlanks(type);
            const bool item = number ? (*number == 8 || *number == 9) : (trimmed == "清" || trimmed == "清费");
            if (!item) continue;
            // The position in the part, from 1, stands in the place of OrdCode.
            const std::string position = std::to_string(i + 1);
            AppendMain(r, MappedKind(r, kEvaluationKinds), std::nullopt, &position);
        }
    }
}

// ---- level-2 rows of the building works ----

void TGCHZ_SpecialReport::FillData() {
    CreateDataSets();
    TFBFXDataList& table = Project()->JZGC();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TFBFXRecord& r = *table.Rec(i);
        // A text kind ("部", "清") is no level and is passed over.
        if (KindNumber(r) != 2) continue;
        AppendMain(r, r.Type.get(), i);
    }
    if (table.Count() == 0) AppendBlankMain(kBlankRowsJZGC, "清");
}

}  // namespace tovk
