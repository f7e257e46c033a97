// Resources and prices: main materials, the resource summary, owner-supplied
// materials and machinery, mix ratios, machine shifts and the price tables.
#include "data/text/number.h"
#include "exchange_interfaces/memdataset.h"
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

void TXMLUnionData::ImportFlat(const TableLayout& layout, XmlElement container, int32_t pHandle,
                               import::HostKeys* keys, const char* keyColumn, bool runningNumber) {
    const size_t iKey = keys ? layout.IndexOf(keyColumn) : 0;
    const size_t iOrdCode = runningNumber ? layout.IndexOf("OrdCode") : 0;
    std::vector<Cell> row;
    int64_t number = 0;
    for (XmlElement e = container.FirstChild(); e; e = e.NextSibling()) {
        layout.Fill(e, row);
        ++number;
        if (runningNumber) import::SetText(row[iOrdCode], FormatInt(number));
        const std::string* uid = keys ? keys->Take(std::get<std::string>(row[iKey])) : nullptr;
        WriteRow(layout, pHandle, uid ? import::GuidOrNull(*uid).value_or("") : NewGuidText(), row);
    }
}

void TXMLUnionData::ImportZYCL(int32_t parentHandle, int32_t pHandle) {
    static const TableLayout kLayout("ZYCL", {{"OrdCode", nullptr, Conv::Special},
                                              {"Code", "Code", Conv::Text},
                                              {"Name", "Name", Conv::Text},
                                              {"Spe", "Spe", Conv::Text},
                                              {"Unit", "Unit", Conv::Text},
                                              {"Quantity", "Quantity", Conv::Number},
                                              {"Price", "Price", Conv::Number},
                                              {"LimitedPrice", "LimitedPrice", Conv::Number},
                                              {"MaterialsBC", "MaterialsBC", Conv::Number},
                                              {"TC", "TC", Conv::Text},
                                              {"Remark", "Remark", Conv::Text}});
    MemDataSet host;
    import::FetchHost(provider_.get(), &IDataProvider::GetZYCL, kZyclHost, parentHandle, host);
    import::HostKeys keys = import::IndexHost(host, "Code");
    ImportFlat(kLayout, reader_->FindInResourceTable("PrimaryMaterialTable"), pHandle, &keys, "Code", true);
}

void TXMLUnionData::ImportCJHZ(int32_t, int32_t pHandle) {
    static const TableLayout kLayout("CJHZ", {{"OrdCode", "OrdCode", Conv::Text},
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
                                              {"ResourceMark", "ResourceMark", Conv::BoolOrFalse}});
    ImportFlat(kLayout, reader_->FindInResourceTable("ResourceSumTable"), pHandle, nullptr, nullptr, false);
}

void TXMLUnionData::ImportJGCL(int32_t parentHandle, int32_t pHandle) {
    static const TableLayout kLayout("JGCL", {{"OrdCode", nullptr, Conv::Special},
                                              {"Code", "Code", Conv::Text},
                                              {"Name", "Name", Conv::Text},
                                              {"Spe", "Spe", Conv::Text},
                                              {"Unit", "Unit", Conv::Text},
                                              {"Quantity", "Quantity", Conv::Number},
                                              {"SupplyPrice", "SupplyPrice", Conv::Number},
                                              {"YSPrice", "Price", Conv::Number},
                                              {"SupplyCondition", "SupplyConditions", Conv::Text},
                                              {"TC", "TC", Conv::Text},
                                              {"Remark", "Remark", Conv::Text}});
    MemDataSet host;
    import::FetchHost(provider_.get(), &IDataProvider::GetJGCL, kJgclHost, parentHandle, host);
    import::HostKeys keys = import::IndexHost(host, "Name");
    ImportFlat(kLayout, reader_->FindInResourceTable("BiddingMaterialTable"), pHandle, &keys, "Name", true);
}

void TXMLUnionData::ImportJGJX(int32_t parentHandle, int32_t pHandle) {
    static const TableLayout kLayout("JGJX", {{"OrdCode", nullptr, Conv::Special},
                                              {"Code", "Code", Conv::Text},
                                              {"Name", "Name", Conv::Text},
                                              {"Spe", "Spe", Conv::Text},
                                              {"Unit", "Unit", Conv::Text},
                                              {"Quantity", "Quantity", Conv::Number},
                                              {"Price", "Price", Conv::Number},
                                              {"LimitedPrice", "LimitedPrice", Conv::Number},
                                              {"Remark", "Remark", Conv::Text}});
    MemDataSet host;
    import::FetchHost(provider_.get(), &IDataProvider::GetJGJX, kJgjxHost, parentHandle, host);
    import::HostKeys keys = import::IndexHost(host, "Name");
    ImportFlat(kLayout, reader_->FindInResourceTable("BiddingMachineTable"), pHandle, &keys, "Name", true);
}

void TXMLUnionData::ImportPHB(int32_t, int32_t pHandle) {
    static const TableLayout kLayout("PHB", {{"OrdCode", "OrdCode", Conv::Text},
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
                                             {"Remark", "Remark", Conv::Text}});
    ImportFlat(kLayout, reader_->FindInResourceGroup("ConcreteTable", "ConcreteList"), pHandle, nullptr, nullptr,
               false);
}

void TXMLUnionData::ImportPHB_CL(int32_t, int32_t pHandle) {
    static const TableLayout kLayout("PHB_CL", {{"Code", "Code", Conv::Text},
                                                {"Unit", "Unit", Conv::Text},
                                                {"LimitedPrice", "LimitedPrice", Conv::Number},
                                                {"MaterialsBC", "MaterialsBC", Conv::Number}});
    ImportFlat(kLayout, reader_->FindInResourceGroup("ConcreteTable", "ConcreteMaterial"), pHandle, nullptr, nullptr,
               false);
}

void TXMLUnionData::ImportJXTB(int32_t, int32_t pHandle) {
    static const TableLayout kLayout("JXTB", {{"OrdCode", "OrdCode", Conv::Text},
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
                                              {"Remark", "Remark", Conv::Text}});
    ImportFlat(kLayout, reader_->FindInResourceGroup("ConstructionMachineryTable", "ConstructionMachineryList"),
               pHandle, nullptr, nullptr, false);
}

void TXMLUnionData::ImportJXTB_CL(int32_t, int32_t pHandle) {
    static const TableLayout kLayout("JXTB_CL", {{"Code", "Code", Conv::Text},
                                                 {"Unit", "Unit", Conv::Text},
                                                 {"LimitedPrice", "LimitedPrice", Conv::Number}});
    ImportFlat(kLayout, reader_->FindInResourceGroup("ConstructionMachineryTable", "CMMPU"), pHandle, nullptr,
               nullptr, false);
}

void TXMLUnionData::ImportFDJ(int32_t, int32_t pHandle) {
    static const TableLayout kLayout = PriceLayout("FDJ");
    ImportFlat(kLayout, reader_->FindInResourceGroup("EWWBBTable", "WindPriceTable"), pHandle, nullptr, nullptr,
               false);
}

void TXMLUnionData::ImportSDJ(int32_t, int32_t pHandle) {
    static const TableLayout kLayout = PriceLayout("SDJ");
    ImportFlat(kLayout, reader_->FindInResourceGroup("EWWBBTable", "WaterPriceTable"), pHandle, nullptr, nullptr,
               false);
}

void TXMLUnionData::ImportDDJ(int32_t, int32_t pHandle) {
    static const TableLayout kLayout = PriceLayout("DDJ");
    ImportFlat(kLayout, reader_->FindInResourceGroup("EWWBBTable", "ElectrovalenceTable"), pHandle, nullptr,
               nullptr, false);
}

void TXMLUnionData::ImportSSL(int32_t, int32_t pHandle) {
    static const TableLayout kLayout("SSL", {{"Code", "Code", Conv::Text},
                                             {"Name", "Name", Conv::Text},
                                             {"Unit", "Unit", Conv::Text},
                                             {"Fomulas", "Formulas", Conv::Text},
                                             {"Price", "Price", Conv::Number},
                                             {"Ratio", "Ratio", Conv::Number},
                                             {"Total", "Total", Conv::Number},
                                             {"Remark", "Remark", Conv::Text}});
    ImportFlat(kLayout, reader_->FindInResourceGroup("EWWBBTable", "BallastPriceTable"), pHandle, nullptr, nullptr,
               false);
}

void TXMLUnionData::ImportSSLGX(int32_t, int32_t pHandle) {
    static const TableLayout kLayout("SSLGX", {{"Code", "Code", Conv::Text},
                                               {"Name", "Name", Conv::Text},
                                               {"Fomulas", "Formulas", Conv::Text},
                                               {"Price", "Price", Conv::Number}});
    ImportFlat(kLayout, reader_->FindInResourceGroup("EWWBBTable", "BallastListTable"), pHandle, nullptr, nullptr,
               false);
}

}  // namespace tovk
