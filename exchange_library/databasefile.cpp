/*
 * Stores the rows of an import in an SQLite file and reads them back in Handle order. InsertRow
 * converts each value to its column's type and writes the row through a cached statement;
 * OpenQuery hands out a TDbQuery that steps a cached select. Both caches belong to TDataBaseFile,
 * so a TDbQuery must be gone before the object that opened it is destroyed. In Create mode the
 * constructor begins a transaction that the destructor commits, and the tables must exist before a
 * statement on them can be prepared.
 */
#include "exchange_library/databasefile.h"

#include <cmath>
#include <stdexcept>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace tovk {
namespace {

const char* TypeName(ColType t) {
    switch (t) {
        case ColType::Int: return "Int";
        case ColType::Double: return "Double";
        case ColType::Bit: return "Bit";
        case ColType::Guid: return "GUID";
        case ColType::Text: return "Text";
        case ColType::Varchar: return "Varchar";
    }
    return "?";
}

// A value ready to bind, or a refusal.
struct Bound {
    // Empty by default, and an empty value binds as NULL. A converter's plain {} therefore means
    // "store NULL" and succeeds, while Refuse() makes InsertRow log the value before it stores
    // NULL.
    DbValue value;
    bool ok = true;
};

Bound Refuse() { return {{}, false}; }

// Every source type passes through double, which holds any int32_t exactly, so an integer bound
// for an Int column comes back unchanged. A true Boolean becomes -1 here, unlike the 1 that a Bit
// column stores.
Bound ToNumber(const DbValue& v, ColType t) {
    double d;
    if (std::holds_alternative<std::monostate>(v)) return {};
    if (auto* i = std::get_if<int32_t>(&v)) d = *i;
    else if (auto* x = std::get_if<double>(&v)) d = *x;
    else if (auto* b = std::get_if<bool>(&v)) d = *b ? -1 : 0;
    else {
        const std::string& s = std::get<std::string>(v);
        if (s.empty()) return {};
        auto p = ParseNumber(s);
        if (!p) return Refuse();
        d = *p;
    }
    if (t == ColType::Double) {
        // SQLite turns a bound NaN into NULL without an error; refusing it here gets the loss into
        // the log.
        if (!std::isfinite(d)) return Refuse();
        return {d};
    }
    auto r = RoundToInt32(d);
    if (!r) return Refuse();
    return {*r};
}

// Text is trimmed and compared without regard to case, then tried as a number: " TRUE " gives
// true, "0" false and "-1" true. Blank text gives NULL, not false.
Bound ToBit(const DbValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return {};
    if (auto* b = std::get_if<bool>(&v)) return {*b};
    if (auto* i = std::get_if<int32_t>(&v)) return {*i != 0};
    if (auto* d = std::get_if<double>(&v)) {
        // NaN compares unequal to 0, so without this test it would be stored as true.
        if (std::isnan(*d)) return Refuse();
        return {*d != 0};
    }
    std::string_view s = TrimBlanks(std::get<std::string>(v));
    if (s.empty()) return {};
    if (SameAsciiNoCase(s, "true")) return {true};
    if (SameAsciiNoCase(s, "false")) return {false};
    if (auto p = ParseNumber(s)) return {*p != 0};
    return Refuse();
}

Bound ToGuid(const DbValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return {};
    auto* s = std::get_if<std::string>(&v);
    if (!s) return Refuse();
    if (s->empty()) return {};
    Guid g;
    if (!TryStringToGuid(*s, g)) return Refuse();
    // Writing the parsed value out again gives equal GUIDs one spelling, whatever the case of the
    // incoming text.
    return {GuidToString(g)};
}

Bound ToText(const DbValue& v) {
    if (auto* i = std::get_if<int32_t>(&v)) return {FormatInt(*i)};
    if (auto* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) return Refuse();
        return {FormatNumber(*d)};
    }
    if (auto* b = std::get_if<bool>(&v)) return {std::string(*b ? "-1" : "0")};
    // InsertRow binds text for text columns itself, so what arrives here from it is NULL, passed
    // on as it is.
    return {v};
}

Bound Convert(const DbValue& v, ColType t) {
    switch (t) {
        case ColType::Int:
        case ColType::Double: return ToNumber(v, t);
        case ColType::Bit: return ToBit(v);
        case ColType::Guid: return ToGuid(v);
        case ColType::Text:
        case ColType::Varchar: return ToText(v);
    }
    return Refuse();
}

// Text is quoted so that the log tells the text '5' from the number 5.
std::string ValueForMessage(const DbValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "'" + *s + "'";
    if (auto* i = std::get_if<int32_t>(&v)) return FormatInt(*i);
    if (auto* d = std::get_if<double>(&v)) return FormatNumber(*d);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    return "NULL";
}

// Parameter indexes start at 1. The text is bound as SQLITE_TRANSIENT, which makes SQLite copy it,
// because InsertRow's converted value is destroyed at the end of its loop pass, before the
// statement is stepped.
int Bind(sqlite3_stmt* st, int index, const DbValue& v) {
    if (auto* i = std::get_if<int32_t>(&v)) return sqlite3_bind_int(st, index, *i);
    if (auto* d = std::get_if<double>(&v)) return sqlite3_bind_double(st, index, *d);
    if (auto* b = std::get_if<bool>(&v)) return sqlite3_bind_int(st, index, *b ? 1 : 0);
    if (auto* s = std::get_if<std::string>(&v))
        return sqlite3_bind_text(st, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    return sqlite3_bind_null(st, index);
}

}  // namespace

// ---- TDbQuery ----

TDbQuery::TDbQuery(sqlite3_stmt* stmt, const TableSchema* table) : stmt_(stmt), table_(table) {}

// The statement belongs to the database's cache: it is only reset for the next use.
TDbQuery::~TDbQuery() {
    // Until it is reset, a statement that stopped on a row refuses new bindings, so the next
    // OpenQuery on the same table and filter depends on this.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void TDbQuery::Next() {
    // Stepping a finished statement again would restart it at the first row, so the end is
    // remembered here.
    if (eof_) return;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        eof_ = true;
    } else if (rc != SQLITE_ROW) {
        // Set before the throw, so that after a failed read Value refuses to answer and Next does
        // nothing.
        eof_ = true;
        throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }
}

DbValue TDbQuery::Value(int column) const {
    if (eof_ || column < 0 || column >= ColumnCount()) throw std::out_of_range("No current row or column");
    // Must come before the typed reads, which would turn a NULL into 0 or false.
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return {};
    switch (table_->columns[static_cast<size_t>(column)].type) {
        case ColType::Int: return static_cast<int32_t>(sqlite3_column_int64(stmt_, column));
        case ColType::Double: return sqlite3_column_double(stmt_, column);
        case ColType::Bit: return sqlite3_column_int64(stmt_, column) != 0;
        default: {
            const unsigned char* p = sqlite3_column_text(stmt_, column);
            // Asked for after sqlite3_column_text, so that the count is that of the UTF-8 form
            // just fetched.
            int n = sqlite3_column_bytes(stmt_, column);
            return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
        }
    }
}

// ---- TDataBaseFile ----

TDataBaseFile::TDataBaseFile(std::string path, Mode mode, const TLibraryLog& log)
    : path_(std::move(path)), log_(log) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    // Without this flag a missing file is an error; OpenExisting relies on that not to create an
    // empty database.
    if (mode == Mode::Create) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    // SQLite opens lazily: the pragmas are the first real access to the file.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, "PRAGMA journal_mode=MEMORY;PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && mode == Mode::Create) {
        rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        inTransaction_ = rc == SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        // The message is copied because its memory belongs to the connection, which is closed just
        // below.
        std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        std::string message = "无法" + std::string(mode == Mode::Create ? "建立" : "打开") + "临时数据库“" + path_ +
                              "”（详细信息：" + detail + "）";
        // SQLite can hand back a connection even when opening fails, and the destructor does not
        // run after a throw from the constructor, so it is closed here.
        sqlite3_close(db_);
        db_ = nullptr;
        if (mode == Mode::Create) log_.WriteLog("CreateDB" + detail + " (" + path_ + ")");
        throw std::runtime_error(message);
    }
}

TDataBaseFile::~TDataBaseFile() {
    // The statements go first: sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    for (auto& [key, st] : queries_) sqlite3_finalize(st);
    for (auto& [table, byFields] : inserts_)
        for (auto& [fields, insert] : byFields) sqlite3_finalize(insert.stmt);
    if (inTransaction_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        try {
            LogSql(sqlite3_errmsg(db_));
        } catch (...) {
            // A destructor cannot pass the log's own failure on.
        }
    }
    sqlite3_close(db_);
}

void TDataBaseFile::LogSql(std::string_view message) const { log_.WriteLog("ExcuteSQL: " + std::string(message)); }

void TDataBaseFile::ExecSQL(const std::string& statement) {
    if (sqlite3_exec(db_, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) LogSql(sqlite3_errmsg(db_));
}

// A failed statement does not stop the ones after it. A table that is missing as a result shows up
// when InsertRow or OpenQuery prepares a statement on it and throws.
void TDataBaseFile::CreateTables() {
    for (const std::string& s : TempTableStatements()) ExecSQL(s);
}

// Returns the cached statement, or nullptr with the reason in error. The pointer stays valid as
// the cache grows, since map entries do not move. The field list is the key as written, so
// "Handle,PHandle" and "PHandle,Handle" get a statement each.
TDataBaseFile::Insert* TDataBaseFile::InsertStatement(const TableSchema& t, std::string_view fields,
                                                      std::string& error) {
    auto& byFields = inserts_[&t];
    if (auto it = byFields.find(fields); it != byFields.end()) return &it->second;
    Insert insert;
    // Column names are taken from the schema, so nothing of the caller's text
    // reaches the statement unchecked.
    std::string cols, marks;
    size_t start = 0;
    // The <= lets the piece after the last comma through and ends the loop after it: for "A,B"
    // start goes 0, 2, 4 against a size of 3. An empty list still makes one pass, with an empty
    // name.
    while (start <= fields.size()) {
        size_t comma = fields.find(',', start);
        if (comma == std::string_view::npos) comma = fields.size();
        std::string_view name = fields.substr(start, comma - start);
        const ColumnDef* c = t.Find(name);
        if (!c) {
            error = "Unknown field name '" + std::string(name) + "' in table " + t.name;
            return nullptr;
        }
        if (!cols.empty()) {
            cols += ',';
            marks += ',';
        }
        cols += c->name;
        marks += '?';
        // Entry i describes parameter i + 1; InsertRow picks each conversion by it.
        insert.columns.push_back(c);
        start = comma + 1;
    }
    std::string sql = "Insert Into [" + std::string(t.name) + "] (" + cols + ") Values (" + marks + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return nullptr;
    }
    insert.stmt = st;
    return &byFields.emplace(std::string(fields), std::move(insert)).first->second;
}

void TDataBaseFile::FailInsert(std::string_view table, const std::string& detail) {
    LogSql(detail);
    throw std::runtime_error("无法把一行数据写入临时数据表“" + std::string(table) + "”（详细信息：" + detail + "）");
}

void TDataBaseFile::InsertRow(std::string_view table, std::string_view fields, std::span<const DbValue> values) {
    const TableSchema* t = FindTempTable(table);
    if (!t) FailInsert(table, "no such table: " + std::string(table));
    std::string error;
    Insert* insert = InsertStatement(*t, fields, error);
    if (!insert) FailInsert(t->name, error);
    sqlite3_stmt* st = insert->stmt;
    // SQLite would take too few values without complaint and store NULL for the rest, and too many
    // would run past the column list.
    if (insert->columns.size() != values.size())
        FailInsert(t->name, "Number of query values and destination fields are not the same");
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < values.size(); ++i) {
        const ColumnDef& c = *insert->columns[i];
        int rc;
        const std::string* text = std::get_if<std::string>(&values[i]);
        if (text && (c.type == ColType::Text || c.type == ColType::Varchar)) {
            // Text into a text column needs no conversion; the caller's value lives
            // until the row is written.
            rc = sqlite3_bind_text(st, static_cast<int>(i) + 1, text->data(), static_cast<int>(text->size()),
                                   SQLITE_STATIC);
        } else {
            Bound b = Convert(values[i], c.type);
            if (!b.ok) {
                // One bad value does not cost the row (a priced item with its norm
                // rows hanging from it): the column is left empty and the log says
                // what was dropped.
                LogSql("Data type mismatch: " + ValueForMessage(values[i]) + " cannot be stored in " + TypeName(c.type) +
                       " column " + t->name + "." + c.name + "; stored as NULL");
                // Replaces the refusal with an empty value, which Bind writes as NULL.
                b = Bound{};
            }
            rc = Bind(st, static_cast<int>(i) + 1, b.value);
        }
        if (rc != SQLITE_OK) {
            std::string detail = sqlite3_errmsg(db_);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            FailInsert(t->name, detail);
        }
    }
    int rc = sqlite3_step(st);
    // Taken before the reset and the cleanup below, while the message still belongs to the failed
    // step.
    std::string detail = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
    sqlite3_reset(st);
    // Also drops the pointers to the caller's text, which were bound without a copy and may not
    // outlive this call.
    sqlite3_clear_bindings(st);
    // A row the database still refuses would be missing from the project without a
    // word: the import fails instead.
    if (rc != SQLITE_DONE) FailInsert(t->name, detail);
}

std::unique_ptr<TDbQuery> TDataBaseFile::OpenQuery(std::string_view table, std::optional<int32_t> pHandle) {
    const TableSchema* t = FindTempTable(table);
    if (!t) throw std::runtime_error("临时数据库中没有数据表“" + std::string(table) + "”");
    // The lookup adds an empty entry when there is none, and st refers to it. The failure paths
    // below erase it again, so a later call starts afresh.
    sqlite3_stmt*& st = queries_[{t, pHandle.has_value()}];
    if (!st) {
        std::string sql = "Select * From [" + std::string(t->name) + "]";
        if (pHandle) sql += " Where PHandle = ?";
        sql += " Order By Handle";
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(db_);
            sqlite3_finalize(prepared);
            queries_.erase({t, pHandle.has_value()});
            throw std::runtime_error(message);
        }
        // The file is the server's to open; refuse a table whose columns are not ours.
        bool shapeOk = sqlite3_column_count(prepared) == static_cast<int>(t->columns.size());
        // TDbQuery finds columns by their schema position while the select takes them in the
        // file's order, so count, names and order must all agree.
        for (int i = 0; shapeOk && i < sqlite3_column_count(prepared); ++i)
            shapeOk = SameAsciiNoCase(sqlite3_column_name(prepared, i), t->columns[static_cast<size_t>(i)].name);
        if (!shapeOk) {
            sqlite3_finalize(prepared);
            queries_.erase({t, pHandle.has_value()});
            throw std::runtime_error("临时数据库的数据表“" + std::string(t->name) + "”的字段与预期的不同");
        }
        st = prepared;
    }
    if (pHandle) sqlite3_bind_int(st, 1, *pHandle);
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not.
    std::unique_ptr<TDbQuery> q(new TDbQuery(st, t));
    // Puts the query on its first row, so a caller tests Eof() before reading and calls Next()
    // after each row; with no rows Eof() is true at once.
    q->Next();
    return q;
}

}  // namespace tovk
