#pragma once
// The fields of an in-memory data set made from a table of the exchange schema.
//
// Both sides define the data sets that cross the exchange interfaces from the schema:
// Handle (integer) and UID (string 38), then every column after the identity in its
// order. A column's type gives the field's: Varchar a string of its width, Text a
// string of 2047 bytes (or a memo), Double a float, Int an integer, Bit a Boolean.
// A list that takes a column otherwise names it among its changes.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "data/memdata/memdataset.h"
#include "exchange_interfaces/exchange_schema.h"

namespace tovk {

// One field of a data set: name, type and, for String fields, the width in GBK bytes.
struct DataSetField {
    const char* name;
    DataFieldType type;
    int32_t size = 0;
};

// The width of the Varchar column of a name.
struct ColumnWidth {
    const char* column;
    int32_t width;
};

struct SchemaFieldRules {
    // Fields named as the program's rows name the columns ("Level" for "iLevel"), for
    // the data sets the program fills; else as the exchange tables name them.
    bool hostNames = false;
    // Every Varchar column as a string of this width in place of its own (0: its own).
    int32_t varcharWidth = 0;
    // Text columns as memo fields in place of strings of 2047 bytes.
    bool textAsMemo = false;
    // Widths of the Varchar columns of these names, where the table has them (over
    // varcharWidth).
    std::span<const ColumnWidth> varcharWidths = {};
};

// The fields of table by the rules; a change replaces the type and width of the
// field of its name (Handle and UID included). A change that names no field throws
// std::logic_error.
std::vector<DataSetField> SchemaFields(const schema::Table& table, SchemaFieldRules rules,
                                       std::initializer_list<DataSetField> changes = {});

// Defines the fields on a closed data set, in order.
void AddFields(MemDataSet& set, std::span<const DataSetField> fields);

}  // namespace tovk
