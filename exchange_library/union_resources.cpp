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
using import::Special;
using import::TableLayout;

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

namespace {

// The host's rows of the matched kinds as the exchange tables hold them, but for the
// wider remark and unit-code fields.
const std::vector<DataSetField> kZyclHost = SchemaFields(
    schema::kZYCL, {.hostNames = true}, {{"TC", DataFieldType::String, 250}, {"Remark", DataFieldType::String, 250}});
const std::vector<DataSetField> kJgclHost = SchemaFields(
    schema::kJGCL, {.hostNames = true}, {{"TC", DataFieldType::String, 250}, {"Remark", DataFieldType::String, 250}});
const std::vector<DataSetField> kJgjxHost =
    SchemaFields(schema::kJGJX, {.hostNames = true}, {{"Remark", DataFieldType::String, 250}});

// The price tables read their formula from "Formulas".
constexpr import::ColumnSpec kFormulas{"Fomulas", "Formulas", Conv::Text};

// The kinds in the order they are imported: layout, group, list, host match, whether
// OrdCode is a running number (it is then not read from the file).
const import::FlatKind kFlatKinds[] = {
    {TableLayout(schema::kZYCL, Conv::Number, {Special("OrdCode")}), nullptr, "PrimaryMaterialTable",
     {&IDataProvider::GetZYCL, &kZyclHost, "Code"}, true},
    {TableLayout(schema::kCJHZ, Conv::Text), nullptr, "ResourceSumTable", {}, false},
    {TableLayout(schema::kJGCL, Conv::Number,
                 {Special("OrdCode"), {"YSPrice", "Price", Conv::Number},
                  {"SupplyCondition", "SupplyConditions", Conv::Text}}),
     nullptr, "BiddingMaterialTable", {&IDataProvider::GetJGCL, &kJgclHost, "Name"}, true},
    {TableLayout(schema::kJGJX, Conv::Number, {Special("OrdCode")}), nullptr, "BiddingMachineTable",
     {&IDataProvider::GetJGJX, &kJgjxHost, "Name"}, true},
    {TableLayout(schema::kPHB, Conv::Text), "ConcreteTable", "ConcreteList", {}, false},
    {TableLayout(schema::kPHB_CL, Conv::Number), "ConcreteTable", "ConcreteMaterial", {}, false},
    {TableLayout(schema::kJXTB, Conv::Number), "ConstructionMachineryTable", "ConstructionMachineryList", {}, false},
    {TableLayout(schema::kJXTB_CL, Conv::Number), "ConstructionMachineryTable", "CMMPU", {}, false},
    {TableLayout(schema::kFDJ, Conv::Text, {kFormulas}), "EWWBBTable", "WindPriceTable", {}, false},
    {TableLayout(schema::kSDJ, Conv::Text, {kFormulas}), "EWWBBTable", "WaterPriceTable", {}, false},
    {TableLayout(schema::kDDJ, Conv::Text, {kFormulas}), "EWWBBTable", "ElectrovalenceTable", {}, false},
    {TableLayout(schema::kSSL, Conv::Number, {kFormulas}), "EWWBBTable", "BallastPriceTable", {}, false},
    {TableLayout(schema::kSSLGX, Conv::Number, {kFormulas}), "EWWBBTable", "BallastListTable", {}, false},
};

}  // namespace

void TXMLUnionData::ImportResources(int32_t parentHandle, int32_t pHandle) {
    for (const import::FlatKind& kind : kFlatKinds) ImportFlat(kind, parentHandle, pHandle);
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
