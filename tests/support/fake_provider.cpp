/*
 * Plays the host's side of the exchange from rows held in memory. A caller asks the push object
 * for the provider and then calls its table operations; those that fill go through Fill, which
 * applies the scripted failures and copies the rows by field name. Each object keeps its last
 * error until its next such call replaces it.
 */
#include "tests/support/fake_provider.h"

#include <algorithm>

namespace tovk::testing {

int32_t FakeHost::QueryInterface(const Guid& iid, void** out) {
    return QueryOneInterface<IDataProvider>(this, IID_IDataProvider, iid, out);
}

int32_t FakeHost::Fill(const std::string& table, IDataSet* ds) {
    // Logged before any check, so calls also lists the operations that fail.
    calls.push_back(table);
    lastError_.clear();
    if (std::find(failing.begin(), failing.end(), table) != failing.end()) {
        lastError_ = "host failed: " + table;
        return kProviderFailed;
    }
    if (std::find(refusing.begin(), refusing.end(), table) != refusing.end()) return kProviderNoDataSet;
    if (!ds || !ds->IsActive()) return kProviderNoDataSet;
    auto it = tables.find(table);
    // A table without an entry counts as empty: success with no rows.
    if (it == tables.end()) return kProviderOk;
    for (const HostRow& row : it->second) {
        if (!ds->Append()) return kProviderNoDataSet;
        for (const auto& [name, value] : row) {
            int32_t i = ds->FindField(name.data(), static_cast<int32_t>(name.size()));
            if (i < 0) continue;
            if (auto* n = std::get_if<int32_t>(&value)) ds->SetInt(i, *n);
            else if (auto* d = std::get_if<double>(&value)) ds->SetFloat(i, *d);
            else if (auto* b = std::get_if<bool>(&value)) ds->SetBool(i, *b);
            else if (auto* s = std::get_if<std::string>(&value)) ds->SetText(i, s->data(), static_cast<int32_t>(s->size()));
            else ds->SetNull(i);
        }
        if (!ds->Post()) return kProviderNoDataSet;
    }
    return kProviderOk;
}

int32_t FakeHostPush::QueryInterface(const Guid& iid, void** out) {
    return QueryOneInterface<IDataPush>(this, IID_IDataPush, iid, out);
}

int32_t FakeHostPush::GetProvider(IDataProvider** out) {
    *out = nullptr;
    lastError_ = failure;
    if (!failure.empty()) return kPushFailed;
    ++providersGiven;
    // The reference handed out belongs to the caller, who must Release it.
    provider_->AddRef();
    *out = provider_;
    return kPushOk;
}

}  // namespace tovk::testing
