/*
 * Answers each table call by copying stored rows into the caller's data set. Add files rows under
 * table and parent handle; the Get methods pass through Fill, which picks the rows, and FillRow,
 * which appends, fills and posts them one at a time. Failures leave their reason in lastError_,
 * which the next table call clears, so LastError must be read before it.
 */
#include "tests/exchange_client/fake_server.h"

#include <algorithm>
#include <string_view>

namespace tovk::testing {
namespace {

// Only a to z are folded, by subtracting 32 ('h', 104, becomes 'H', 72), so the locale plays no
// part.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The last line relies on the four other alternatives being ruled out; a type added to FakeValue
// needs its own branch, or std::get<bool> throws.
bool SetValue(IDataSet& ds, int32_t field, const FakeValue& v) {
    if (std::holds_alternative<Null>(v)) return ds.SetNull(field);
    if (auto* s = std::get_if<std::string>(&v)) return ds.SetText(field, s->data(), static_cast<int32_t>(s->size()));
    if (auto* d = std::get_if<double>(&v)) return ds.SetFloat(field, *d);
    if (auto* i = std::get_if<int32_t>(&v)) return ds.SetInt(field, *i);
    return ds.SetBool(field, std::get<bool>(v));
}

}  // namespace

// One counter serves all tables, so appending keeps each parent's list in ascending Handle order
// without a sort.
int32_t FakeServer::Add(const std::string& table, FakeColumns columns, int32_t pHandle) {
    tables_[table][pHandle].push_back({++nextHandle_, pHandle, std::move(columns)});
    return nextHandle_;
}

int32_t FakeServer::QueryInterface(const Guid& iid, void** out) {
    if (iid == IID_I_Exterior || iid == IID_IUnknown) {
        *out = static_cast<I_Exterior*>(this);
        AddRef();
        return S_OK_;
    }
    *out = nullptr;
    return E_NOINTERFACE_;
}

int32_t FakeServer::LastError(char* buf, int32_t size) { return CopyLastError(lastError_, buf, size); }

int32_t FakeServer::Failed(std::string reason) {
    lastError_ = std::move(reason);
    return kExteriorFailed;
}

int32_t FakeServer::Fill(const std::string& table, int32_t pHandle, IDataSet* ds) {
    lastError_.clear();
    calls_.push_back(table + " " + std::to_string(pHandle < 0 ? 0 : pHandle));
    // The call is already logged here, so the size of calls_ is its 1-based number.
    if (failAt_ > 0 && static_cast<int>(calls_.size()) == failAt_) return Failed("server failure");
    auto found = tables_.find(table);
    // A table without rows is a success that leaves the data set untouched.
    if (found == tables_.end()) return kExteriorOk;
    std::vector<const Row*> rows;  // the parent's rows, or every parent's, in Handle order
    if (pHandle >= 0) {
        auto parent = found->second.find(pHandle);
        if (parent != found->second.end())
            for (const Row& row : parent->second) rows.push_back(&row);
    } else {
        for (const auto& [parent, list] : found->second)
            for (const Row& row : list) rows.push_back(&row);
        // The map groups by parent: handles 1 and 3 under parent 0 and 2 under parent 5 are
        // gathered as 1, 3, 2.
        std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return a->handle < b->handle; });
    }
    // Rows posted before a failure stay in the data set.
    for (const Row* row : rows)
        if (!FillRow(*row, ds)) return kExteriorFailed;
    return kExteriorOk;
}

bool FakeServer::FillRow(const Row& row, IDataSet* ds) {
    if (!ds->Append()) {
        Failed("data set not open");
        return false;
    }
    for (int32_t f = 0; f < ds->FieldCount(); ++f) {
        std::string_view name = ds->FieldName(f);
        if (SameNoCase(name, "RECID")) continue;
        if (SameNoCase(name, "Handle")) {
            ds->SetInt(f, row.handle);
            continue;
        }
        // The first column matching the field's name wins.
        for (const auto& [column, value] : row.columns) {
            if (!SameNoCase(column, name)) continue;
            if (!SetValue(*ds, f, value)) {
                ds->Cancel();
                Failed("value refused by field " + std::string(name));
                return false;
            }
            break;
        }
    }
    if (!ds->Post()) {
        Failed("record not posted");
        return false;
    }
    return true;
}

}  // namespace tovk::testing
