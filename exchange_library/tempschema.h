#pragma once
// The tables of the temporary exchange database "IOTemp.mdb": names, columns and
// column types, in the order they are created. The table statements are generated
// from this list, inserts are checked against it and query results are typed by it.
// Column spellings are shared with the program's data sets ("Fomulas" beside
// "Formula", "Materialreserve" beside "LaborReserve", "Labour" beside "Labor",
// "iLevel") and must not be corrected.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

enum class ColType : unsigned char { Int, Double, Bit, Guid, Text, Varchar };

struct ColumnDef {
    const char* name;
    ColType type;
    int size;  // Varchar only
};

struct TableSchema {
    const char* name;
    // Every column, starting with Handle, PHandle and UID.
    std::span<const ColumnDef> columns;

    const ColumnDef* Find(std::string_view column) const;
    int IndexOf(std::string_view column) const;
};

// The 30 tables, Project first and SSLGX last.
std::span<const TableSchema> TempTables();
const TableSchema* FindTempTable(std::string_view name);

// The 60 statements that create the tables and their PHandle indexes, in order:
// each table's "Create Table" followed by its "Create Index".
std::vector<std::string> TempTableStatements();

}  // namespace tovk
