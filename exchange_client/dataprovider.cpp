/*
 * Serves a project's tables to an exchange client, one data set row per project record.
 * TDataPush::GetProvider creates a TDataProvider, which saves the project on construction. The
 * provider's table getters pass their schema table to Fill, which calls FillRows and turns
 * exceptions into a result code and a stored message. FillRows finds the project table and its
 * columns in a list built once from the schema. Both classes hold the database by reference, so it
 * has to outlive them.
 */
#include "exchange_client/dataprovider.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/fielddefs.h"
#include "data/base/guid_util.h"

namespace tovk {
namespace {

// The project table whose rows an exchange table sends: the bill parts under their
// project names, every other under its own.
const char* ProjectTable(std::string_view exchange) {
    if (exchange == schema::kJZBF.name) return "JZGC";
    if (exchange == schema::kJDBF.name) return "JDGC";
    if (exchange == schema::kJSBF.name) return "JSGC";
    // The name comes from the schema entry because a string_view is not necessarily
    // null-terminated and cannot serve as the returned const char*.
    return schema::FindTable(exchange)->name;
}

// Built on the first call and kept for the rest of the run. Each entry keeps the address of its
// schema table, which FillRows uses as the search key.
const std::vector<ProviderTable>& Tables() {
    static const std::vector<ProviderTable> tables = [] {
        std::vector<ProviderTable> out;
        for (const schema::Table* t : schema::kProviderTables) {
            ProviderTable p{"Get" + std::string(t->name), ProjectTable(t->name), t, {}};
            for (const schema::Column& c : t->Data()) p.columns.push_back(c.HostName());
            out.push_back(std::move(p));
        }
        return out;
    }();
    return tables;
}

bool SetTextColumn(IDataSet* ds, int32_t i, const std::string& text) {
    return ds->SetText(i, text.data(), static_cast<int32_t>(text.size()));
}

// A negative index means that the data set has no such field; SetColumn and FillRows both test for
// it.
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
        // A GUID travels as text, so the receiving field has to accept SetText.
        case FieldType::Guid: return SetTextColumn(ds, i, GuidToString(GetGuidField(rec, f)));
    }
    return false;
}

}  // namespace

std::span<const ProviderTable> ProviderTables() { return Tables(); }

TDataProvider::TDataProvider(TYQDataBase& db) : TInterfacedObject(IID_IDataProvider), db_(db) { db_.SaveAll(); }

// Being noexcept, it has to catch everything here. Only kProviderFailed comes with a message: the
// codes returned by FillRows itself leave lastError_ empty.
int32_t TDataProvider::Fill(const schema::Table& exchange, IDataSet* ds) noexcept {
    lastError_.clear();
    try {
        return FillRows(exchange, ds);
    } catch (const std::exception& e) {
        KeepLastError(lastError_, e.what());
    } catch (...) {
        KeepLastError(lastError_, "读取项目数据时发生未知错误");
    }
    return kProviderFailed;
}

// Holds the outcome of the latest Fill. The placeholder methods do not clear it, so an earlier
// message survives a call to them.
int32_t TDataProvider::LastError(char* buf, int32_t size) { return CopyLastError(lastError_, buf, size); }

int32_t TDataProvider::FillRows(const schema::Table& exchange, IDataSet* ds) {
    if (!ds || !ds->IsActive()) return kProviderNoDataSet;
    // Matched by address, not by name: exchange must be the very object listed in
    // schema::kProviderTables, as a copy would not be found.
    const ProviderTable& t =
        *std::find_if(Tables().begin(), Tables().end(), [&](const ProviderTable& p) { return p.exchange == &exchange; });
    TDataList* list = db_.Table(t.table);
    if (!list) throw std::logic_error(std::string("程序内部错误：项目中没有数据表“") + t.table + "”");
    const RecordKindDef& kind = list->Def();
    // The record field of every column, and the data set's field for it.
    std::vector<const FieldDef*> fields;
    // Runs parallel to fields: targets[c] receives fields[c].
    std::vector<int32_t> targets;
    for (const char* name : t.columns) {
        // Columns are resolved before the first Append, so a field missing from the project throws
        // with no row added. One missing from the data set only yields a negative target, which
        // makes every row count as failed.
        const FieldDef* f = kind.Find(name);
        if (!f)
            throw std::logic_error(std::string("程序内部错误：项目数据表“") + t.table + "”中没有字段“" + name + "”");
        fields.push_back(f);
        targets.push_back(FindColumn(ds, name));
    }
    // Handle is no record field here; it is filled from the row's position.
    const int32_t handle = FindColumn(ds, "Handle");
    const int32_t uid = FindColumn(ds, "UID");
    const FieldDef& uidField = *kind.Find("UID");

    // Once set to kProviderRowFailed it stays so, even if later rows succeed.
    int32_t result = kProviderOk;
    for (int32_t r = 0; r < list->Count(); ++r) {
        const uint8_t* rec = list->Item(r)->Data();
        // Stopping here leaves the rows already posted in the data set.
        if (!ds->Append()) return kProviderNoDataSet;
        // Handles count from 1: the third record (r = 2) gets Handle 3.
        bool ok = handle >= 0 && ds->SetInt(handle, r + 1) && SetColumn(ds, uid, rec, uidField);
        // Stops at the first column that fails. If column 1 of 5 is refused, column 0 is set and
        // columns 2 to 4 are not attempted.
        for (size_t c = 0; ok && c < fields.size(); ++c) ok = SetColumn(ds, targets[c], rec, *fields[c]);
        if (!ok) result = kProviderRowFailed;
        // An incomplete row is posted too, so later records still follow and keep their numbering.
        if (!ds->Post()) return kProviderNoDataSet;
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
int32_t TDataProvider::GetJBXX(int32_t, IDataSet* ds) { return Fill(schema::kJBXX, ds); }
int32_t TDataProvider::GetJZBF(int32_t, IDataSet* ds) { return Fill(schema::kJZBF, ds); }
int32_t TDataProvider::GetJDBF(int32_t, IDataSet* ds) { return Fill(schema::kJDBF, ds); }
int32_t TDataProvider::GetJSBF(int32_t, IDataSet* ds) { return Fill(schema::kJSBF, ds); }
int32_t TDataProvider::GetCSXM(int32_t, IDataSet* ds) { return Fill(schema::kCSXM, ds); }
int32_t TDataProvider::GetQTXM(int32_t, IDataSet* ds) { return Fill(schema::kQTXM, ds); }
int32_t TDataProvider::GetLXXM(int32_t, IDataSet* ds) { return Fill(schema::kLXXM, ds); }
int32_t TDataProvider::GetGCHZ(int32_t, IDataSet* ds) { return Fill(schema::kGCHZ, ds); }
int32_t TDataProvider::GetZYCL(int32_t, IDataSet* ds) { return Fill(schema::kZYCL, ds); }
int32_t TDataProvider::GetCJHZ(int32_t, IDataSet* ds) { return Fill(schema::kCJHZ, ds); }
int32_t TDataProvider::GetJGCL(int32_t, IDataSet* ds) { return Fill(schema::kJGCL, ds); }
int32_t TDataProvider::GetJGJX(int32_t, IDataSet* ds) { return Fill(schema::kJGJX, ds); }
int32_t TDataProvider::GetPHB(int32_t, IDataSet* ds) { return Fill(schema::kPHB, ds); }
int32_t TDataProvider::GetJXTB(int32_t, IDataSet* ds) { return Fill(schema::kJXTB, ds); }
int32_t TDataProvider::GetFDJ(int32_t, IDataSet* ds) { return Fill(schema::kFDJ, ds); }
int32_t TDataProvider::GetSDJ(int32_t, IDataSet* ds) { return Fill(schema::kSDJ, ds); }
int32_t TDataProvider::GetDDJ(int32_t, IDataSet* ds) { return Fill(schema::kDDJ, ds); }
int32_t TDataProvider::GetSSL(int32_t, IDataSet* ds) { return Fill(schema::kSSL, ds); }
int32_t TDataProvider::GetSSLGX(int32_t, IDataSet* ds) { return Fill(schema::kSSLGX, ds); }

// Only keeps the reference; saving waits until a provider is requested.
TDataPush::TDataPush(TYQDataBase& db) : TInterfacedObject(IID_IDataPush), db_(db) {}

int32_t TDataPush::GetProvider(IDataProvider** out) {
    lastError_.clear();
    try {
        // Thrown rather than returned so that the handler below records the message along with
        // kPushFailed.
        if (!out) throw std::invalid_argument("程序内部错误：没有存放项目数据接口的变量");
        *out = nullptr;
        auto* provider = new TDataProvider(db_);  // saves the project; a failure leaves nothing behind
        // This reference goes to the caller through out; TDataPush keeps no pointer to the
        // provider, and each call makes a new one.
        provider->AddRef();
        *out = provider;
        return kPushOk;
    } catch (const std::exception& e) {
        KeepLastError(lastError_, e.what());
    } catch (...) {
        KeepLastError(lastError_, "保存项目时发生未知错误");
    }
    return kPushFailed;
}

int32_t TDataPush::LastError(char* buf, int32_t size) { return CopyLastError(lastError_, buf, size); }

}  // namespace tovk
