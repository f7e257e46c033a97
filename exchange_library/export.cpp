#include "exchange_library/export.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/base/number.h"
#include "data/memdata/schema_fields.h"
#include "exchange_library/host_calls.h"

namespace tovk {

namespace {

constexpr DataFieldType kString = DataFieldType::String;

// The export's widths of the plain tables' texts, narrower than the exchange tables',
// as the pricing programs read them. A key is never cut: the codes of the resource
// tables (a main material is found again by its code) keep the project's 30 bytes,
// and the names that find other items, the cost summary and the owner-supplied
// materials and machinery again keep the project's 255 (KeyName below). Every other
// cut is logged and listed in the export's message.
constexpr ColumnWidth kTextWidths[] = {
    {"OrdCode", 10}, {"Code", 30},     {"Name", 100},         {"Spe", 100},      {"Quantity", 100},
    {"Content", 250}, {"Remark", 250}, {"SupplyCondition", 250}, {"TC", 250}, {"Fomulas", 30},
};
constexpr DataSetField kKeyName{"Name", DataFieldType::String, 255};

// The fetch fields of a plain table: its columns as the program names them, with the
// export's text widths and the table's own changes.
std::vector<DataSetField> PlainFields(const schema::Table& table, std::initializer_list<DataSetField> changes = {}) {
    return SchemaFields(table, {.hostNames = true, .varcharWidths = kTextWidths}, changes);
}

// The bill fields: every text 100 wide but Type and Unit, the long texts as memos, the
// main-item flag as text; the width of Fomulas differs between the parts.
std::vector<DataSetField> BillFields(int32_t fomulasWidth) {
    return SchemaFields(schema::kJZBF, {.hostNames = true, .varcharWidth = 100, .textAsMemo = true},
                        {{"UID", kString, 100},
                         {"Type", kString, 10},
                         {"Unit", kString, 30},
                         {"Fomulas", kString, fomulasWidth},
                         {"Mainflag", kString, 10}});
}

// The sporadic-work fetch also asks for a Code after OrdCode, which the program's rows
// do not have: it stays empty and is written as an empty attribute.
std::vector<DataSetField> SporadicWorkFields() {
    std::vector<DataSetField> fields = PlainFields(schema::kLXXM);
    auto ordCode = std::find_if(fields.begin(), fields.end(),
                                [](const DataSetField& f) { return std::string_view(f.name) == "OrdCode"; });
    fields.insert(ordCode + 1, DataSetField{"Code", kString, 10});
    return fields;
}

const std::vector<DataSetField> kJBXX = PlainFields(schema::kJBXX);
const std::vector<DataSetField> kJZBF = BillFields(255);
const std::vector<DataSetField> kOtherBill = BillFields(100);
const std::vector<DataSetField> kQTXM = PlainFields(schema::kQTXM, {kKeyName});
const std::vector<DataSetField> kLXXM = SporadicWorkFields();
const std::vector<DataSetField> kGCHZ = PlainFields(schema::kGCHZ, {kKeyName});
const std::vector<DataSetField> kZYCL = PlainFields(schema::kZYCL);
const std::vector<DataSetField> kCJHZ = PlainFields(schema::kCJHZ);
const std::vector<DataSetField> kJGCL = PlainFields(schema::kJGCL, {kKeyName});
const std::vector<DataSetField> kJGJX = PlainFields(schema::kJGJX, {kKeyName});
const std::vector<DataSetField> kPHB = PlainFields(schema::kPHB, {{"ConcreteStrength", kString, 100},
                                                                   {"CementStrength", kString, 100},
                                                                   {"Grading", kString, 20},
                                                                   {"Remark", kString, 255}});
const std::vector<DataSetField> kJXTB = PlainFields(schema::kJXTB, {{"Remark", kString, 30}});
const std::vector<DataSetField> kFDJ = PlainFields(schema::kFDJ);
const std::vector<DataSetField> kSSL = PlainFields(schema::kSSL);
const std::vector<DataSetField> kSSLGX = PlainFields(schema::kSSLGX);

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

void SetAttributes(TEXML& doc, TEXML::Element e, const MemDataSet& ds, int32_t rec, const std::vector<Attr>& attrs) {
    for (const Attr& a : attrs) doc.SetAttribute(e, a.name, ValueText(ds, rec, a.field, a.form));
}

int32_t FieldOf(const MemDataSet& ds, std::string_view name) {
    int32_t i = ds.FieldIndex(name);
    if (i < 0) throw std::runtime_error("程序内部错误：导出的数据集中没有字段“" + std::string(name) + "”");
    return i;
}

}  // namespace

// One table: its name (for log lines), host operation, fetch fields and row element.
struct TExport::Table {
    const char* name;
    ProviderOp op;
    std::span<const DataSetField> fields;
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

void TExport::Fetch(const Table& table, MemDataSet& ds) {
    AddFields(ds, table.fields);
    ds.Open();
    if (!provider_) throw std::runtime_error("程序没有提供项目数据");
    FetchRows(*provider_, table.op, 0, ds);
    int32_t handle = ds.FieldIndex("Handle");
    for (const MemDataSet::Cut& cut : ds.Cuts()) {
        if (cut.record >= ds.RecordCount()) continue;  // a record the host never posted
        const MemDataSet::Field& f = ds.FieldAt(cut.field);
        log_.WriteLog("Cut: " + std::string(table.name) + " Handle " + ds.AsText(cut.record, handle) + ": " + f.name +
                      " cut to " + FormatInt(f.size) + " bytes");
        ExportNote& note = NoteFor(table.name, ExportNoteKind::TextCut, f.name);
        note.width = f.size;
        Count(note, ds, cut.record);
    }
}

ExportNote& TExport::NoteFor(const char* table, ExportNoteKind kind, const std::string& field) {
    auto same = [&](const ExportNote& n) { return n.table == table && n.kind == kind && n.field == field; };
    auto it = std::find_if(notes_.begin(), notes_.end(), same);
    if (it != notes_.end()) return *it;
    notes_.push_back(ExportNote{table, kind});
    notes_.back().field = field;
    return notes_.back();
}

// One more row of a note, named by its code (or, without one, its name) while the
// note names fewer than its first rows.
void TExport::Count(ExportNote& note, const MemDataSet& ds, int32_t rec) {
    ++note.count;
    if (note.codes.size() >= ExportNote::kNamedCodes) return;
    std::string code;
    if (const int32_t c = ds.FieldIndex("Code"); c >= 0) code = TrimBlanks(ds.AsText(rec, c));
    if (const int32_t n = ds.FieldIndex("Name"); code.empty() && n >= 0) code = TrimBlanks(ds.AsText(rec, n));
    note.codes.push_back(code);
}

void TExport::Drop(const char* table, const MemDataSet& ds, int32_t rec, ExportNoteKind reason) {
    const char* why = reason == ExportNoteKind::ItemBeforeTitle      ? "an item before any title"
                      : reason == ExportNoteKind::TitleWithoutParent ? "a title while no title is open"
                                                                    : "no open row of its level";
    log_.WriteLog("Drop: " + std::string(table) + " Handle " + ds.AsText(rec, ds.FieldIndex("Handle")) + ": " + why);
    Count(NoteFor(table, reason, std::string()), ds, rec);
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
                    Drop(table.name, ds, r, ExportNoteKind::LevelNotOpen);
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
    // An item carries every fetched field but the identity, RateClass and DEID, in
    // field order but for Name, which comes before Type.
    std::vector<Attr> listAttrs;
    for (int32_t i = 0; i < ds.FieldCount(); ++i) {
        const std::string& name = ds.FieldAt(i).name;
        if (name == "Handle" || name == "UID" || name == "RateClass" || name == "DEID") continue;
        std::string written = name;
        if (name == "Fomulas") written = "Formulas";
        if (settings_.HasBRate && name == "Labor") written = "BRate";
        if (settings_.HasBRate && name == "Machine") written = "BequipmentRate";
        listAttrs.push_back({written, i, Form::Text});
    }
    auto type = std::find_if(listAttrs.begin(), listAttrs.end(), [](const Attr& a) { return a.name == "Type"; });
    auto name = std::find_if(listAttrs.begin(), listAttrs.end(), [](const Attr& a) { return a.name == "Name"; });
    if (type < name) std::rotate(type, name, name + 1);

    // The last title written at each level 1..6; a title clears the deeper levels.
    std::array<TEXML::Element, 7> titles{};
    TEXML::Element current = nullptr;
    for (int32_t r = 0; r < ds.RecordCount(); ++r) {
        std::optional<int32_t> type = ParseInt32(ds.AsText(r, typeField));
        if (type && *type >= 1 && *type <= 6) {
            int32_t level = *type;
            // The parent is the title one level up, or the nearest open title above
            // it when that level has none, so no title is lost. The file has no
            // level of its own: an import nests titles by their depth, so such a
            // title (a Type 3 right under a Type 1) comes back one level higher,
            // with everything under it.
            TEXML::Element parent = level == 1 ? container : nullptr;
            for (int32_t k = level - 1; !parent && k >= 1; --k) parent = titles[static_cast<size_t>(k)];
            for (int32_t k = level; k <= 6; ++k) titles[static_cast<size_t>(k)] = nullptr;
            current = nullptr;
            if (!parent) {
                Drop(table.name, ds, r, ExportNoteKind::TitleWithoutParent);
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
                Drop(table.name, ds, r, ExportNoteKind::ItemBeforeTitle);
                continue;
            }
            SetAttributes(doc_, doc_.AddChild(current, listName), ds, r, listAttrs);
        }
    }
}

void TExport::BuildDocument() {
    auto bill = [&](const char* name, ProviderOp op, const std::vector<DataSetField>& fields) {
        return Table{name, op, fields, nullptr};
    };
    auto flat = [](const char* name, ProviderOp op, std::span<const DataSetField> fields, const char* element) {
        return Table{name, op, fields, element};
    };

    doc_.SetRootName("Project");
    doc_.AddRootChild("AttributeTable");
    WriteFlat(doc_.AddRootChild("BasicInforTable"),
              flat("JBXX", &IDataProvider::GetJBXX, kJBXX, "BasicInforItem"));
    TEXML::Element construction = doc_.AddRootChild("ConstructionTable");
    WriteBill(doc_.AddChild(construction, "ConstrucTable"), bill("JZBF", &IDataProvider::GetJZBF, kJZBF), "JZBF",
              "ConstrucTitle", "ConstructList");
    WriteBill(doc_.AddChild(construction, "ElectromechanicaTable"), bill("JDBF", &IDataProvider::GetJDBF, kOtherBill),
              "JDBF", "ElectromechanicalTitle", "ElectromechanicalList");
    WriteBill(doc_.AddChild(construction, "MetalTable"), bill("JSBF", &IDataProvider::GetJSBF, kOtherBill), "JSBF",
              "MetalTitle", "MetalList");
    WriteBill(doc_.AddRootChild("MeasureProjectTable"), bill("CSXM", &IDataProvider::GetCSXM, kOtherBill), "LSBF",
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
