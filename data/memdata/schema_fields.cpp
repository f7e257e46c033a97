/*
 * Turns a table of the exchange schema into the field list of a MemDataSet. SchemaFields walks the
 * columns in order, choosing type and width by the rules, then lays the caller's changes over the
 * result; AddFields then defines that list on a closed set.
 */
#include "data/memdata/schema_fields.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace tovk {

std::vector<DataSetField> SchemaFields(const schema::Table& table, SchemaFieldRules rules,
                                       std::initializer_list<DataSetField> changes) {
    using schema::ColumnType;
    std::vector<DataSetField> fields;
    fields.reserve(table.columns.size());
    for (const schema::Column& c : table.columns) {
        // Only the pointer is kept, so the name must outlive the returned list.
        const char* name = rules.hostNames ? c.HostName() : c.name;
        switch (c.type) {
            case ColumnType::Int:
                // PHandle links the temporary rows to each other and never crosses.
                if (std::string_view(c.name) != "PHandle") fields.push_back({name, DataFieldType::Integer});
                break;
            case ColumnType::Double: fields.push_back({name, DataFieldType::Float}); break;
            case ColumnType::Bit: fields.push_back({name, DataFieldType::Boolean}); break;
            case ColumnType::Guid: fields.push_back({name, DataFieldType::String, 38}); break;
            case ColumnType::Text:
                fields.push_back(rules.textAsMemo ? DataSetField{name, DataFieldType::Memo}
                                                  : DataSetField{name, DataFieldType::String, 2047});
                break;
            case ColumnType::Varchar: {
                // The last match wins: with a column width of 50, varcharWidth 255 and a
                // varcharWidths entry of 100, the field gets 100. Entries match the table's own
                // column name, even with hostNames.
                int32_t width = rules.varcharWidth ? rules.varcharWidth : c.width;
                for (const ColumnWidth& w : rules.varcharWidths)
                    if (std::string_view(w.column) == c.name) width = w.width;
                fields.push_back({name, DataFieldType::String, width});
                break;
            }
        }
    }
    // Changes match the name already given to the field, so with hostNames a change must say
    // "Level", not "iLevel".
    for (const DataSetField& change : changes) {
        bool found = false;
        for (DataSetField& f : fields) {
            if (std::string_view(f.name) != change.name) continue;
            f.type = change.type;
            f.size = change.size;
            found = true;
        }
        if (!found)
            throw std::logic_error(std::string("No column ") + change.name + " in exchange table " + table.name);
    }
    return fields;
}

void AddFields(MemDataSet& set, std::span<const DataSetField> fields) {
    for (const DataSetField& f : fields) set.AddField(f.name, f.type, f.size);
}

}  // namespace tovk
