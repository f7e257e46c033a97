// Bidding-side import of a priced bill as the program runs it: TImportXML::Import
// loads the exchange library from the program folder (this executable's folder,
// where the build copies it), the library reads the file into its temporary
// database, and the client takes the rows into the project. The project has four
// bill parts; the file prices their items and brings new norm rows, 60 % of the
// part's rows, each with 3 norm resources and 2 norm fees
// (tests/exchange_client/loaded/priced_bill.h). N: about 100k temporary rows; 4N: 4 times
// as many.
//
// Baseline, measured in the same run for the same file:
//   insert  iconv, parse and bare prepared INSERTs of the same rows
//           (bench/import_baseline.h, shared with bench_exchange_import)
//   select  bare prepared SELECTs issuing the client's queries: every kind's rows at
//           the top level, then the norm resources and norm fees of each new norm row
//   append  the same rows and sub-rows appended to empty tables, without matching
//
// Counters (each time the fastest of the iterations, CPU seconds):
//   scaling_4x      import time at 4N / import time at N (goal <= 5: a linear
//                   identity match or a row-by-row mid-table insert shows as ~16)
//   speed_ratio     summed baseline time / import time at N (aim >= 0.5)
//   speed_ratio_4N  the same at 4N
//   import_N_s, import_4N_s, baseline_N_s, baseline_4N_s and the three parts of
//   the baseline at N; temp_rows_N, temp_rows_4N
//   save_N_s, save_4N_s  the save of the whole project that the library's request
//                   for the project's rows makes (part of the import), timed alone
//                   to show where the time goes
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/import_baseline.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/base/gbk.h"
#include "data/base/number.h"
#include "exchange_client/library_binding.h"
#include "tests/exchange_client/loaded/priced_bill.h"

using namespace tovk;
using namespace tovk::testing;
using tovk::bench::CpuSeconds;

namespace {

namespace fs = std::filesystem;

const char* const kBillFamilies[] = {"JZBF", "JDBF", "JSBF", "CSXM"};

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One bidding project in a folder of its own and the priced file for it.
struct Case {
    fs::path folder;
    fs::path xml;
    std::string bytes;
    std::map<std::string, int64_t> rows;  // temporary rows by table
    int64_t tempRows = 0;
    std::unique_ptr<TYQDataBase> db;

    Case(int items, const std::string& tag) {
        folder = fs::temp_directory_path() / ("tovk_bench_client_" + FormatInt(getpid()) + "_" + tag);
        fs::remove_all(folder);
        fs::create_directories(folder);
        db = TYQDataBase::Create((folder / "ATemp.dat").string());
        BuildBidProject(*db, items);
        bytes = PricedBillFile(items);
        xml = folder / "priced.xml";
        std::ofstream(xml, std::ios::binary) << bytes;
        rows = PricedBillTempRows(items);
        for (const auto& [table, n] : rows) tempRows += n;
    }
    ~Case() {
        db.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Norm resources and norm fees come in groups, one per new norm row.
    int32_t PerParent(const std::string& table) const {
        return EndsWith(table, "_DEHL") ? kPricedResourcesPerNorm : kPricedFeesPerNorm;
    }
};

// The whole import, the project kept between runs: a second import of the same
// file does the same work as the first (the preparation removes the norm rows the
// first one inserted).
double TimeImport(Case& c) {
    const double start = CpuSeconds();
    std::string message;
    if (!TImportXML::Import(*c.db, c.xml.string(), &message)) throw std::runtime_error("import failed: " + message);
    return CpuSeconds() - start;
}

double TimeSave(Case& c) {
    const double start = CpuSeconds();
    c.db->SaveAll();
    return CpuSeconds() - start;
}

double TimeInsert(const Case& c) {
    return bench::TimeInsertBaseline(c.bytes, c.rows, c.folder / "baseline.db",
                                     [&c](const std::string& table, int64_t row) -> int32_t {
                                         if (!EndsWith(table, "_DEHL") && !EndsWith(table, "_DEQF")) return 0;
                                         return static_cast<int32_t>(row / c.PerParent(table)) + 1;
                                     });
}

// Reads every column of every row the statement gives.
void Drain(sqlite3_stmt* st) {
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int(st, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text(st, i)); break;
            default: break;
            }
        }
    }
    sqlite3_reset(st);
}

// The client's queries against the database the insert baseline left.
double TimeSelect(const Case& c) {
    const double start = CpuSeconds();
    sqlite3* db = nullptr;
    sqlite3_open_v2((c.folder / "baseline.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (const TableSchema& t : TempTables()) {
        const std::string name = t.name;
        const bool sub = EndsWith(name, "_DEHL") || EndsWith(name, "_DEQF");
        std::string sql = "Select * From [" + name + "]" + (sub ? " Where PHandle = ?" : "") + " Order By Handle";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        if (!sub) {
            Drain(st);
        } else {
            auto n = c.rows.find(name);
            const int64_t parents = n == c.rows.end() ? 0 : n->second / c.PerParent(name);
            for (int64_t p = 1; p <= parents; ++p) {
                sqlite3_bind_int(st, 1, static_cast<int32_t>(p));
                Drain(st);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return CpuSeconds() - start;
}

// The same rows and sub-rows appended to empty bill tables, a few values set.
double TimeAppend(const Case& c) {
    const double start = CpuSeconds();
    const std::string name = Utf8ToGbk("混凝土浇筑 C25");
    for (const char* family : kBillFamilies) {
        const std::string f = family;
        TFBFXDataList out;
        const int64_t rows = c.rows.at(f);
        const int64_t norms = c.rows.at(f + "_DEHL") / kPricedResourcesPerNorm;
        for (int64_t r = 0; r < rows; ++r) {
            auto* item = static_cast<TFBFXDataItem*>(out.AppendBlank());
            item->Data()->Rate = kPricedRate;
            item->Data()->Name.setRaw(name);
            if (r < rows - norms) continue;
            for (int k = 0; k < kPricedResourcesPerNorm; ++k) item->DEHL().AppendBlank();
            for (int k = 0; k < kPricedFeesPerNorm; ++k) item->DEQF().AppendBlank();
        }
        benchmark::DoNotOptimize(out.Count());
    }
    return CpuSeconds() - start;
}

void BM_BidImportThroughLibrary(benchmark::State& state) {
    // Large blocks come from the heap and stay there when freed, so that the 4N runs
    // do not alone pay for mapping fresh pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    g_AppPath = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    g_SetInfo.TenderSide = false;
    const int items = static_cast<int>(state.range(0));
    Case small(items, "n");
    Case large(4 * items, "4n");
    // Warm-up: the first import also replaces the project's old norm rows.
    TimeImport(small);
    TimeImport(large);
    double ours = 1e30, ours4 = 1e30, base4 = 1e30;
    double insert = 1e30, select = 1e30, append = 1e30, save = 1e30, save4 = 1e30;
    for (auto _ : state) {
        const double t = TimeImport(small);
        ours = std::min(ours, t);
        ours4 = std::min(ours4, TimeImport(large));
        insert = std::min(insert, TimeInsert(small));
        select = std::min(select, TimeSelect(small));
        append = std::min(append, TimeAppend(small));
        save = std::min(save, TimeSave(small));
        save4 = std::min(save4, TimeSave(large));
        base4 = std::min(base4, TimeInsert(large) + TimeSelect(large) + TimeAppend(large));
        state.SetIterationTime(t);
    }
    const double base = insert + select + append;
    state.counters["scaling_4x"] = ours4 / ours;
    state.counters["speed_ratio"] = base / ours;
    state.counters["speed_ratio_4N"] = base4 / ours4;
    state.counters["import_N_s"] = ours;
    state.counters["import_4N_s"] = ours4;
    state.counters["baseline_N_s"] = base;
    state.counters["baseline_4N_s"] = base4;
    state.counters["insert_N_s"] = insert;
    state.counters["select_N_s"] = select;
    state.counters["append_N_s"] = append;
    state.counters["save_N_s"] = save;
    state.counters["save_4N_s"] = save4;
    state.counters["temp_rows_N"] = static_cast<double>(small.tempRows);
    state.counters["temp_rows_4N"] = static_cast<double>(large.tempRows);
}
// 2,500 items per part: about 100k temporary rows at N, 400k at 4N.
BENCHMARK(BM_BidImportThroughLibrary)->Arg(2500)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
