#include "exchange_library/tempschema.h"

#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {
namespace {

constexpr ColType Int = ColType::Int, Dbl = ColType::Double, Bit = ColType::Bit, Gid = ColType::Guid,
                  Txt = ColType::Text, Vc = ColType::Varchar;

#define IDENTITY {"Handle", Int, 0}, {"PHandle", Int, 0}, {"UID", Gid, 0}

constexpr ColumnDef kProject[] = {IDENTITY};

constexpr ColumnDef kJBXX[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Content", Vc, 255}, {"Remark", Vc, 255},
    {"Variable", Vc, 30}};

constexpr ColumnDef kBill[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Type", Vc, 20}, {"Name", Txt, 0}, {"Attr", Txt, 0},
    {"Unit", Vc, 20}, {"Ratio", Dbl, 0}, {"Fomulas", Vc, 255}, {"Quantity", Dbl, 0}, {"Rate", Dbl, 0},
    {"Total", Dbl, 0}, {"EquipmentRate", Dbl, 0}, {"EquipmentTotal", Dbl, 0}, {"RateClass", Int, 0},
    {"Labor", Dbl, 0}, {"Machine", Dbl, 0}, {"Material", Dbl, 0}, {"Other", Dbl, 0}, {"Measures", Dbl, 0},
    {"Overhead", Dbl, 0}, {"Fees", Dbl, 0}, {"Profit", Dbl, 0}, {"LaborReserve", Dbl, 0},
    {"Materialreserve", Dbl, 0}, {"Taxes", Dbl, 0}, {"RatePrivilege", Dbl, 0}, {"Remark", Vc, 255},
    {"Variable", Vc, 100}, {"Mainflag", Bit, 0}, {"RateGroup", Vc, 255}, {"DEID", Int, 0},
    {"TechnicalTerm", Vc, 255}};

constexpr ColumnDef kDEHL[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20},
    {"Quantity", Dbl, 0}, {"Price", Dbl, 0}, {"LimitedPrice", Dbl, 0}, {"Remark", Vc, 255},
    {"ResourceType", Vc, 255}};

constexpr ColumnDef kDEQF[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Rate", Dbl, 0}, {"Total", Dbl, 0},
    {"Remark", Vc, 255}, {"Formula", Vc, 255}, {"FeeID", Int, 0}};

constexpr ColumnDef kQTXM[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Quantity", Vc, 255}, {"Price", Dbl, 0},
    {"Total", Dbl, 0}, {"Remark", Vc, 255}, {"Variable", Vc, 30}, {"iLevel", Int, 0}};

constexpr ColumnDef kLXXM[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20}, {"Quantity", Vc, 255},
    {"Price", Dbl, 0}, {"Total", Dbl, 0}, {"Remark", Vc, 255}, {"Variable", Vc, 30}, {"iLevel", Int, 0}};

constexpr ColumnDef kGCHZ[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Total", Dbl, 0}, {"Remark", Vc, 255},
    {"Variable", Vc, 30}, {"iLevel", Int, 0}};

#define ZYCL_COLUMNS                                                                                     \
    IDENTITY, {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20}, \
        {"Quantity", Dbl, 0}, {"Price", Dbl, 0}, {"LimitedPrice", Dbl, 0}, {"MaterialsBC", Dbl, 0},         \
        {"TC", Vc, 30}, {"Remark", Vc, 255}
constexpr ColumnDef kZYCL[] = {ZYCL_COLUMNS};
constexpr ColumnDef kCJHZ[] = {ZYCL_COLUMNS, {"ResourceType", Int, 0}, {"ResourceMark", Bit, 0}};
#undef ZYCL_COLUMNS

constexpr ColumnDef kJGCL[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20},
    {"Quantity", Dbl, 0}, {"SupplyPrice", Dbl, 0}, {"YSPrice", Dbl, 0}, {"SupplyCondition", Vc, 255},
    {"TC", Vc, 30}, {"Remark", Vc, 255}};

constexpr ColumnDef kJGJX[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20},
    {"Quantity", Dbl, 0}, {"Price", Dbl, 0}, {"LimitedPrice", Dbl, 0}, {"Remark", Vc, 255}};

constexpr ColumnDef kPHB[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"ConcreteStrength", Vc, 30}, {"CementStrength", Vc, 30},
    {"Grading", Vc, 30}, {"WaterCementRatio", Vc, 30}, {"Cement", Dbl, 0}, {"Sand", Dbl, 0},
    {"Pebble", Dbl, 0}, {"Water", Dbl, 0}, {"Admixture", Dbl, 0}, {"Additive", Dbl, 0}, {"Price", Dbl, 0},
    {"ConcreteBC", Dbl, 0}, {"Remark", Vc, 255}};

constexpr ColumnDef kPHB_CL[] = {IDENTITY,
    {"Code", Vc, 30}, {"Unit", Vc, 30}, {"LimitedPrice", Dbl, 0}, {"MaterialsBC", Dbl, 0}};

constexpr ColumnDef kJXTB[] = {IDENTITY,
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"FirstKindCost", Dbl, 0},
    {"Labour", Dbl, 0}, {"Gasoline", Dbl, 0}, {"Diesel", Dbl, 0}, {"Electricity", Dbl, 0}, {"Wind", Dbl, 0},
    {"Water", Dbl, 0}, {"Coal", Dbl, 0}, {"Firewood", Dbl, 0}, {"SecondKindCost", Dbl, 0}, {"Total", Dbl, 0},
    {"MachineBC", Dbl, 0}, {"Remark", Vc, 255}};

constexpr ColumnDef kJXTB_CL[] = {IDENTITY, {"Code", Vc, 30}, {"Unit", Vc, 30}, {"LimitedPrice", Dbl, 0}};

constexpr ColumnDef kFSD[] = {IDENTITY,
    {"Code", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Fomulas", Vc, 255}, {"Total", Dbl, 0},
    {"Remark", Vc, 255}};

constexpr ColumnDef kSSL[] = {IDENTITY,
    {"Code", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Fomulas", Vc, 255}, {"Price", Dbl, 0},
    {"Ratio", Dbl, 0}, {"Total", Dbl, 0}, {"Remark", Vc, 255}};

constexpr ColumnDef kSSLGX[] = {IDENTITY,
    {"Code", Vc, 30}, {"Name", Vc, 255}, {"Fomulas", Vc, 255}, {"Price", Dbl, 0}};

#undef IDENTITY

constexpr TableSchema kTables[] = {
    {"Project", kProject},   {"JBXX", kJBXX},       {"JZBF", kBill},       {"JZBF_DEHL", kDEHL},
    {"JZBF_DEQF", kDEQF},    {"JDBF", kBill},       {"JDBF_DEHL", kDEHL},  {"JDBF_DEQF", kDEQF},
    {"JSBF", kBill},         {"JSBF_DEHL", kDEHL},  {"JSBF_DEQF", kDEQF},  {"CSXM", kBill},
    {"CSXM_DEHL", kDEHL},    {"CSXM_DEQF", kDEQF},  {"QTXM", kQTXM},       {"LXXM", kLXXM},
    {"GCHZ", kGCHZ},         {"ZYCL", kZYCL},       {"CJHZ", kCJHZ},       {"JGCL", kJGCL},
    {"JGJX", kJGJX},         {"PHB", kPHB},         {"PHB_CL", kPHB_CL},   {"JXTB", kJXTB},
    {"JXTB_CL", kJXTB_CL},   {"FDJ", kFSD},         {"SDJ", kFSD},         {"DDJ", kFSD},
    {"SSL", kSSL},           {"SSLGX", kSSLGX},
};
static_assert(std::size(kTables) == 30);

std::string ColumnText(const ColumnDef& c) {
    std::string s = c.name;
    switch (c.type) {
        case ColType::Int: s += " Int"; break;
        case ColType::Double: s += " Double"; break;
        case ColType::Bit: s += " Bit"; break;
        case ColType::Guid: s += " GUID"; break;
        case ColType::Text: s += " Text"; break;
        case ColType::Varchar: s += " Varchar(" + FormatInt(c.size) + ")"; break;
    }
    return s;
}

}  // namespace

const ColumnDef* TableSchema::Find(std::string_view column) const {
    int i = IndexOf(column);
    return i < 0 ? nullptr : &columns[static_cast<size_t>(i)];
}

int TableSchema::IndexOf(std::string_view column) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (SameAsciiNoCase(columns[i].name, column)) return static_cast<int>(i);
    }
    return -1;
}

std::span<const TableSchema> TempTables() { return kTables; }

const TableSchema* FindTempTable(std::string_view name) {
    for (const TableSchema& t : kTables)
        if (name == t.name) return &t;
    return nullptr;
}

std::vector<std::string> TempTableStatements() {
    std::vector<std::string> out;
    out.reserve(2 * std::size(kTables));
    for (const TableSchema& t : kTables) {
        std::string create = "Create Table [" + std::string(t.name) + "] (";
        for (size_t i = 0; i < t.columns.size(); ++i) {
            if (i) create += ',';
            create += ColumnText(t.columns[i]);
            if (i == 0) create += " Primary Key";
        }
        create += ')';
        out.push_back(std::move(create));
        out.push_back("Create Index [" + std::string(t.name) + "_PHandle] On [" + t.name + "](PHandle)");
    }
    return out;
}

}  // namespace tovk
