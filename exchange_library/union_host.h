#pragma once
// The host's rows of one kind, read once through IDataProvider into an in-memory
// data set, and the identity matching of imported rows against them.
//
// A file row takes the first host row with its key that no earlier file row of this
// kind has taken; when none is left (or the key is empty) it takes nothing and the
// caller gives it a new GUID. Keys compare exactly (case-sensitive, whole value).
//
// Each host row is taken at most once. A file that repeats a key (two bill rows a
// pricing program keyed alike, two other items of one name) then pairs its rows with
// the project's rows of that key in order, and a surplus row comes in as a new row.
// Were every such row given the first host row's identity, the program would find
// that row for each of them in turn: the later file row would overwrite the earlier
// one's values in that row, or, where a project row is matched once per import,
// come in as a copy under another identity; either way a row of the file is lost or
// doubled without the user seeing why. An empty key never matches, for the same
// reason: rows without a key are not one row.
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

// The host rows of one kind, in host order, each taken at most once: by its key, or
// (bill titles) by its position.
class HostKeys {
public:
    // Adds one host row and returns its index (0, 1, ... in the order added). A row
    // with an empty key is never matched by key, but can still be taken by index.
    size_t Add(std::string_view key, std::string_view uid);

    // The UID text of the first untaken host row with this key, marking it taken;
    // nullptr when the key is empty or no untaken row has it.
    const std::string* Take(std::string_view key);
    // The UID text of the host row at index when it is not taken yet, marking it
    // taken; nullptr otherwise.
    const std::string* TakeRow(size_t index);

private:
    struct StrHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    struct Row {
        std::string uid;
        bool taken = false;
    };
    struct Keyed {
        std::vector<size_t> rows;
        size_t next = 0;  // the rows before it are all taken
    };
    std::vector<Row> rows_;
    std::unordered_map<std::string, Keyed, StrHash, std::equal_to<>> byKey_;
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

// Index of the host rows by keyField, in host order, with their UID text: the row
// index in the result is the record's index in host. A row whose key was cut to fit
// the field never matches by key (its key is not the host's key).
HostKeys IndexHost(const MemDataSet& host, const char* keyField);

}  // namespace tovk::import
