#pragma once
// The tables of the temporary exchange database "IOTemp.mdb" are those of the
// exchange schema, in its order. The table statements are generated from it, inserts
// are checked against it and query results are typed by it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange_interfaces/exchange_schema.h"

namespace tovk {

using ColType = schema::ColumnType;
using ColumnDef = schema::Column;
using TableSchema = schema::Table;

// The 30 tables, Project first and SSLGX last.
std::span<const TableSchema> TempTables();
const TableSchema* FindTempTable(std::string_view name);

// The 60 statements that create the tables and their PHandle indexes, in order:
// each table's "Create Table" followed by its "Create Index".
std::vector<std::string> TempTableStatements();

}  // namespace tovk
