/*
 * Builds the pool of host rows from which imported rows take their UIDs. FetchHost fills a data
 * set, IndexHost copies it into a HostKeys, and Take or TakeRow then hands out rows. Both check
 * and set the same taken flag, so a row taken by index is not given out again by key.
 */
#include "exchange_library/union_host.h"

#include <unordered_set>

namespace tovk::import {

size_t HostKeys::Add(std::string_view key, std::string_view uid) {
    const size_t index = rows_.size();
    rows_.push_back(Row{std::string(uid)});
    if (key.empty()) return index;
    auto it = byKey_.find(key);
    if (it == byKey_.end()) it = byKey_.emplace(std::string(key), Keyed{}).first;
    it->second.rows.push_back(index);
    return index;
}

const std::string* HostKeys::Take(std::string_view key) {
    if (key.empty()) return nullptr;
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return nullptr;
    Keyed& k = it->second;
    // next only moves forward, so repeated calls for one key pass each of its rows once.
    while (k.next < k.rows.size()) {
        Row& row = rows_[k.rows[k.next++]];
        if (row.taken) continue;  // taken by index before
        row.taken = true;
        return &row.uid;
    }
    return nullptr;
}

const std::string* HostKeys::TakeRow(size_t index) {
    if (index >= rows_.size() || rows_[index].taken) return nullptr;
    rows_[index].taken = true;
    return &rows_[index].uid;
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
    // A cut key is added as an empty one rather than left out, so that index r in keys stays
    // record r of host.
    for (int32_t r = 0; r < host.RecordCount(); ++r)
        keys.Add(cut.count(r) ? std::string() : host.AsText(r, key), host.AsText(r, uid));
    return keys;
}

}  // namespace tovk::import
