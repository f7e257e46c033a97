#pragma once
// The host's rows of one kind, read once through IDataProvider into an in-memory
// data set, and the identity matching of imported rows against them.
//
// A file row takes the first host row with its key that no earlier file row of this
// kind has taken; when none is left (or the key is empty) it takes nothing and the
// caller gives it a new GUID. Keys compare exactly (case-sensitive, whole value).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange_interfaces/exchange.h"
#include "data/memdata/memdataset.h"
#include "data/memdata/schema_fields.h"
#include "exchange_library/host_calls.h"

namespace tovk::import {

// The host rows of one kind by key, in host order, each taken at most once.
class HostKeys {
public:
    // Adds one host row; rows with an empty key are never matched and are ignored.
    void Add(std::string_view key, std::string_view uid);

    // The UID text of the first unused host row with this key, marking it used;
    // nullptr when the key is empty or no unused row has it.
    const std::string* Take(std::string_view key);

private:
    struct StrHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    struct Rows {
        std::vector<std::string> uids;
        size_t next = 0;
    };
    std::unordered_map<std::string, Rows, StrHash, std::equal_to<>> rows_;
};

// How the rows of one kind are matched to the host's rows: the host operation that
// hands them out, the fields asked for, and the field whose value is the key (also
// the column of the imported row that holds it). A kind without an operation is not
// matched: its rows always get new GUIDs.
struct HostMatch {
    ProviderOp op = nullptr;
    const std::vector<DataSetField>* fields = nullptr;
    const char* key = nullptr;
};

// Defines the fields on an empty data set, opens it and lets the host append its
// rows (FetchRows: a failed call throws). A host that supplies no rows leaves every
// imported row unmatched.
void FetchHost(IDataProvider* provider, ProviderOp op, const std::vector<DataSetField>& fields, int32_t parentHandle,
               MemDataSet& host);

// Index of the host rows by keyField, in host order, with their UID text. A row whose
// key was cut to fit the field never matches (its key is not the host's key).
HostKeys IndexHost(const MemDataSet& host, const char* keyField);

}  // namespace tovk::import
