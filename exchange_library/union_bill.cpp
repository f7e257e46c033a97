// The four bill parts with the norm resources and norm fees of their norm rows.
#include <string_view>
#include <unordered_map>
#include <vector>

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
    const schema::Table* table;
    const schema::Table* normResources;
    const schema::Table* normFees;
    const char* container;
    bool inConstructionTable;  // else a direct child of the root
    const char* title;
    const char* norm;
    ProviderOp hostOp;
    const char* code;  // what the writer puts in a level-1 title's Variable
};

namespace {

const BillFamily kBillFamilies[] = {
    // table, norm resources, norm fees, container, in the construction table, title, norm, host operation,
    // family code
    {&schema::kJZBF, &schema::kJZBF_DEHL, &schema::kJZBF_DEQF, "ConstrucTable", true, "ConstrucTitle",
     "ConstructNorm", &IDataProvider::GetJZBF, "JZBF"},
    {&schema::kJDBF, &schema::kJDBF_DEHL, &schema::kJDBF_DEQF, "ElectromechanicaTable", true,
     "ElectromechanicalTitle", "ElectromechanicalNorm", &IDataProvider::GetJDBF, "JDBF"},
    {&schema::kJSBF, &schema::kJSBF_DEHL, &schema::kJSBF_DEQF, "MetalTable", true, "MetalTitle", "MetalNorm",
     &IDataProvider::GetJSBF, "JSBF"},
    {&schema::kCSXM, &schema::kCSXM_DEHL, &schema::kCSXM_DEQF, "MeasureProjectTable", false, "MeasureProjectTitle",
     "MeasureProjectNorm", &IDataProvider::GetCSXM, "LSBF"},
};

// The host's bill rows (the same for the four parts), with wider identity, code and
// unit fields than the exchange table's, and the main-item flag as text.
const std::vector<DataSetField> kBillHost = SchemaFields(schema::kJZBF, {.hostNames = true},
                                                         {{"UID", DataFieldType::String, 100},
                                                          {"OrdCode", DataFieldType::String, 100},
                                                          {"Code", DataFieldType::String, 100},
                                                          {"Unit", DataFieldType::String, 30},
                                                          {"Mainflag", DataFieldType::String, 10}});

// Bill rows: numbers as numbers, the flag and the norm number as integer-or-0, the
// formula from "Formulas"; with the B rates, labour and machine from their attributes.
TableLayout BillLayout(const schema::Table& table, bool hasBRate) {
    return TableLayout(table, Conv::Number,
                       {{"Fomulas", "Formulas", Conv::Text},
                        {"Labor", hasBRate ? "BRate" : nullptr, Conv::Number},
                        {"Machine", hasBRate ? "BequipmentRate" : nullptr, Conv::Number},
                        Converted("Mainflag", Conv::IntOr0),
                        Converted("DEID", Conv::IntOr0)});
}

// Norm resources: the code, quantity and remark from the item; the rest the importer
// takes from the summary resource of the code.
TableLayout NormResourceLayout(const schema::Table& table) {
    return TableLayout(table, Conv::Number,
                       {Special("OrdCode"), Special("Name"), Special("Spe"), Special("Unit"), Special("Price"),
                        Special("LimitedPrice"), Special("ResourceType")});
}

TableLayout NormFeeLayout(const schema::Table& table) {
    return TableLayout(table, Conv::Number, {Converted("FeeID", Conv::IntOr0)});
}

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

    // Layouts per family, made once, with the columns of the norm resources that the
    // summary resource fills.
    struct Layouts {
        TableLayout resources, fees;
        size_t ordCode, name, spe, unit, price, limitedPrice, type;
        Layouts(const import::BillFamily& f)
            : resources(import::NormResourceLayout(*f.normResources)),
              fees(import::NormFeeLayout(*f.normFees)),
              ordCode(resources.IndexOf("OrdCode")),
              name(resources.IndexOf("Name")),
              spe(resources.IndexOf("Spe")),
              unit(resources.IndexOf("Unit")),
              price(resources.IndexOf("Price")),
              limitedPrice(resources.IndexOf("LimitedPrice")),
              type(resources.IndexOf("ResourceType")) {}
    };
    static const std::unordered_map<std::string_view, Layouts> kLayouts = [] {
        std::unordered_map<std::string_view, Layouts> m;
        for (const import::BillFamily& f : import::kBillFamilies) m.emplace(f.table->name, Layouts(f));
        return m;
    }();
    const Layouts& layouts = kLayouts.at(family.table->name);
    static const import::AttrPicker kItemPick({"Code", "LimitedPrice"});

    std::vector<Cell> row;
    for (XmlElement c = entry->second.FirstChild(); c; c = c.NextSibling()) {
        const std::string_view name = c.Name();
        if (name == "NormResourceItem") {
            layouts.resources.Fill(c, row);
            const char* v[2];
            kItemPick.Pick(c, v);
            const import::NormLookups::Resource* r = norms.FindResource(v[0] ? v[0] : "");
            import::SetText(row[layouts.ordCode], r ? r->ordCode : std::string_view());
            import::SetText(row[layouts.name], r ? r->name : std::string_view());
            import::SetText(row[layouts.spe], r ? r->spe : std::string_view());
            import::SetText(row[layouts.unit], r ? r->unit : std::string_view());
            import::SetText(row[layouts.type], r ? r->type : std::string_view());
            row[layouts.price] = r ? r->price : 0.0;
            row[layouts.limitedPrice] = v[1] ? import::FloatOr0(v[1]) : (r ? r->limitedPrice : 0.0);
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
    MemDataSet host;
    import::FetchHost(provider_.get(), family.hostOp, import::kBillHost, parentHandle, host);
    import::HostKeys keys = import::IndexHost(host, "Variable");
    // The project's level-1 titles (Type 1), in order. The writer puts the family code
    // in a level-1 title's Variable whatever key the row has (other programs rely on
    // that code), so a file's level-1 title that carries the code and finds no project
    // row of that key takes the project's next level-1 title of this part instead.
    std::vector<size_t> hostTitles;
    const int32_t hType = host.FieldIndex("Type");
    for (int32_t r = 0; r < host.RecordCount(); ++r)
        if (ParseInt32(host.AsText(r, hType)) == 1) hostTitles.push_back(static_cast<size_t>(r));
    size_t nextTitle = 0;

    XmlElement container = family.inConstructionTable ? reader_->FindInConstructionTable(family.container)
                                                          : reader_->FindRootChild(family.container);
    if (!container) return;

    const TableLayout layout = import::BillLayout(*family.table, hasBRate_);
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
            const bool title = name == family.title;
            if (title) row[iType] = FormatInt(depth);
            const int32_t deid = std::get<int32_t>(row[iDeid]);
            const std::string& variable = std::get<std::string>(row[iVariable]);
            const std::string* hostUid = keys.Take(variable);
            if (!hostUid && title && depth == 1 && variable == family.code)
                while (!hostUid && nextTitle < hostTitles.size()) hostUid = keys.TakeRow(hostTitles[nextTitle++]);
            std::string uid = hostUid ? import::GuidOrNull(*hostUid).value_or("") : NewGuidText();
            const int32_t handle = WriteRow(layout, pHandle, std::move(uid), row);
            if (name == family.norm) ImportNorm(family, deid, handle);
        });
}

}  // namespace tovk
