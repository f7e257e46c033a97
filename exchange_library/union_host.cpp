#include "exchange_library/union_host.h"

#include <unordered_set>

namespace tovk::import {

void HostKeys::Add(std::string_view key, std::string_view uid) {
    if (key.empty()) return;
    auto it = rows_.find(key);
    if (it == rows_.end()) it = rows_.emplace(std::string(key), Rows{}).first;
    it->second.uids.emplace_back(uid);
}

const std::string* HostKeys::Take(std::string_view key) {
    if (key.empty()) return nullptr;
    auto it = rows_.find(key);
    if (it == rows_.end()) return nullptr;
    Rows& r = it->second;
    if (r.next == r.uids.size()) return nullptr;
    return &r.uids[r.next++];
}

void FetchHost(IDataProvider* provider, ProviderOp op, const std::vector<DataSetField>& fields, int32_t parentHandle,
               MemDataSet& host) {
    AddFields(host, fields);
    host.Open();
    if (provider) FetchRows(*provider, op, parentHandle, host);
}

HostKeys IndexHost(const MemDataSet& host, const char* keyField) {
    HostKeys keys;
    const int32_t key = host.FieldIndex(keyField);
    const int32_t uid = host.FieldIndex("UID");
    std::unordered_set<int32_t> cut;
    for (const MemDataSet::Cut& c : host.Cuts())
        if (c.field == key) cut.insert(c.record);
    for (int32_t r = 0; r < host.RecordCount(); ++r) {
        if (cut.count(r)) continue;
        keys.Add(host.AsText(r, key), host.AsText(r, uid));
    }
    return keys;
}

}  // namespace tovk::import
