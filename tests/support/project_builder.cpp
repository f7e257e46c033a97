/*
 * Fills a project database with a small bid, compares two databases and packs a document. Bill,
 * Summary, Setting and Material each append one row to a table, number it by its place there and
 * return the record for further changes; Clean calls them to lay down a whole bid. SameTables
 * walks two databases in step up to the first difference. PackTestDocument works without a
 * database, on files it stages itself.
 */
#include "tests/support/project_builder.h"

#include <cstring>

#include "data/archive.h"
#include "data/work_folder.h"
#include "data/base/number.h"
#include "data/globals.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {

namespace {

constexpr int32_t kBidLock = 11;

// The row is in the table once this returns, so a caller that then reads Count() gets the row's
// number counted from 1.
template <class List>
auto& NewRow(List& table) {
    auto& rec = *table.Rec(table.Add());
    rec.FlagLock = kBidLock;
    return rec;
}

}  // namespace

// Keeps the index from Add because it needs two things at that place: the record for the row's own
// fields and the item for its fee and resource lists. Row 0 gets the order number 1.
TFBFXRecord& ProjectBuilder::Bill(TFBFXDataList& table, const BillRow& row) {
    const int32_t index = table.Add();
    TFBFXRecord& r = *table.Rec(index);
    r.FlagLock = kBidLock;
    r.OrdCode.set(FormatInt(index + 1));
    r.Type.set(row.type);
    r.Code.set(row.code);
    r.Name.set(row.name);
    r.Unit.set(row.unit);
    r.Fomulas.set(row.fomulas);
    r.Ratio = row.ratio;
    r.Quantity = row.quantity;
    r.Rate = row.rate;
    r.Total = row.total;
    r.EquipmentRate = row.equipmentRate;
    r.EquipmentTotal = row.equipmentTotal;
    r.Labor = row.labor;
    r.Machine = row.machine;
    r.Material = row.material;
    r.Other = row.other;
    r.Measures = row.measures;
    r.Overhead = row.overhead;
    r.Fees = row.fees;
    r.Profit = row.profit;
    r.Materialreserve = row.materialReserve;
    r.Taxes = row.taxes;
    r.RatePrivilege = row.ratePrivilege;
    r.LaborReserve = row.laborReserve;
    r.DEID = 0;
    r.RateClass = row.rateClass;
    TFBFXDataItem& item = *table.Items(index);
    for (const FeeRow& fee : row.feeRows) {
        TDEQFRecord& f = NewRow(item.DEQF());
        // Numbered within this row's own list, so the fees of each bill row start again at 1.
        f.OrdCode.set(FormatInt(item.DEQF().Count()));
        f.Name.set(fee.name);
        f.Unit.set("%");
        f.Rate = fee.rate;
        f.Total = 0;
        f.Formula.set(fee.formula);
        f.FeeID = 0;
    }
    for (const ResourceRow& res : row.resources) {
        TDEHLRecord& h = NewRow(item.DEHL());
        h.OrdCode.set(FormatInt(item.DEHL().Count()));
        h.Code.set(res.code);
        h.Name.set(res.name);
        h.Unit.set("kg");
        h.Quantity = res.quantity;
        h.Price = res.price;
        h.LimitedPrice = 0;
    }
    return r;
}

TOOUnitRecord& ProjectBuilder::Summary(TOOUnitDataList& table, const SummaryRow& row) {
    TOOUnitRecord& r = NewRow(table);
    r.OrdCode.set(FormatInt(table.Count()));
    r.Name.set(row.name);
    r.Unit.set("元");
    r.Total = row.total;
    r.Variable.set(row.variable);
    r.Quantity.set(row.quantity);
    r.Price = row.price;
    r.Level = row.level;
    return r;
}

TFeeCalRecord& ProjectBuilder::Setting(const FeeSetting& row) {
    TFeeCalRecord& r = NewRow(db_.FLSZ());
    r.OrdCode.set(FormatInt(db_.FLSZ().Count()));
    r.Name.set("费率" + FormatInt(row.rateId));
    r.MeasuresUpper = row.measuresUpper;
    r.MeasuresLower = row.measuresLower;
    r.Overhead = row.overhead;
    r.Fees = row.fees;
    r.Profit = row.profit;
    r.Taxes = row.taxes;
    r.RatePrivilege = 0;
    r.RateID = row.rateId;
    return r;
}

TRCJUnitRecord& ProjectBuilder::Material(const MaterialRow& row) {
    TRCJUnitRecord& r = NewRow(db_.ZYCL());
    r.OrdCode.set(FormatInt(db_.ZYCL().Count()));
    r.Code.set(row.code);
    r.Name.set(row.name);
    r.Unit.set("t");
    r.Quantity = row.quantity;
    r.Price = row.price;
    r.LimitedPrice = row.limitedPrice;
    r.MaterialsBC = 0;
    r.SupplyPrice = 0;
    r.YSPrice = 0;
    return r;
}

// Only appends, so it expects empty tables: a second call would double the rows under unchanged
// totals. The figures depend on one another; change one and those summed from it must follow.
void ProjectBuilder::Clean() {
    const struct {
        TFBFXDataList* table;
        const char* root;
        const char* codes;
        const char* gchz;
    } parts[] = {
        {&db_.JZGC(), "建筑工程", "5001", "YSST_JZBF_HJ"},
        {&db_.JDGC(), "机电工程", "5002", "YSST_JDBF_HJ"},
        {&db_.JSGC(), "金属结构工程", "5003", "YSST_JSBF_HJ"},
        {&db_.CSXM(), "措施项目", "5004", "YSST_LSBF_HJ"},
    };
    const std::vector<FeeRow> fees = {{"税金", 3, ""}, {"利润", 7, ""}, {"管理费", 5, ""}};
    for (const auto& p : parts) {
        // For c = 5001 the type 8 rows get 500101001001 and 500101002001, the type 10 rows 5001-1
        // and 5001-2.
        const std::string c = p.codes;
        Bill(*p.table, {.type = "1", .code = c, .name = p.root, .unit = "元", .total = 2100});
        Bill(*p.table, {.type = "2", .code = c + "01", .name = "土方工程", .unit = "元", .total = 2100});
        Bill(*p.table, {.type = "3", .code = c + "0101", .name = "开挖", .unit = "元", .total = 2100});
        // 100 x 10.5 = 1050; with the 50 x 21 = 1050 of the second type 8 row this makes the 2100
        // of the three rows above.
        Bill(*p.table, {.type = "8", .code = c + "01001001", .name = "土方开挖", .unit = "m3", .fomulas = "100",
                        .quantity = 100, .rate = 10.5, .total = 1050});
        // Priced per 100 m3, so 1050 matches the 10.5 per m3 of the row above. The parts add up to
        // the rate: 800 + 50 + 20 + 30 + 50 + 70 + 30 = 1050.
        Bill(*p.table, {.type = "10", .code = c + "-1", .name = "挖掘机挖土", .unit = "100m3", .ratio = 1,
                        .quantity = 1, .rate = 1050, .total = 1050, .labor = 800, .machine = 50, .material = 20,
                        .measures = 30, .overhead = 50, .profit = 70, .taxes = 30, .rateClass = 1, .feeRows = fees});
        Bill(*p.table, {.type = "8", .code = c + "01002001", .name = "土方回填", .unit = "m3", .fomulas = "50",
                        .quantity = 50, .rate = 21, .total = 1050});
        // The unit is m3 here, so the rate equals the 21 above: 15 + 2 + 1 + 1.5 + 1.5.
        Bill(*p.table, {.type = "10", .code = c + "-2", .name = "人工回填", .unit = "m3", .ratio = 1, .quantity = 1,
                        .rate = 21, .total = 21, .labor = 15, .material = 2, .overhead = 1, .profit = 1.5,
                        .taxes = 1.5, .rateClass = 1});
    }
    // Its id 1 is the rateClass of the type 10 rows, and its 3, 7 and 5 repeat the rates in fees.
    Setting({.rateId = 1, .taxes = 3, .profit = 7, .overhead = 5, .fees = -1, .measuresUpper = 4, .measuresLower = 2});

    // 8900 = 4 x 2100 from the bill tables + 500 from QTXM. The 210 of LXXM is not in it, and the
    // 300 is part of the 500.
    Summary(db_.GCHZ(), {.variable = "YSST_GCHZ_HJ", .name = "工程总计", .total = 8900});
    for (const auto& p : parts) Summary(db_.GCHZ(), {.variable = p.gchz, .name = p.root, .total = 2100});
    Summary(db_.GCHZ(), {.variable = "YSST_QTXM_HJ", .name = "其他项目", .total = 500});
    Summary(db_.GCHZ(), {.variable = "YSST_QTXM_AQ", .name = "其中：安全施工费", .total = 300, .level = 2});

    Summary(db_.QTXM(), {.variable = "YSST_QTXM_HH", .name = "合计", .total = 500});
    Summary(db_.QTXM(), {.variable = "YSST_QTXM_AQSGF", .name = "安全施工费", .total = 300});
    Summary(db_.QTXM(), {.variable = "YSST_QTXM_QT", .name = "其他", .total = 200});

    // 210 = 30 + 70 + 110, the group rows below; each of them is the sum of its two level 2 rows.
    Summary(db_.LXXM(), {.variable = "YSST_LXGZ_HJ", .name = "合计", .total = 210});
    const struct {
        const char* variable;
        const char* name;
        double a, b;
    } groups[] = {{"YSST_LXGZ_RG", "人工", 10, 20}, {"YSST_LXGZ_CL", "材料", 30, 40}, {"YSST_LXGZ_JX", "机械", 50, 60}};
    for (const auto& g : groups) {
        Summary(db_.LXXM(), {.variable = g.variable, .name = g.name, .total = g.a + g.b});
        Summary(db_.LXXM(), {.variable = "", .name = std::string(g.name) + "一", .total = g.a, .level = 2});
        Summary(db_.LXXM(), {.variable = "", .name = std::string(g.name) + "二", .total = g.b, .level = 2});
    }

    Material({.code = "C001", .name = "水泥", .quantity = 10, .price = 450, .limitedPrice = 400});
    Material({.code = "C002", .name = "钢筋", .quantity = 2, .price = 4200, .limitedPrice = 0});
}

// The pointers lead to db's own tables, so db must outlive them.
std::vector<TFBFXDataList*> BillTables(TYQDataBase& db) { return {&db.JZGC(), &db.JDGC(), &db.JSGC(), &db.CSXM()}; }

namespace {

// Reads b's rows with the record size and kind of a's, so both lists must hold the same record
// type. where may be null and is written only when a difference is found.
bool SameList(const TDataList& a, const TDataList& b, const std::string& name, std::string* where) {
    if (a.Count() != b.Count()) {
        if (where) *where = name + " row count";
        return false;
    }
    for (int32_t i = 0; i < a.Count(); ++i) {
        const TDataItem& x = *a.Item(i);
        const TDataItem& y = *b.Item(i);
        // Compares raw bytes, so 0 and -0 in a floating-point field count as different.
        if (std::memcmp(x.Data(), y.Data(), static_cast<size_t>(x.RecordSize())) != 0) {
            if (where) *where = name + " row " + FormatInt(i + 1);
            return false;
        }
        // The nested lists are compared separately, row by row. The name grows with the depth: a
        // differing first fee of row 5 is reported as the table's code followed by "row 5 ZMQF row
        // 1".
        if (x.Kind() == RecordKind::FBFX) {
            const auto& bx = static_cast<const TFBFXDataItem&>(x);
            const auto& by = static_cast<const TFBFXDataItem&>(y);
            if (!SameList(bx.DEQF(), by.DEQF(), name + " row " + FormatInt(i + 1) + " ZMQF", where) ||
                !SameList(bx.DEHL(), by.DEHL(), name + " row " + FormatInt(i + 1) + " DEHL", where))
                return false;
        }
    }
    return true;
}

}  // namespace

bool SameTables(TYQDataBase& a, TYQDataBase& b, std::string* where) {
    for (int t = 0; t < TYQDataBase::kTableCount; ++t)
        if (!SameList(a.TableAt(t), b.TableAt(t), TYQDataBase::CodeAt(t), where)) return false;
    return true;
}

// Empties stage first, so pass a folder whose contents may be deleted.
bool PackTestDocument(const std::filesystem::path& archive, const std::filesystem::path& stage,
                      const std::string& attrFileBytes, std::string* error) {
    std::filesystem::remove_all(stage);
    std::filesystem::create_directories(stage);
    for (auto f : kPackedWorkFiles) WriteBytes(stage / std::string(f), "work file " + std::string(f));
    // Written after the loop, so these bytes win should the list name this file too.
    WriteBytes(stage / "ATemp.arr", attrFileBytes);
    // The archive takes the work files from g_TempPath.
    const std::string oldTemp = g_TempPath;
    g_TempPath = stage.string() + "/";
    const bool packed = PackProject(archive.string(), "", error);
    // Put back before the result is returned, so a pack that reports failure also leaves the
    // global as it was.
    g_TempPath = oldTemp;
    return packed;
}

}  // namespace tovk::testing
