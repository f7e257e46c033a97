#pragma once
// The temporary exchange database "IOTemp.mdb" (an SQLite file under its historic
// name) that holds the rows of one import until the program has fetched them.
//
// The import's object creates the file and its 30 tables and writes the rows inside
// one transaction, committed when the object is destroyed; the imported-rows
// server opens a second object on the existing file and only reads.
//
// Statements never contain a value: inserts bind every value, table names come
// from the schema list only, and the query's PHandle filter is an integer argument.
// Values are converted here the way the original engine converted them before they
// are bound (see InsertRow); a value that cannot be converted is stored as NULL.
//
// Statement errors are logged and swallowed ("ExcuteSQL: " + message); a row that
// cannot be written, opening and querying errors are raised as std::runtime_error.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "exchange_library/librarylog.h"
#include "exchange_library/tempschema.h"

namespace tovk {

// NULL, an integer, a floating-point number, a Boolean or a UTF-8 text.
using DbValue = std::variant<std::monostate, int32_t, double, bool, std::string>;

// An open query: the rows of one table in Handle order, read one at a time.
class TDbQuery {
public:
    ~TDbQuery();
    TDbQuery(const TDbQuery&) = delete;
    TDbQuery& operator=(const TDbQuery&) = delete;

    bool Eof() const { return eof_; }
    // Moves to the next row; throws std::runtime_error when reading fails.
    void Next();
    const TableSchema& Table() const { return *table_; }
    int ColumnCount() const { return static_cast<int>(table_->columns.size()); }
    // Index of a column (ASCII case-insensitive), -1 when the table has none.
    int FindColumn(std::string_view name) const { return table_->IndexOf(name); }
    // The current row's value, typed by the schema: Int -> int32_t, Double ->
    // double, Bit -> bool, the rest -> text; NULL -> monostate.
    DbValue Value(int column) const;

private:
    friend class TDataBaseFile;
    TDbQuery(sqlite3_stmt* stmt, const TableSchema* table);
    sqlite3_stmt* stmt_;
    const TableSchema* table_;
    bool eof_ = false;
};

class TDataBaseFile {
public:
    enum class Mode {
        Create,        // the import: create the file when missing, write in one transaction
        OpenExisting,  // the server: the file must exist
    };

    // Opens (and in Create mode creates) the database at path. When the file cannot
    // be created, logs "CreateDB" + message and throws; any other failure to open
    // throws.
    TDataBaseFile(std::string path, Mode mode, const TLibraryLog& log);
    // Commits the import's transaction (a failure is logged) and closes the file;
    // the file stays.
    ~TDataBaseFile();
    TDataBaseFile(const TDataBaseFile&) = delete;
    TDataBaseFile& operator=(const TDataBaseFile&) = delete;

    const std::string& Path() const { return path_; }

    // Runs the 60 table and index statements; each failure is one log line.
    void CreateTables();
    // Runs one statement of the program's own text (never built from data); a
    // failure is logged as "ExcuteSQL: " + message and goes no further.
    void ExecSQL(const std::string& statement);
    // 1, 2, 3, ... for this object.
    int32_t NextHandle() { return ++lastHandle_; }

    // Writes one row. fields: comma-separated column names without blanks, one
    // value per column in the same order. Converted per column type:
    //   Int, Double   number text is parsed (blanks, '.', exponent; no inf/nan/hex/
    //                 ','), "" gives NULL; Int takes floats rounded half to even
    //                 within Int32; Booleans are -1/0
    //   Bit           stored 0/1 from a Boolean, a number (non-zero) or the text
    //                 "True"/"False" or a number
    //   GUID          a braced GUID text, stored in upper case; "" gives NULL
    //   Varchar, Text text as it stands, whatever its length; numbers in the
    //                 general form, Booleans "-1"/"0"
    // A value the column cannot take (other text for a number or Bit, a number out
    // of range, a text that is no GUID) is stored as NULL, the row is kept, and the
    // log names table, column and value ("ExcuteSQL: Data type mismatch: ...").
    // An unknown table or column, a value count that does not match, or a row the
    // database still refuses is logged and throws std::runtime_error (Chinese, naming
    // the table), which fails the import.
    void InsertRow(std::string_view table, std::string_view fields, std::span<const DbValue> values);

    // The rows of table in Handle order, all of them or those whose PHandle equals
    // pHandle. Throws std::runtime_error for an unknown table or a failed query.
    // The statement is prepared once per table and filter and kept, so only one
    // query per table and filter may be open at a time.
    std::unique_ptr<TDbQuery> OpenQuery(std::string_view table, std::optional<int32_t> pHandle);

    // The connection, for tests that watch the statements run.
    sqlite3* Connection() const { return db_; }

private:
    void LogSql(std::string_view message) const;
    [[noreturn]] void FailInsert(std::string_view table, const std::string& detail);
    // A cached insert statement and the column of each of its parameters.
    struct Insert {
        sqlite3_stmt* stmt = nullptr;
        std::vector<const ColumnDef*> columns;
    };
    Insert* InsertStatement(const TableSchema& t, std::string_view fields, std::string& error);

    std::string path_;
    TLibraryLog log_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    int32_t lastHandle_ = 0;
    // Per table, by field list.
    std::map<const TableSchema*, std::map<std::string, Insert, std::less<>>> inserts_;
    // Cached queries, per table and whether they filter by PHandle.
    std::map<std::pair<const TableSchema*, bool>, sqlite3_stmt*> queries_;
};

}  // namespace tovk
