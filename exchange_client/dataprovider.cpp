#include "exchange_client/dataprovider.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "data/fielddefs.h"
#include "data/base/guid_util.h"

namespace tovk {
namespace {

constexpr const char* kJBXX[] = {"OrdCode", "Name", "Unit", "Content", "Remark", "Variable"};
constexpr const char* kBill[] = {
    "OrdCode",  "Code",     "Type",      "Name",     "Attr",          "Unit",          "Ratio",    "Fomulas",
    "Quantity", "Rate",     "Total",     "EquipmentRate", "EquipmentTotal", "RateClass", "Labor", "Machine",
    "Material", "Other",    "Measures",  "Overhead", "Fees",          "Profit",        "LaborReserve",
    "Materialreserve", "Taxes", "RatePrivilege", "Remark", "Variable", "Mainflag", "RateGroup", "DEID",
    "TechnicalTerm"};
constexpr const char* kQTXM[] = {"OrdCode", "Name", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "Level"};
constexpr const char* kLXXM[] = {"OrdCode", "Name",   "Spe",      "Unit", "Quantity",
                                 "Price",   "Total",  "Remark",   "Variable", "Level"};
constexpr const char* kGCHZ[] = {"OrdCode", "Name", "Unit", "Total", "Remark", "Variable", "Level"};
constexpr const char* kZYCL[] = {"OrdCode", "Code",  "Name",         "Spe",         "Unit", "Quantity",
                                 "Price",   "LimitedPrice", "MaterialsBC", "TC", "Remark"};
constexpr const char* kCJHZ[] = {"OrdCode", "Code",  "Name",         "Spe",         "Unit", "Quantity",
                                 "Price",   "LimitedPrice", "MaterialsBC", "TC", "Remark", "ResourceType",
                                 "ResourceMark"};
constexpr const char* kJGCL[] = {"OrdCode",     "Code",    "Name",    "Spe",             "Unit", "Quantity",
                                 "SupplyPrice", "YSPrice", "SupplyCondition", "TC", "Remark"};
constexpr const char* kJGJX[] = {"OrdCode", "Code",  "Name",         "Spe",   "Unit",
                                 "Quantity", "Price", "LimitedPrice", "Remark"};
constexpr const char* kPHB[] = {"OrdCode", "Code",   "ConcreteStrength", "CementStrength", "Grading",
                                "WaterCementRatio", "Cement", "Sand", "Pebble", "Water", "Admixture",
                                "Additive", "Price",  "ConcreteBC", "Remark"};
constexpr const char* kJXTB[] = {"OrdCode", "Code", "Name", "Spe", "FirstKindCost", "Labour", "Gasoline", "Diesel",
                                 "Electricity", "Wind", "Water", "Coal", "Firewood", "SecondKindCost", "Total",
                                 "MachineBC", "Remark"};
constexpr const char* kFSD[] = {"Code", "Name", "Unit", "Fomulas", "Total", "Remark"};
constexpr const char* kSSL[] = {"Code", "Name", "Unit", "Fomulas", "Price", "Ratio", "Total", "Remark"};
constexpr const char* kSSLGX[] = {"Code", "Name", "Fomulas", "Price"};

const ProviderTable kTables[] = {
    {"GetJBXX", "JBXX", kJBXX}, {"GetJZBF", "JZGC", kBill}, {"GetJDBF", "JDGC", kBill},
    {"GetJSBF", "JSGC", kBill}, {"GetCSXM", "CSXM", kBill}, {"GetQTXM", "QTXM", kQTXM},
    {"GetLXXM", "LXXM", kLXXM}, {"GetGCHZ", "GCHZ", kGCHZ}, {"GetZYCL", "ZYCL", kZYCL},
    {"GetCJHZ", "CJHZ", kCJHZ}, {"GetJGCL", "JGCL", kJGCL}, {"GetJGJX", "JGJX", kJGJX},
    {"GetPHB", "PHB", kPHB},    {"GetJXTB", "JXTB", kJXTB}, {"GetFDJ", "FDJ", kFSD},
    {"GetSDJ", "SDJ", kFSD},    {"GetDDJ", "DDJ", kFSD},    {"GetSSL", "SSL", kSSL},
    {"GetSSLGX", "SSLGX", kSSLGX},
};
enum Op : size_t { JBXX, JZBF, JDBF, JSBF, CSXM, QTXM, LXXM, GCHZ, ZYCL, CJHZ, JGCL, JGJX, PHB, JXTB, FDJ, SDJ, DDJ, SSL, SSLGX };

bool SetTextColumn(IDataSet* ds, int32_t i, const std::string& text) {
    return ds->SetText(i, text.data(), static_cast<int32_t>(text.size()));
}

int32_t FindColumn(IDataSet* ds, const char* name) {
    return ds->FindField(name, static_cast<int32_t>(std::strlen(name)));
}

// Sets one column from its record field; false when the data set cannot take it.
bool SetColumn(IDataSet* ds, int32_t i, const uint8_t* rec, const FieldDef& f) {
    if (i < 0) return false;
    switch (f.type) {
        case FieldType::Str:
        case FieldType::Text: return SetTextColumn(ds, i, GetTextField(rec, f));
        case FieldType::Double: return ds->SetFloat(i, GetDoubleField(rec, f));
        case FieldType::Int32: return ds->SetInt(i, GetIntField(rec, f));
        case FieldType::Bool: return ds->SetBool(i, GetBoolField(rec, f));
        case FieldType::Guid: return SetTextColumn(ds, i, GuidToString(GetGuidField(rec, f)));
    }
    return false;
}

}  // namespace

std::span<const ProviderTable> ProviderTables() { return kTables; }

TDataProvider::TDataProvider(TYQDataBase& db) : TInterfacedObject(IID_IDataProvider), db_(db) { db_.SaveAll(); }

int32_t TDataProvider::Fill(size_t op, IDataSet* ds) {
    if (!ds || !ds->IsActive()) return kProviderNoDataSet;
    const ProviderTable& t = kTables[op];
    TDataList* list = db_.Table(t.table);
    if (!list) throw std::logic_error(std::string("No project table ") + t.table);
    const RecordKindDef& kind = list->Def();
    // The record field of every column, and the data set's field for it.
    std::vector<const FieldDef*> fields;
    std::vector<int32_t> targets;
    for (const char* name : t.columns) {
        const FieldDef* f = kind.Find(name);
        if (!f) throw std::logic_error(std::string("No record field ") + name + " in " + t.table);
        fields.push_back(f);
        targets.push_back(FindColumn(ds, name));
    }
    const int32_t handle = FindColumn(ds, "Handle");
    const int32_t uid = FindColumn(ds, "UID");
    const FieldDef& uidField = *kind.Find("UID");

    int32_t result = kProviderOk;
    for (int32_t r = 0; r < list->Count(); ++r) {
        const uint8_t* rec = list->Item(r)->Data();
        ds->Append();
        bool ok = handle >= 0 && ds->SetInt(handle, r + 1) && SetColumn(ds, uid, rec, uidField);
        for (size_t c = 0; ok && c < fields.size(); ++c) ok = SetColumn(ds, targets[c], rec, *fields[c]);
        if (!ok) result = kProviderRowFailed;
        ds->Post();
    }
    return result;
}

// The placeholders hold their slots and leave the data set alone.
int32_t TDataProvider::Reserved1(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::Reserved2(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::GetJZBF_DEHL(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::GetJZBF_DEQF(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::GetJDBF_DEHL(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::GetJDBF_DEQF(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::GetJSBF_DEHL(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::GetJSBF_DEQF(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::GetCSXM_DEHL(int32_t, IDataSet*) { return kProviderOk; }
int32_t TDataProvider::GetCSXM_DEQF(int32_t, IDataSet*) { return kProviderOk; }

// PHandle is ignored: every row of the table is appended.
int32_t TDataProvider::GetJBXX(int32_t, IDataSet* ds) { return Fill(JBXX, ds); }
int32_t TDataProvider::GetJZBF(int32_t, IDataSet* ds) { return Fill(JZBF, ds); }
int32_t TDataProvider::GetJDBF(int32_t, IDataSet* ds) { return Fill(JDBF, ds); }
int32_t TDataProvider::GetJSBF(int32_t, IDataSet* ds) { return Fill(JSBF, ds); }
int32_t TDataProvider::GetCSXM(int32_t, IDataSet* ds) { return Fill(CSXM, ds); }
int32_t TDataProvider::GetQTXM(int32_t, IDataSet* ds) { return Fill(QTXM, ds); }
int32_t TDataProvider::GetLXXM(int32_t, IDataSet* ds) { return Fill(LXXM, ds); }
int32_t TDataProvider::GetGCHZ(int32_t, IDataSet* ds) { return Fill(GCHZ, ds); }
int32_t TDataProvider::GetZYCL(int32_t, IDataSet* ds) { return Fill(ZYCL, ds); }
int32_t TDataProvider::GetCJHZ(int32_t, IDataSet* ds) { return Fill(CJHZ, ds); }
int32_t TDataProvider::GetJGCL(int32_t, IDataSet* ds) { return Fill(JGCL, ds); }
int32_t TDataProvider::GetJGJX(int32_t, IDataSet* ds) { return Fill(JGJX, ds); }
int32_t TDataProvider::GetPHB(int32_t, IDataSet* ds) { return Fill(PHB, ds); }
int32_t TDataProvider::GetJXTB(int32_t, IDataSet* ds) { return Fill(JXTB, ds); }
int32_t TDataProvider::GetFDJ(int32_t, IDataSet* ds) { return Fill(FDJ, ds); }
int32_t TDataProvider::GetSDJ(int32_t, IDataSet* ds) { return Fill(SDJ, ds); }
int32_t TDataProvider::GetDDJ(int32_t, IDataSet* ds) { return Fill(DDJ, ds); }
int32_t TDataProvider::GetSSL(int32_t, IDataSet* ds) { return Fill(SSL, ds); }
int32_t TDataProvider::GetSSLGX(int32_t, IDataSet* ds) { return Fill(SSLGX, ds); }

TDataPush::TDataPush(TYQDataBase& db) : TInterfacedObject(IID_IDataPush), db_(db) {}

void TDataPush::GetProvider(IDataProvider** out) {
    if (!out) throw std::invalid_argument("GetProvider needs an out parameter");
    *out = nullptr;
    auto* provider = new TDataProvider(db_);  // saves the project; a failure leaves nothing behind
    provider->AddRef();
    *out = provider;
}

}  // namespace tovk
