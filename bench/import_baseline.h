#pragma once
// The baseline of the import benchmarks: the least an import of an exchange file has
// to do. glibc iconv of the file's GBK bytes to UTF-8, a pugixml parse of the text,
// and bare prepared SQLite inserts of the same number of rows into the temporary
// tables (every column bound) in one transaction, with the library's PRAGMAs.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "exchange_library/tempschema.h"

namespace tovk::bench {

// Times are the process's CPU time (user and system): on a loaded machine the wall
// clock mostly measures how long the process waited for a processor.
inline double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The parent handle of row `row` of a temporary table; by default every row is at
// the top level (0).
using PHandleOf = std::function<int32_t(const std::string& table, int64_t row)>;

// Converts and parses gbk, then writes rowsByTable rows into a fresh database at
// dbPath, which stays for the caller. Returns the CPU seconds taken.
inline double TimeInsertBaseline(const std::string& gbk, const std::map<std::string, int64_t>& rowsByTable,
                                 const std::filesystem::path& dbPath, const PHandleOf& pHandleOf = {}) {
    std::filesystem::remove(dbPath);
    const double start = CpuSeconds();

    std::string in = gbk;
    std::string out(in.size() * 2 + 16, '\0');
    iconv_t cd = iconv_open("UTF-8", "GBK");
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);

    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(out.data(), out.size(), pugi::parse_default | pugi::parse_declaration))
        throw std::runtime_error("baseline parse failed");

    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    for (const std::string& s : TempTableStatements()) sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    int32_t handle = 0;
    const std::string uid = "{0000ABCD-0000-0000-0000-000000000001}";
    const std::string text = "土方开挖 三类土";
    for (const TableSchema& t : TempTables()) {
        auto count = rowsByTable.find(t.name);
        const int64_t rows = count == rowsByTable.end() ? 0 : count->second;
        if (rows == 0) continue;
        std::string sql = std::string("Insert Into [") + t.name + "] (";
        std::string marks;
        for (size_t c = 0; c < t.columns.size(); ++c) {
            if (c) sql += ',';
            sql += t.columns[c].name;
            marks += c ? ",?" : "?";
        }
        sql += ") Values (" + marks + ")";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        for (int64_t r = 0; r < rows; ++r) {
            sqlite3_bind_int(st, 1, ++handle);
            sqlite3_bind_int(st, 2, pHandleOf ? pHandleOf(t.name, r) : 0);
            sqlite3_bind_text(st, 3, uid.data(), static_cast<int>(uid.size()), SQLITE_STATIC);
            for (size_t c = 3; c < t.columns.size(); ++c) {
                int i = static_cast<int>(c) + 1;
                switch (t.columns[c].type) {
                case ColType::Int:
                case ColType::Bit: sqlite3_bind_int(st, i, 1); break;
                case ColType::Double: sqlite3_bind_double(st, i, 12.5); break;
                default: sqlite3_bind_text(st, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
                }
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    benchmark::DoNotOptimize(doc.first_child());
    return CpuSeconds() - start;
}

}  // namespace tovk::bench
