/*
 * Generates the SQL that creates the temporary database from the schema tables, so the statements
 * follow the schema's own table and column order.
 */
#include "exchange_library/tempschema.h"

#include "data/base/number.h"

namespace tovk {
namespace {

// Only Varchar carries its width: a column Unit of width 30 gives "Unit Varchar(30)".
std::string ColumnText(const ColumnDef& c) {
    std::string s = c.name;
    switch (c.type) {
        case ColType::Int: s += " Int"; break;
        case ColType::Double: s += " Double"; break;
        case ColType::Bit: s += " Bit"; break;
        case ColType::Guid: s += " GUID"; break;
        case ColType::Text: s += " Text"; break;
        case ColType::Varchar: s += " Varchar(" + FormatInt(c.width) + ")"; break;
    }
    return s;
}

}  // namespace

std::span<const TableSchema> TempTables() { return schema::kTables; }

const TableSchema* FindTempTable(std::string_view name) { return schema::FindTable(name); }

std::vector<std::string> TempTableStatements() {
    std::vector<std::string> out;
    out.reserve(2 * schema::kTables.size());
    for (const TableSchema& t : schema::kTables) {
        std::string create = "Create Table [" + std::string(t.name) + "] (";
        for (size_t i = 0; i < t.columns.size(); ++i) {
            if (i) create += ',';
            create += ColumnText(t.columns[i]);
            // Column order matters here: whichever column the schema lists first becomes the
            // primary key, so its values must be unique within the table.
            if (i == 0) create += " Primary Key";
        }
        create += ')';
        out.push_back(std::move(create));
        // This needs a PHandle column in each schema table; the table name in the index name keeps
        // the index names distinct.
        out.push_back("Create Index [" + std::string(t.name) + "_PHandle] On [" + t.name + "](PHandle)");
    }
    return out;
}

}  // namespace tovk
