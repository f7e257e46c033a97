// Resources and prices: main materials, the resource summary, owner-supplied
// materials and machinery, mix ratios, machine shifts and the price tables.
#include "data/base/number.h"
#include "data/memdata/memdataset.h"
#include "exchange_library/union_host.h"
#include "exchange_library/union_convert.h"
#include "exchange_library/union_data.h"
#include "exchange_library/yqxml.h"

namespace tovk {

using import::Cell;
using import::Conv;
using import::HostField;
using import::TableLayout;

namespace {

const std::vector<HostField> kZyclHost = {
    {"Handle", DataFieldType::Integer, 0},      {"UID", DataFieldType::String, 38},
    {"OrdCode", DataFieldType::String, 30},     {"Code", DataFieldType::String, 30},
    {"Name", DataFieldType::String, 255},       {"Spe", DataFieldType::String, 255},
    {"Unit", DataFieldType::String, 20},        {"Quantity", DataFieldType::Float, 0},
    {"Price", DataFieldType::Float, 0},         {"LimitedPrice", DataFieldType::Float, 0},
    {"MaterialsBC", DataFieldType::Float, 0},   {"TC", DataFieldType::String, 250},
    {"Remark", DataFieldType::String, 250},
};

const std::vector<HostField> kJgclHost = {
    {"Handle", DataFieldType::Integer, 0},          {"UID", DataFieldType::String, 38},
    {"OrdCode", DataFieldType::String, 30},         {"Code", DataFieldType::String, 30},
    {"Name", DataFieldType::String, 255},           {"Spe", DataFieldType::String, 255},
    {"Unit", DataFieldType::String, 20},            {"Quantity", DataFieldType::Float, 0},
    {"SupplyPrice", DataFieldType::Float, 0},       {"YSPrice", DataFieldType::Float, 0},
    {"SupplyCondition", DataFieldType::String, 255}, {"TC", DataFieldType::String, 250},
    {"Remark", DataFieldType::String, 250},
};

const std::vector<HostField> kJgjxHost = {
    {"Handle", DataFieldType::Integer, 0},    {"UID", DataFieldType::String, 38},
    {"OrdCode", DataFieldType::String, 30},   {"Code", DataFieldType::String, 30},
    {"Name", DataFieldType::String, 255},     {"Spe", DataFieldType::String, 255},
    {"Unit", DataFieldType::String, 20},      {"Quantity", DataFieldType::Float, 0},
    {"Price", DataFieldType::Float, 0},       {"LimitedPrice", DataFieldType::Float, 0},
    {"Remark", DataFieldType::String, 250},
};

TableLayout PriceLayout(const char* table) {
    return TableLayout(table, {{"Code", "Code", Conv::Text},
                               {"Name", "Name", Conv::Text},
                               {"Unit", "Unit", Conv::Text},
                               {"Fomulas", "Formulas", Conv::Text},
                               {"Total", "Total", Conv::Text},
                               {"Remark", "Remark", Conv::Text}});
}

}  // namespace

namespace import {

// A plain kind: every direct child of its container is a row. The container is the
// last list of that name in the resource table, or with a group, the last list of
// that name in any group of that name.
struct FlatKind {
    TableLayout layout;
    const char* group;
    const char* list;
    HostMatch host;
    bool runningNumber;  // OrdCode numbers the rows 1, 2, ... in file order
};

}  // namespace import

void TXMLUnionData::ImportResources(int32_t parentHandle, int32_t pHandle) {
    static const import::FlatKind kKinds[] = {
        {TableLayout("ZYCL", {{"OrdCode", nullptr, Conv::Special},
                              {"Code", "Code", Conv::Text},
                              {"Name", "Name", Conv::Text},
                              {"Spe", "Spe", Conv::Text},
                              {"Unit", "Unit", Conv::Text},
                              {"Quantity", "Quantity", Conv::Number},
                              {"Price", "Price", Conv::Number},
                              {"LimitedPrice", "LimitedPrice", Conv::Number},
                              {"MaterialsBC", "MaterialsBC", Conv::Number},
                              {"TC", "TC", Conv::Text},
                              {"Remark", "Remark", Conv::Text}}),
         nullptr, "PrimaryMaterialTable", {&IDataProvider::GetZYCL, &kZyclHost, "Code"}, true},
        {TableLayout("CJHZ", {{"OrdCode", "OrdCode", Conv::Text},
                              {"Code", "Code", Conv::Text},
                              {"Name", "Name", Conv::Text},
                              {"Spe", "Spe", Conv::Text},
                              {"Unit", "Unit", Conv::Text},
                              {"Quantity", "Quantity", Conv::Text},
                              {"Price", "Price", Conv::Text},
                              {"LimitedPrice", "LimitedPrice", Conv::Text},
                              {"MaterialsBC", "MaterialsBC", Conv::Text},
                              {"TC", "TC", Conv::Text},
                              {"Remark", "Remark", Conv::Text},
                              {"ResourceType", "ResourceType", Conv::Text},
                              {"ResourceMark", "ResourceMark", Conv::BoolOrFalse}}),
         nullptr, "ResourceSumTable", {}, false},
        {TableLayout("JGCL", {{"OrdCode", nullptr, Conv::Special},
                              {"Code", "Code", Conv::Text},
                              {"Name", "Name", Conv::Text},
                              {"Spe", "Spe", Conv::Text},
                              {"Unit", "Unit", Conv::Text},
                              {"Quantity", "Quantity", Conv::Number},
                              {"SupplyPrice", "SupplyPrice", Conv::Number},
                              {"YSPrice", "Price", Conv::Number},
                              {"SupplyCondition", "SupplyConditions", Conv::Text},
                              {"TC", "TC", Conv::Text},
                              {"Remark", "Remark", Conv::Text}}),
         nullptr, "BiddingMaterialTable", {&IDataProvider::GetJGCL, &kJgclHost, "Name"}, true},
        {TableLayout("JGJX", {{"OrdCode", nullptr, Conv::Special},
                              {"Code", "Code", Conv::Text},
                              {"Name", "Name", Conv::Text},
                              {"Spe", "Spe", Conv::Text},
                              {"Unit", "Unit", Conv::Text},
                              {"Quantity", "Quantity", Conv::Number},
                              {"Price", "Price", Conv::Number},
                              {"LimitedPrice", "LimitedPrice", Conv::Number},
                              {"Remark", "Remark", Conv::Text}}),
         nullptr, "BiddingMachineTable", {&IDataProvider::GetJGJX, &kJgjxHost, "Name"}, true},
        {TableLayout("PHB", {{"OrdCode", "OrdCode", Conv::Text},
                             {"Code", "Code", Conv::Text},
                             {"ConcreteStrength", "ConcreteStrength", Conv::Text},
                             {"CementStrength", "CementStrength", Conv::Text},
                             {"Grading", "Grading", Conv::Text},
                             {"WaterCementRatio", "WaterCementRatio", Conv::Text},
                             {"Cement", "Cement", Conv::Text},
                             {"Sand", "Sand", Conv::Text},
                             {"Pebble", "Pebble", Conv::Text},
                             {"Water", "Water", Conv::Text},
                             {"Admixture", "Admixture", Conv::Text},
                             {"Additive", "Additive", Conv::Text},
                             {"Price", "Price", Conv::Text},
                             {"ConcreteBC", "ConcreteBC", Conv::Text},
                             {"Remark", "Remark", Conv::Text}}),
         "ConcreteTable", "ConcreteList", {}, false},
        {TableLayout("PHB_CL", {{"Code", "Code", Conv::Text},
                                {"Unit", "Unit", Conv::Text},
                                {"LimitedPrice", "LimitedPrice", Conv::Number},
                                {"MaterialsBC", "MaterialsBC", Conv::Number}}),
         "ConcreteTable", "ConcreteMaterial", {}, false},
        {TableLayout("JXTB", {{"OrdCode", "OrdCode", Conv::Text},
                              {"Code", "Code", Conv::Text},
                              {"Name", "Name", Conv::Text},
                              {"Spe", "Spe", Conv::Text},
                              {"FirstKindCost", "FirstKindCost", Conv::Number},
                              {"Labour", "Labour", Conv::Number},
                              {"Gasoline", "Gasoline", Conv::Number},
                              {"Diesel", "Diesel", Conv::Number},
                              {"Electricity", "Electricity", Conv::Number},
                              {"Wind", "Wind", Conv::Number},
                              {"Water", "Water", Conv::Number},
                              {"Coal", "Coal", Conv::Number},
                              {"Firewood", "Firewood", Conv::Number},
                              {"SecondKindCost", "SecondKindCost", Conv::Number},
                              {"Total", "Total", Conv::Number},
                              {"MachineBC", "MachineBC", Conv::Number},
                              {"Remark", "Remark", Conv::Text}}),
         "ConstructionMachineryTable", "ConstructionMachineryList", {}, false},
        {TableLayout("JXTB_CL", {{"Code", "Code", Conv::Text},
                                 {"Unit", "Unit", Conv::Text},
                                 {"LimitedPrice", "LimitedPrice", Conv::Number}}),
         "ConstructionMachineryTable", "CMMPU", {}, false},
        {PriceLayout("FDJ"), "EWWBBTable", "WindPriceTable", {}, false},
        {PriceLayout("SDJ"), "EWWBBTable", "WaterPriceTable", {}, false},
        {PriceLayout("DDJ"), "EWWBBTable", "ElectrovalenceTable", {}, false},
        {TableLayout("SSL", {{"Code", "Code", Conv::Text},
                             {"Name", "Name", Conv::Text},
                             {"Unit", "Unit", Conv::Text},
                             {"Fomulas", "Formulas", Conv::Text},
                             {"Price", "Price", Conv::Number},
                             {"Ratio", "Ratio", Conv::Number},
                             {"Total", "Total", Conv::Number},
                             {"Remark", "Remark", Conv::Text}}),
         "EWWBBTable", "BallastPriceTable", {}, false},
        {TableLayout("SSLGX", {{"Code", "Code", Conv::Text},
                               {"Name", "Name", Conv::Text},
                               {"Fomulas", "Formulas", Conv::Text},
                               {"Price", "Price", Conv::Number}}),
         "EWWBBTable", "BallastListTable", {}, false},
    };
    for (const import::FlatKind& kind : kKinds) ImportFlat(kind, parentHandle, pHandle);
}

void TXMLUnionData::ImportFlat(const import::FlatKind& kind, int32_t parentHandle, int32_t pHandle) {
    import::HostKeys keys = MatchHost(kind.host, parentHandle);
    const XmlElement container =
        kind.group ? reader_->FindInResourceGroup(kind.group, kind.list) : reader_->FindInResourceTable(kind.list);
    const TableLayout& layout = kind.layout;
    const size_t iKey = kind.host.op ? layout.IndexOf(kind.host.key) : 0;
    const size_t iOrdCode = kind.runningNumber ? layout.IndexOf("OrdCode") : 0;
    std::vector<Cell> row;
    int64_t number = 0;
    for (XmlElement e = container.FirstChild(); e; e = e.NextSibling()) {
        layout.Fill(e, row);
        ++number;
        if (kind.runningNumber) import::SetText(row[iOrdCode], FormatInt(number));
        WriteRow(layout, pHandle, kind.host.op ? UidFor(keys, std::get<std::string>(row[iKey])) : NewGuidText(), row);
    }
}

}  // namespace tovk
