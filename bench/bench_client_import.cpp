// Bidding-side import of four bill parts into a project, at N and 4N file rows per
// part (N = 5,000): 40% of the file rows are the project's bill items (matched by
// identity), 60% are new norm rows with 3 norm resources and 2 norm fees each, which
// go right after their item. TImport::Run imports all 21 kinds from an in-memory
// server, so the figures are the program's own work: setting the tables aside,
// preparing, matching, inserting, sub-rows.
//
// Counters:
//   scaling_4x         time(4N) / time(N) of the import (goal <= 5: a linear match or
//                      a row-by-row mid-table insert shows as ~16)
//   baseline_ratio_4x  time of the baseline / time of the import at 4N; the baseline
//                      fills the same data sets through the same server calls and
//                      appends the same rows to empty tables without matching.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/datalist.h"
#include "data/text/number.h"
#include "exchange_client/import_run.h"
#include "exchange_interfaces/memdataset.h"
#include "tests/exchange_client/fake_server.h"
#include "tests/exchange_client/project_builder.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

// The thread's CPU time: the machine may be shared, and the work is single-threaded.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr ImportKind kParts[] = {ImportKind::JZGC, ImportKind::JDGC, ImportKind::JSGC, ImportKind::CSXM};
constexpr const char* kTemp[] = {"JZBF", "JDBF", "JSBF", "CSXM"};

// One bidding project of four parts and the file that prices it.
struct Case {
    std::filesystem::path folder;
    std::unique_ptr<TYQDataBase> db;
    FakeServer server;
    int64_t tempRows = 0;

    explicit Case(int rowsPerPart) {
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("bench_client_import_" + FormatInt(getpid()) + "_" + FormatInt(++serial));
        db = TYQDataBase::Create((folder / "ATemp.dat").string());
        uint32_t id = 0;
        for (int p = 0; p < 4; ++p) {
            auto& list = static_cast<TFBFXDataList&>(*db->Table(ImportKindOf(kParts[p]).table));
            std::string part = kTemp[p];
            for (int r = 0; r < rowsPerPart; ++r) {
                bool item = r % 5 < 2;  // 40% items, 60% norm rows
                uint32_t n = ++id;
                FakeColumns row = {{"UID", UidText(n)},
                                   {"Type", std::string(item ? "8" : "10")},
                                   {"Name", std::string(item ? "混凝土浇筑 C25" : "定额 ") + FormatInt(n)},
                                   {"Rate", 12.5},
                                   {"Labor", 3.0},
                                   {"Quantity", 4.0}};
                if (item) {
                    TFBFXRecord* rec = AddBill(list, n, "8", 6);
                    rec->Name.set("混凝土浇筑 C25");
                    rec->Quantity = 100;
                }
                int32_t handle = server.Add(part, std::move(row));
                ++tempRows;
                if (item) continue;
                for (int k = 0; k < 3; ++k)
                    server.Add(part + "_DEHL", {{"UID", UidText(++id)}, {"Code", std::string("R") + FormatInt(k)},
                                                {"Quantity", 1.5}, {"Price", 20.0}},
                               handle);
                for (int k = 0; k < 2; ++k)
                    server.Add(part + "_DEQF", {{"UID", UidText(++id)}, {"Name", std::string("费用")}, {"Rate", 0.1}},
                               handle);
                tempRows += 5;
            }
        }
    }
    ~Case() {
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

double TimeImport(Case& c) {
    ImportContext ctx;
    ctx.tenderSide = false;
    double start = CpuSeconds();
    TImport(*c.db, &c.server).Run(ctx, false);
    return CpuSeconds() - start;
}

// The same server calls into the same data sets, and the same number of rows and
// sub-rows appended to empty tables, with no matching.
double TimeBaseline(Case& c) {
    double start = CpuSeconds();
    for (int p = 0; p < 4; ++p) {
        const ImportKindDef& kind = ImportKindOf(kParts[p]);
        TFBFXDataList out;  // an empty table
        MemDataSet bills;
        bills.AddField("Handle", DataFieldType::Integer);
        bills.AddField("UID", DataFieldType::String, 38);
        for (const char* f : {"OrdCode", "Code", "Type", "Unit", "Fomulas", "Remark", "Variable", "RateGroup",
                              "TechnicalTerm"})
            bills.AddField(f, DataFieldType::String, 255);
        bills.AddField("Name", DataFieldType::String, 2047);
        bills.AddField("Attr", DataFieldType::String, 2047);
        for (const char* f : {"Ratio", "Quantity", "Rate", "Total", "EquipmentRate", "EquipmentTotal", "Labor",
                              "Machine", "Material", "Other", "Measures", "Overhead", "Fees", "Profit", "LaborReserve",
                              "Materialreserve", "Taxes", "RatePrivilege"})
            bills.AddField(f, DataFieldType::Float);
        bills.AddField("RateClass", DataFieldType::Integer);
        bills.AddField("DEID", DataFieldType::Integer);
        bills.AddField("Mainflag", DataFieldType::Boolean);
        bills.Open();
        (c.server.*kind.op)(0, &bills);
        for (int32_t r = 0; r < bills.RecordCount(); ++r) {
            auto* item = static_cast<TFBFXDataItem*>(out.AppendBlank());
            item->Data()->Rate = bills.AsFloat(r, bills.FieldIndex("Rate"));
            if (bills.AsText(r, bills.FieldIndex("Type")) != "10") continue;
            for (int s = 0; s < 2; ++s) {
                MemDataSet sub;
                sub.AddField("Handle", DataFieldType::Integer);
                sub.AddField("UID", DataFieldType::String, 38);
                sub.AddField("Name", DataFieldType::String, 255);
                sub.Open();
                ServerOp op = s == 0 ? (p == 0   ? &I_Exterior::GetJZBF_DEHL
                                        : p == 1 ? &I_Exterior::GetJDBF_DEHL
                                        : p == 2 ? &I_Exterior::GetJSBF_DEHL
                                                 : &I_Exterior::GetCSXM_DEHL)
                                     : (p == 0   ? &I_Exterior::GetJZBF_DEQF
                                        : p == 1 ? &I_Exterior::GetJDBF_DEQF
                                        : p == 2 ? &I_Exterior::GetJSBF_DEQF
                                                 : &I_Exterior::GetCSXM_DEQF);
                (c.server.*op)(bills.AsInt(r, 0), &sub);
                TDataList& list = s == 0 ? static_cast<TDataList&>(item->DEHL()) : item->DEQF();
                for (int32_t k = 0; k < sub.RecordCount(); ++k) list.AppendBlank();
            }
        }
        benchmark::DoNotOptimize(out.Count());
    }
    return CpuSeconds() - start;
}

void BM_BidImport(benchmark::State& state) {
    constexpr int N = 5000;
    double import1 = 0, import4 = 0, base4 = 0;
    int64_t rows4 = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto small = std::make_unique<Case>(N);
        auto large = std::make_unique<Case>(4 * N);
        auto largeBase = std::make_unique<Case>(4 * N);
        rows4 = large->tempRows;
        state.ResumeTiming();
        double t1 = TimeImport(*small);
        double t4 = TimeImport(*large);
        double b4 = TimeBaseline(*largeBase);
        import1 += t1;
        import4 += t4;
        base4 += b4;
        state.SetIterationTime(t1 + t4);
        state.PauseTiming();
        small.reset();
        large.reset();
        largeBase.reset();
        state.ResumeTiming();
    }
    state.counters["scaling_4x"] = import4 / import1;
    state.counters["baseline_ratio_4x"] = base4 / import4;
    state.counters["temp_rows_4x"] = static_cast<double>(rows4);
    state.counters["import_s_N"] = import1 / static_cast<double>(state.iterations());
    state.counters["import_s_4N"] = import4 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BidImport)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
