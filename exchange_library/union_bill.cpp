// The four bill parts with the norm resources and norm fees of their norm rows.
#include <string_view>
#include <unordered_map>

#include "data/base/number.h"
#include "exchange_library/union_host.h"
#include "exchange_library/union_convert.h"
#include "exchange_library/union_data.h"
#include "exchange_library/union_norms.h"
#include "exchange_library/union_walk.h"
#include "exchange_library/yqxml.h"

namespace tovk {

using import::Cell;
using import::Conv;
using import::TableLayout;

namespace import {

struct BillFamily {
    const char* table;
    const char* normResources;
    const char* normFees;
    const char* container;
    bool inConstructionTable;  // else a direct child of the root
    const char* title;
    const char* norm;
    ProviderOp hostOp;
};

namespace {

const BillFamily kBillFamilies[] = {
    // table, norm resources, norm fees, container, in the construction table, title, norm, host operation
    {"JZBF", "JZBF_DEHL", "JZBF_DEQF", "ConstrucTable", true, "ConstrucTitle", "ConstructNorm",
     &IDataProvider::GetJZBF},
    {"JDBF", "JDBF_DEHL", "JDBF_DEQF", "ElectromechanicaTable", true, "ElectromechanicalTitle",
     "ElectromechanicalNorm", &IDataProvider::GetJDBF},
    {"JSBF", "JSBF_DEHL", "JSBF_DEQF", "MetalTable", true, "MetalTitle", "MetalNorm", &IDataProvider::GetJSBF},
    {"CSXM", "CSXM_DEHL", "CSXM_DEQF", "MeasureProjectTable", false, "MeasureProjectTitle", "MeasureProjectNorm",
     &IDataProvider::GetCSXM},
};

const std::vector<HostField> kBillHost = {
    {"Handle", DataFieldType::Integer, 0},
    {"UID", DataFieldType::String, 100},
    {"OrdCode", DataFieldType::String, 100},
    {"Code", DataFieldType::String, 100},
    {"Type", DataFieldType::String, 20},
    {"Name", DataFieldType::String, 2047},
    {"Attr", DataFieldType::String, 2047},
    {"Unit", DataFieldType::String, 30},
    {"Ratio", DataFieldType::Float, 0},
    {"Fomulas", DataFieldType::String, 255},
    {"Quantity", DataFieldType::Float, 0},
    {"Rate", DataFieldType::Float, 0},
    {"Total", DataFieldType::Float, 0},
    {"EquipmentRate", DataFieldType::Float, 0},
    {"EquipmentTotal", DataFieldType::Float, 0},
    {"RateClass", DataFieldType::Integer, 0},
    {"Labor", DataFieldType::Float, 0},
    {"Machine", DataFieldType::Float, 0},
    {"Material", DataFieldType::Float, 0},
    {"Other", DataFieldType::Float, 0},
    {"Measures", DataFieldType::Float, 0},
    {"Overhead", DataFieldType::Float, 0},
    {"Fees", DataFieldType::Float, 0},
    {"Profit", DataFieldType::Float, 0},
    {"LaborReserve", DataFieldType::Float, 0},
    {"Materialreserve", DataFieldType::Float, 0},
    {"Taxes", DataFieldType::Float, 0},
    {"RatePrivilege", DataFieldType::Float, 0},
    {"Remark", DataFieldType::String, 255},
    {"Variable", DataFieldType::String, 100},
    {"Mainflag", DataFieldType::String, 10},
    {"RateGroup", DataFieldType::String, 255},
    {"DEID", DataFieldType::Integer, 0},
    {"TechnicalTerm", DataFieldType::String, 255},
};

TableLayout BillLayout(const char* table, bool hasBRate) {
    return TableLayout(table, {{"OrdCode", "OrdCode", Conv::Text},
                               {"Code", "Code", Conv::Text},
                               {"Type", "Type", Conv::Text},
                               {"Name", "Name", Conv::Text},
                               {"Attr", "Attr", Conv::Text},
                               {"Unit", "Unit", Conv::Text},
                               {"Ratio", "Ratio", Conv::Number},
                               {"Fomulas", "Formulas", Conv::Text},
                               {"Quantity", "Quantity", Conv::Number},
                               {"Rate", "Rate", Conv::Number},
                               {"Total", "Total", Conv::Number},
                               {"EquipmentRate", "EquipmentRate", Conv::Number},
                               {"EquipmentTotal", "EquipmentTotal", Conv::Number},
                               {"RateClass", "RateClass", Conv::Number},
                               {"Labor", hasBRate ? "BRate" : "Labor", Conv::Number},
                               {"Machine", hasBRate ? "BequipmentRate" : "Machine", Conv::Number},
                               {"Material", "Material", Conv::Number},
                               {"Other", "Other", Conv::Number},
                               {"Measures", "Measures", Conv::Number},
                               {"Overhead", "Overhead", Conv::Number},
                               {"Fees", "Fees", Conv::Number},
                               {"Profit", "Profit", Conv::Number},
                               {"LaborReserve", "LaborReserve", Conv::Number},
                               {"Materialreserve", "Materialreserve", Conv::Number},
                               {"Taxes", "Taxes", Conv::Number},
                               {"RatePrivilege", "RatePrivilege", Conv::Number},
                               {"Remark", "Remark", Conv::Text},
                               {"Variable", "Variable", Conv::Text},
                               {"Mainflag", "Mainflag", Conv::IntOr0},
                               {"RateGroup", "RateGroup", Conv::Text},
                               {"DEID", "DEID", Conv::IntOr0},
                               {"TechnicalTerm", "TechnicalTerm", Conv::Text}});
}

TableLayout NormResourceLayout(const char* table) {
    return TableLayout(table, {{"OrdCode", nullptr, Conv::Special},
                               {"Code", "Code", Conv::Text},
                               {"Name", nullptr, Conv::Special},
                               {"Spe", nullptr, Conv::Special},
                               {"Unit", nullptr, Conv::Special},
                               {"Quantity", "Quantity", Conv::Number},
                               {"Price", nullptr, Conv::Special},
                               {"LimitedPrice", nullptr, Conv::Special},
                               {"Remark", "Remark", Conv::Text},
                               {"ResourceType", nullptr, Conv::Special}});
}

TableLayout NormFeeLayout(const char* table) {
    return TableLayout(table, {{"OrdCode", "OrdCode", Conv::Text},
                               {"Name", "Name", Conv::Text},
                               {"Unit", "Unit", Conv::Text},
                               {"Rate", "Rate", Conv::Number},
                               {"Total", "Total", Conv::Number},
                               {"Remark", "Remark", Conv::Text},
                               {"Formula", "Formula", Conv::Text},
                               {"FeeID", "FeeID", Conv::IntOr0}});
}

// Column indexes of the norm-resource layout.
enum : size_t { kResOrdCode = 3, kResName = 5, kResSpe, kResUnit, kResPrice = 9, kResLimited, kResType = 12 };

}  // namespace

const NormLookups::Resource* NormLookups::FindResource(std::string_view code) {
    auto it = resources.find(code);
    if (it == resources.end()) return nullptr;
    Resource& r = it->second;
    if (!r.read) {
        static const AttrPicker kPick({"OrdCode", "Name", "Spe", "Unit", "ResourceType", "Price", "LimitedPrice"});
        const char* v[7];
        kPick.Pick(r.node, v);
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        r.ordCode = text(v[0]);
        r.name = text(v[1]);
        r.spe = text(v[2]);
        r.unit = text(v[3]);
        r.type = text(v[4]);
        r.price = FloatOr0(v[5] ? v[5] : "");
        r.limitedPrice = FloatOr0(v[6] ? v[6] : "");
        r.read = true;
    }
    return &r;
}

}  // namespace import

import::NormLookups& TXMLUnionData::Norms() {
    if (norms_) return *norms_;
    norms_ = std::make_unique<import::NormLookups>();
    static const import::AttrPicker kDeid({"DEID"});
    static const import::AttrPicker kCode({"Code"});
    const char* v;
    for (XmlElement e = reader_->FindRootChild("NormTable").FirstChild(); e; e = e.NextSibling()) {
        kDeid.Pick(e, &v);
        norms_->entries[import::IntOr0(v ? v : "")] = e;
    }
    for (XmlElement e = reader_->FindInResourceTable("ResourceSumTable").FirstChild(); e; e = e.NextSibling()) {
        kCode.Pick(e, &v);
        norms_->resources.emplace(std::string_view(v ? v : ""), import::NormLookups::Resource{e});
    }
    return *norms_;
}

void TXMLUnionData::ImportNorm(const import::BillFamily& family, int32_t deid, int32_t billHandle) {
    import::NormLookups& norms = Norms();
    auto entry = norms.entries.find(deid);
    if (entry == norms.entries.end()) return;

    // Layouts per family, made once.
    struct Layouts {
        TableLayout resources, fees;
    };
    static const std::unordered_map<std::string_view, Layouts> kLayouts = [] {
        std::unordered_map<std::string_view, Layouts> m;
        for (const import::BillFamily& f : import::kBillFamilies)
            m.emplace(f.table, Layouts{import::NormResourceLayout(f.normResources), import::NormFeeLayout(f.normFees)});
        return m;
    }();
    const Layouts& layouts = kLayouts.at(family.table);
    static const import::AttrPicker kItemPick({"Code", "LimitedPrice"});

    std::vector<Cell> row;
    for (XmlElement c = entry->second.FirstChild(); c; c = c.NextSibling()) {
        const std::string_view name = c.Name();
        if (name == "NormResourceItem") {
            layouts.resources.Fill(c, row);
            const char* v[2];
            kItemPick.Pick(c, v);
            const import::NormLookups::Resource* r = norms.FindResource(v[0] ? v[0] : "");
            import::SetText(row[import::kResOrdCode], r ? r->ordCode : std::string_view());
            import::SetText(row[import::kResName], r ? r->name : std::string_view());
            import::SetText(row[import::kResSpe], r ? r->spe : std::string_view());
            import::SetText(row[import::kResUnit], r ? r->unit : std::string_view());
            import::SetText(row[import::kResType], r ? r->type : std::string_view());
            row[import::kResPrice] = r ? r->price : 0.0;
            row[import::kResLimited] = v[1] ? import::FloatOr0(v[1]) : (r ? r->limitedPrice : 0.0);
            WriteRow(layouts.resources, billHandle, NewGuidText(), row);
        } else if (name == "NormRateItem") {
            layouts.fees.Fill(c, row);
            WriteRow(layouts.fees, billHandle, NewGuidText(), row);
        }
    }
}

void TXMLUnionData::ImportBills(int32_t parentHandle, int32_t pHandle) {
    for (const import::BillFamily& family : import::kBillFamilies) ImportBill(family, parentHandle, pHandle);
}

void TXMLUnionData::ImportBill(const import::BillFamily& family, int32_t parentHandle, int32_t pHandle) {
    import::HostKeys keys = MatchHost({family.hostOp, &import::kBillHost, "Variable"}, parentHandle);

    XmlElement container = family.inConstructionTable ? reader_->FindInConstructionTable(family.container)
                                                          : reader_->FindRootChild(family.container);
    if (!container) return;

    const TableLayout layout = import::BillLayout(family.table, hasBRate_);
    const size_t iType = layout.IndexOf("Type");
    const size_t iVariable = layout.IndexOf("Variable");
    const size_t iDeid = layout.IndexOf("DEID");
    std::vector<Cell> row;

    // A title's Type is its depth below the nearest ancestor named like the container:
    // 1 directly in it, one more for every element between.
    import::WalkPreOrder(
        container, 1,
        [&](XmlElement e, int32_t depth) { return e.Name() == family.container ? 1 : depth + 1; },
        [&](XmlElement e, int32_t depth) {
            layout.Fill(e, row);
            const std::string_view name = e.Name();
            if (name == family.title) row[iType] = FormatInt(depth);
            const int32_t deid = std::get<int32_t>(row[iDeid]);
            const int32_t handle = WriteRow(layout, pHandle, UidFor(keys, std::get<std::string>(row[iVariable])), row);
            if (name == family.norm) ImportNorm(family, deid, handle);
        });
}

}  // namespace tovk
