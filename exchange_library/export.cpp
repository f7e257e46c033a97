#include "exchange_library/export.h"

#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/base/number.h"

namespace tovk {

namespace {

using F = TExport::FetchField;
constexpr DataFieldType S = DataFieldType::String;
constexpr DataFieldType I = DataFieldType::Integer;
constexpr DataFieldType D = DataFieldType::Float;
constexpr DataFieldType B = DataFieldType::Boolean;
constexpr DataFieldType M = DataFieldType::Memo;

constexpr F kJBXX[] = {{"Handle", I, 0},   {"UID", S, 38},      {"OrdCode", S, 10}, {"Name", S, 100},
                       {"Unit", S, 20},    {"Content", S, 250}, {"Remark", S, 250}, {"Variable", S, 30}};

// The bill fields; the width of Fomulas differs between the families.
std::vector<F> BillFields(int32_t fomulasWidth) {
    return {{"Handle", I, 0},          {"UID", S, 100},        {"OrdCode", S, 100},    {"Code", S, 100},
            {"Type", S, 10},           {"Name", M, 0},         {"Attr", M, 0},         {"Unit", S, 30},
            {"Ratio", D, 0},           {"Fomulas", S, fomulasWidth},                   {"Quantity", D, 0},
            {"Rate", D, 0},            {"Total", D, 0},        {"EquipmentRate", D, 0}, {"EquipmentTotal", D, 0},
            {"RateClass", I, 0},       {"Labor", D, 0},        {"Machine", D, 0},      {"Material", D, 0},
            {"Other", D, 0},           {"Measures", D, 0},     {"Overhead", D, 0},     {"Fees", D, 0},
            {"Profit", D, 0},          {"LaborReserve", D, 0}, {"Materialreserve", D, 0}, {"Taxes", D, 0},
            {"RatePrivilege", D, 0},   {"Remark", S, 100},     {"Variable", S, 100},   {"Mainflag", S, 10},
            {"RateGroup", S, 100},     {"DEID", I, 0},         {"TechnicalTerm", S, 100}};
}

constexpr F kQTXM[] = {{"Handle", I, 0},  {"UID", S, 38},      {"OrdCode", S, 10},  {"Name", S, 100},
                       {"Unit", S, 20},   {"Quantity", S, 100}, {"Price", D, 0},     {"Total", D, 0},
                       {"Remark", S, 250}, {"Variable", S, 30}, {"Level", I, 0}};
constexpr F kLXXM[] = {{"Handle", I, 0},   {"UID", S, 38},     {"OrdCode", S, 10},   {"Code", S, 10},
                       {"Name", S, 100},   {"Spe", S, 100},    {"Unit", S, 20},      {"Quantity", S, 100},
                       {"Price", D, 0},    {"Total", D, 0},    {"Remark", S, 250},   {"Variable", S, 30},
                       {"Level", I, 0}};
constexpr F kGCHZ[] = {{"Handle", I, 0}, {"UID", S, 38},     {"OrdCode", S, 10},  {"Name", S, 100}, {"Unit", S, 20},
                       {"Total", D, 0},  {"Remark", S, 250}, {"Variable", S, 30}, {"Level", I, 0}};
constexpr F kZYCL[] = {{"Handle", I, 0},      {"UID", S, 38},    {"OrdCode", S, 10}, {"Code", S, 10},
                       {"Name", S, 100},      {"Spe", S, 100},   {"Unit", S, 20},    {"Quantity", D, 0},
                       {"Price", D, 0},       {"LimitedPrice", D, 0}, {"MaterialsBC", D, 0}, {"TC", S, 250},
                       {"Remark", S, 250}};
constexpr F kCJHZ[] = {{"Handle", I, 0},      {"UID", S, 38},    {"OrdCode", S, 10}, {"Code", S, 10},
                       {"Name", S, 100},      {"Spe", S, 100},   {"Unit", S, 20},    {"Quantity", D, 0},
                       {"Price", D, 0},       {"LimitedPrice", D, 0}, {"MaterialsBC", D, 0}, {"TC", S, 250},
                       {"Remark", S, 250},    {"ResourceType", I, 0}, {"ResourceMark", B, 0}};
constexpr F kJGCL[] = {{"Handle", I, 0},     {"UID", S, 38},       {"OrdCode", S, 10},
                       {"Code", S, 10},      {"Name", S, 100},     {"Spe", S, 100},
                       {"Unit", S, 20},      {"Quantity", D, 0},   {"SupplyPrice", D, 0},
                       {"YSPrice", D, 0},    {"SupplyCondition", S, 250}, {"TC", S, 250},
                       {"Remark", S, 250}};
constexpr F kJGJX[] = {{"Handle", I, 0},  {"UID", S, 38},     {"OrdCode", S, 10},     {"Code", S, 10},
                       {"Name", S, 100},  {"Spe", S, 100},    {"Unit", S, 20},        {"Quantity", D, 0},
                       {"Price", D, 0},   {"LimitedPrice", D, 0}, {"Remark", S, 250}};
constexpr F kPHB[] = {{"Handle", I, 0},         {"UID", S, 38},          {"OrdCode", S, 10},
                      {"Code", S, 10},          {"ConcreteStrength", S, 100}, {"CementStrength", S, 100},
                      {"Grading", S, 20},       {"WaterCementRatio", S, 30}, {"Cement", D, 0},
                      {"Sand", D, 0},           {"Pebble", D, 0},        {"Water", D, 0},
                      {"Admixture", D, 0},      {"Additive", D, 0},      {"Price", D, 0},
                      {"ConcreteBC", D, 0},     {"Remark", S, 255}};
constexpr F kJXTB[] = {{"Handle", I, 0},        {"UID", S, 38},     {"OrdCode", S, 10},   {"Code", S, 10},
                       {"Name", S, 100},        {"Spe", S, 100},    {"FirstKindCost", D, 0}, {"Labour", D, 0},
                       {"Gasoline", D, 0},      {"Diesel", D, 0},   {"Electricity", D, 0}, {"Wind", D, 0},
                       {"Water", D, 0},         {"Coal", D, 0},     {"Firewood", D, 0},   {"SecondKindCost", D, 0},
                       {"Total", D, 0},         {"MachineBC", D, 0}, {"Remark", S, 30}};
constexpr F kFDJ[] = {{"Handle", I, 0}, {"UID", S, 38},     {"Code", S, 10}, {"Name", S, 100},
                      {"Unit", S, 20},  {"Fomulas", S, 30}, {"Total", D, 0}, {"Remark", S, 250}};
constexpr F kSSL[] = {{"Handle", I, 0},   {"UID", S, 38},     {"Code", S, 10}, {"Name", S, 100},
                      {"Unit", S, 20},    {"Fomulas", S, 30}, {"Price", D, 0}, {"Ratio", D, 0},
                      {"Total", D, 0},    {"Remark", S, 250}};
constexpr F kSSLGX[] = {{"Handle", I, 0}, {"UID", S, 38},     {"Code", S, 10},
                        {"Name", S, 100}, {"Fomulas", S, 30}, {"Price", D, 0}};

// How a fetched value is written.
enum class Form {
    Text,       // the field's text: "" for NULL, numbers in the general form
    NumberOr0,  // a float, "0" for NULL
    IntOr0,     // an integer, "0" for NULL
    Flag,       // "-1" for true, "0" for false or NULL
};

std::string ValueText(const MemDataSet& ds, int32_t rec, int32_t field, Form form) {
    switch (form) {
    case Form::Text: return ds.AsText(rec, field);
    case Form::NumberOr0: return ds.IsNull(rec, field) ? std::string("0") : FormatNumber(ds.AsFloat(rec, field));
    case Form::IntOr0: return ds.IsNull(rec, field) ? std::string("0") : FormatInt(ds.AsInt(rec, field));
    case Form::Flag: return ds.AsBool(rec, field) ? "-1" : "0";
    }
    return {};
}

// One written attribute: its name, the fetch field it comes from and its form.
struct Attr {
    std::string name;
    int32_t field;
    Form form;
};

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void SetAttributes(TEXML& doc, TEXML::Element e, const MemDataSet& ds, int32_t rec, const std::vector<Attr>& attrs) {
    for (const Attr& a : attrs) doc.SetAttribute(e, a.name, ValueText(ds, rec, a.field, a.form));
}

int32_t FieldOf(const MemDataSet& ds, std::string_view name) {
    int32_t i = ds.FieldIndex(name);
    if (i < 0) throw std::runtime_error("The field '" + std::string(name) + "' is missing from the fetch data set");
    return i;
}

}  // namespace

// One table: its name (for log lines), host operation, fetch fields and row element.
struct TExport::Table {
    const char* name;
    ProviderOp op;
    std::span<const FetchField> fields;
    const char* element;
    // Form of integer fields (integer-or-0 for Level, plain integer text otherwise).
    Form integerForm = Form::Text;
};

namespace {

// The attributes of a flat or levelled row: every fetched field but Handle and UID,
// in field order; floats as number-or-0, Booleans as flags.
std::vector<Attr> RowAttrs(const MemDataSet& ds, Form integerForm) {
    std::vector<Attr> attrs;
    for (int32_t i = 0; i < ds.FieldCount(); ++i) {
        const MemDataSet::Field& f = ds.FieldAt(i);
        if (f.name == "Handle" || f.name == "UID") continue;
        Form form = Form::Text;
        if (f.type == DataFieldType::Float) form = Form::NumberOr0;
        if (f.type == DataFieldType::Boolean) form = Form::Flag;
        if (f.type == DataFieldType::Integer) form = integerForm;
        attrs.push_back({f.name, i, form});
    }
    return attrs;
}

}  // namespace

TExport::TExport(IDataProvider* provider, std::string fileName, TDllSettings settings, const TLibraryLog& log)
    : provider_(provider), fileName_(std::move(fileName)), settings_(settings), log_(log) {
    if (provider_) provider_->AddRef();
}

TExport::~TExport() {
    if (provider_) provider_->Release();
}

void TExport::Fetch(const Table& table, MemDataSet& ds) const {
    for (const FetchField& f : table.fields) ds.AddField(f.name, f.type, f.size);
    ds.Open();
    if (!provider_) throw std::runtime_error("No data provider");
    (provider_->*table.op)(0, &ds);  // the result code is not examined
    int32_t handle = ds.FieldIndex("Handle");
    for (const MemDataSet::Cut& cut : ds.Cuts()) {
        if (cut.record >= ds.RecordCount()) continue;  // a record the host never posted
        const MemDataSet::Field& f = ds.FieldAt(cut.field);
        log_.WriteLog("Cut: " + std::string(table.name) + " Handle " + ds.AsText(cut.record, handle) + ": " + f.name +
                      " cut to " + FormatInt(f.size) + " bytes");
    }
}

void TExport::Drop(const char* table, const MemDataSet& ds, int32_t rec, const char* reason) const {
    log_.WriteLog("Drop: " + std::string(table) + " Handle " + ds.AsText(rec, ds.FieldIndex("Handle")) + ": " +
                  reason);
}

void TExport::WriteFlat(TEXML::Element container, const Table& table) {
    MemDataSet ds;
    Fetch(table, ds);
    std::vector<Attr> attrs = RowAttrs(ds, table.integerForm);
    for (int32_t r = 0; r < ds.RecordCount(); ++r)
        SetAttributes(doc_, doc_.AddChild(container, table.element), ds, r, attrs);
}

void TExport::WriteLevelled(TEXML::Element container, const Table& table) {
    MemDataSet ds;
    Fetch(table, ds);
    std::vector<Attr> attrs = RowAttrs(ds, Form::IntOr0);
    int32_t level = FieldOf(ds, "Level");
    struct Entry {
        TEXML::Element element;
        int32_t level;
    };
    std::vector<Entry> stack{{container, 0}};  // the container has no level of its own
    for (int32_t r = 0; r < ds.RecordCount(); ++r) {
        int32_t R = ds.IsNull(r, level) ? 0 : ds.AsInt(r, level);
        if (stack.size() > 1) {
            int32_t t = stack.back().level;
            if (t == R) {
                stack.pop_back();
            } else if (t > R) {
                bool found = false;
                while (stack.size() > 1 && !found) {
                    found = stack.back().level == R;
                    stack.pop_back();
                }
                if (!found) {
                    Drop(table.name, ds, r, "no open row of its level");
                    continue;
                }
            }
        }
        TEXML::Element e = doc_.AddChild(stack.back().element, table.element);
        SetAttributes(doc_, e, ds, r, attrs);
        stack.push_back({e, R});
    }
}

void TExport::WriteBill(TEXML::Element container, const Table& table, const char* familyCode, const char* titleName,
                        const char* listName) {
    MemDataSet ds;
    Fetch(table, ds);
    int32_t typeField = FieldOf(ds, "Type");
    int32_t variableField = FieldOf(ds, "Variable");
    std::vector<Attr> titleAttrs;
    for (const char* name : {"OrdCode", "Code", "Name", "Total", "Remark"})
        titleAttrs.push_back({name, FieldOf(ds, name), Form::Text});
    std::vector<Attr> listAttrs;
    for (const char* name :
         {"OrdCode", "Code", "Name", "Type", "Attr", "Unit", "Ratio", "Fomulas", "Quantity", "Rate", "Total",
          "EquipmentRate", "EquipmentTotal", "Labor", "Machine", "Material", "Other", "Measures", "Overhead", "Fees",
          "Profit", "LaborReserve", "Materialreserve", "Taxes", "RatePrivilege", "Remark", "Variable", "Mainflag",
          "RateGroup", "TechnicalTerm"}) {
        std::string written = name;
        if (Is(name, "Fomulas")) written = "Formulas";
        if (settings_.HasBRate && Is(name, "Labor")) written = "BRate";
        if (settings_.HasBRate && Is(name, "Machine")) written = "BequipmentRate";
        listAttrs.push_back({written, FieldOf(ds, name), Form::Text});
    }

    // The last title written at each level 1..6; a title clears the deeper levels.
    std::array<TEXML::Element, 7> titles{};
    TEXML::Element current = nullptr;
    for (int32_t r = 0; r < ds.RecordCount(); ++r) {
        std::optional<int32_t> type = ParseInt32(ds.AsText(r, typeField));
        if (type && *type >= 1 && *type <= 6) {
            int32_t level = *type;
            // The parent is the title one level up, or the nearest open title above
            // it when that level has none (so no title is lost).
            TEXML::Element parent = level == 1 ? container : nullptr;
            for (int32_t k = level - 1; !parent && k >= 1; --k) parent = titles[static_cast<size_t>(k)];
            for (int32_t k = level; k <= 6; ++k) titles[static_cast<size_t>(k)] = nullptr;
            current = nullptr;
            if (!parent) {
                Drop(table.name, ds, r, "a title while no title is open");
                continue;
            }
            TEXML::Element e = doc_.AddChild(parent, titleName);
            SetAttributes(doc_, e, ds, r, titleAttrs);
            doc_.SetAttribute(e, "Variable", level == 1 ? std::string(familyCode) : ds.AsText(r, variableField));
            titles[static_cast<size_t>(level)] = e;
            current = e;
        } else {
            // Type above 6 is an item; so is an empty, non-numeric or non-positive
            // Type, which a row has before its kind is set.
            if (!current) {
                Drop(table.name, ds, r, "an item before any title");
                continue;
            }
            SetAttributes(doc_, doc_.AddChild(current, listName), ds, r, listAttrs);
        }
    }
}

void TExport::BuildDocument() {
    const std::vector<F> jzbf = BillFields(255);
    const std::vector<F> otherBill = BillFields(100);
    auto bill = [&](const char* name, ProviderOp op, const std::vector<F>& fields) {
        return Table{name, op, fields, nullptr};
    };
    auto flat = [](const char* name, ProviderOp op, std::span<const F> fields, const char* element) {
        return Table{name, op, fields, element};
    };

    doc_.SetRootName("Project");
    doc_.AddRootChild("AttributeTable");
    WriteFlat(doc_.AddRootChild("BasicInforTable"),
              flat("JBXX", &IDataProvider::GetJBXX, kJBXX, "BasicInforItem"));
    TEXML::Element construction = doc_.AddRootChild("ConstructionTable");
    WriteBill(doc_.AddChild(construction, "ConstrucTable"), bill("JZBF", &IDataProvider::GetJZBF, jzbf), "JZBF",
              "ConstrucTitle", "ConstructList");
    WriteBill(doc_.AddChild(construction, "ElectromechanicaTable"), bill("JDBF", &IDataProvider::GetJDBF, otherBill),
              "JDBF", "ElectromechanicalTitle", "ElectromechanicalList");
    WriteBill(doc_.AddChild(construction, "MetalTable"), bill("JSBF", &IDataProvider::GetJSBF, otherBill), "JSBF",
              "MetalTitle", "MetalList");
    WriteBill(doc_.AddRootChild("MeasureProjectTable"), bill("CSXM", &IDataProvider::GetCSXM, otherBill), "LSBF",
              "MeasureProjectTitle", "MeasureProjectList");
    WriteLevelled(doc_.AddRootChild("OtherProjectTable"),
                  flat("QTXM", &IDataProvider::GetQTXM, kQTXM, "OtherProjectsItem"));
    WriteLevelled(doc_.AddRootChild("SporadicWorkProjectTable"),
                  flat("LXXM", &IDataProvider::GetLXXM, kLXXM, "SporadicWorkProjectTitle"));
    WriteLevelled(doc_.AddRootChild("CostTable"), flat("GCHZ", &IDataProvider::GetGCHZ, kGCHZ, "CostItem"));
    TEXML::Element resources = doc_.AddRootChild("ResourceTable");
    WriteFlat(doc_.AddChild(resources, "PrimaryMaterialTable"),
              flat("ZYCL", &IDataProvider::GetZYCL, kZYCL, "PrimaryMaterialsItem"));
    WriteFlat(doc_.AddChild(resources, "ResourceSumTable"),
              flat("CJHZ", &IDataProvider::GetCJHZ, kCJHZ, "ResourceSumItem"));
    WriteFlat(doc_.AddChild(resources, "BiddingMaterialTable"),
              flat("JGCL", &IDataProvider::GetJGCL, kJGCL, "BiddingMaterialsItem"));
    WriteFlat(doc_.AddChild(resources, "BiddingMachineTable"),
              flat("JGJX", &IDataProvider::GetJGJX, kJGJX, "BiddingMachineItem"));
    WriteFlat(doc_.AddChild(doc_.AddChild(resources, "ConcreteTable"), "ConcreteList"),
              flat("PHB", &IDataProvider::GetPHB, kPHB, "ConcreteListItem"));
    WriteFlat(doc_.AddChild(doc_.AddChild(resources, "ConstructionMachineryTable"), "ConstructionMachineryList"),
              flat("JXTB", &IDataProvider::GetJXTB, kJXTB, "ConstructionMachineryListItem"));
    TEXML::Element prices = doc_.AddChild(resources, "EWWBBTable");
    WriteFlat(doc_.AddChild(prices, "WindPriceTable"), flat("FDJ", &IDataProvider::GetFDJ, kFDJ, "WindPriceItem"));
    WriteFlat(doc_.AddChild(prices, "WaterPriceTable"), flat("SDJ", &IDataProvider::GetSDJ, kFDJ, "WaterPriceItem"));
    WriteFlat(doc_.AddChild(prices, "ElectrovalenceTable"),
              flat("DDJ", &IDataProvider::GetDDJ, kFDJ, "ElectrovalenceItem"));
    WriteFlat(doc_.AddChild(prices, "BallastPriceTable"), flat("SSL", &IDataProvider::GetSSL, kSSL, "BallastPriceItem"));
    WriteFlat(doc_.AddChild(prices, "BallastListTable"),
              flat("SSLGX", &IDataProvider::GetSSLGX, kSSLGX, "BallastListItem"));
}

bool TExport::Build(std::string* error) {
    try {
        BuildDocument();
        return doc_.Save(fileName_);
    } catch (const std::exception& e) {
        std::string message = e.what();
        log_.WriteLog("Build: " + message);
        if (error) *error = message;
    } catch (...) {
        std::string message = "unknown error";
        log_.WriteLog("Build: " + message);
        if (error) *error = message;
    }
    return false;
}

}  // namespace tovk
