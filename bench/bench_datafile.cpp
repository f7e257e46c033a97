// Loading and saving a generated project against reading and writing the same bytes.
//
//   bench_datafile [--rows=N] [benchmark flags]     (N defaults to 100000)
//
// The generated project holds about N rows: bill items (9 % of N) over the four bill
// tables, each with 4 norm fees and 5 norm resources, and N/10 rows over the other 18
// tables, every text field filled with GBK text. 100,000 rows make a data file of about
// 125 MB.
//
// Counters (compare the medians of --benchmark_repetitions):
//   load_speed_ratio    LoadAll speed / speed of read() of the file    (goal >= 0.40)
//   saveall_time_ratio  SaveAll time / time of one atomic write        (goal <= 2.0)
//                       The baseline writes through AtomicFile opened as every data
//                       file save opens it (OpenDataFileWrite in fileio.h: temporary
//                       file renamed over the target, no flush to disk, the final
//                       size reserved at once).
//   literal_time_ratio  22 SaveTable calls / one atomic write          (for comparison)
//   upgrade_time_ratio  reading v0 resource records / v2 records       (for comparison)
//   allocs_per_record   allocations while upgrading v0 records         (must be 0)
//
// The allocator is set up as the program sets it up at start-up, through the same
// function (TuneAllocatorForLargeProjects, data/memory_tuning.h).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/memory_tuning.h"
#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "bench/bench_data.h"
#include "bench/samples.h"

// ---- counting allocator: every operator new of the process is counted ----

namespace {
// Counted only while g_counting is set (the benchmarks run on one thread).
bool g_counting = false;
long long g_allocations = 0;
}  // namespace

// These replace the global operators, so new and delete both end in malloc and free;
// GCC cannot see the replacement where it inlines them and warns of a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace tovk;
using Clock = std::chrono::steady_clock;

long g_rows = 100000;
std::filesystem::path g_dir;
std::string g_file;

void Setup() {
    if (!g_file.empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    g_dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("tovk-bench-datafile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    g_file = (g_dir / "ATemp.dat").string();
    TYQDataBase db(g_file);
    tovk::bench::Generate(db, tovk::bench::DataFileCounts(g_rows));
    db.SaveAll();
}

// ---- timing helpers: per-iteration seconds of each run, and the baselines ----

double g_readSeconds = 0;
double g_writeSeconds = 0;

using tovk::bench::Record;
using tovk::bench::Sample;

class Stopwatch {
public:
    void Start() { t0_ = Clock::now(); }
    void Stop() { total_ += std::chrono::duration<double>(Clock::now() - t0_).count(); }
    double PerIteration(const benchmark::State& state) const {
        return total_ / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }

private:
    Clock::time_point t0_;
    double total_ = 0;
};

std::vector<uint8_t> FileBytes() {
    std::string s;
    ReadWholeFile(g_file, s);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// ---- load ----

void BM_ReadBaseline(benchmark::State& state) {
    Setup();
    const size_t size = std::filesystem::file_size(g_file);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    auto readAll = [&] {
        int fd = ::open(g_file.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::read(fd, buffer.get() + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    };
    readAll();  // warm: the file is in the page cache and the buffer is mapped
    Stopwatch sw;
    for (auto _ : state) {
        sw.Start();
        readAll();
        sw.Stop();
    }
    static std::vector<Sample> samples;
    g_readSeconds = Record(samples, state, sw.PerIteration(state));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ReadBaseline)->Unit(benchmark::kMillisecond);

void BM_LoadAll(benchmark::State& state) {
    Setup();
    const auto size = static_cast<int64_t>(std::filesystem::file_size(g_file));
    Stopwatch sw;
    for (auto _ : state) {
        sw.Start();
        auto db = std::make_unique<TYQDataBase>(g_file);
        db->LoadAll();
        sw.Stop();
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
    if (g_readSeconds > 0) state.counters["load_speed_ratio"] = g_readSeconds / sw.PerIteration(state);
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

// ---- save ----

void BM_WriteBaseline(benchmark::State& state) {
    Setup();
    const std::vector<uint8_t> image = FileBytes();
    const std::string target = (g_dir / "baseline.dat").string();
    Stopwatch sw;
    for (auto _ : state) {
        sw.Start();
        AtomicFile f(target);
        // Opened exactly as the data file's own saves open it.
        if (!(OpenDataFileWrite(f, image.size()) && f.Write(image.data(), image.size()) && f.Commit())) state.SkipWithError(f.Error().c_str());
        sw.Stop();
    }
    static std::vector<Sample> samples;
    g_writeSeconds = Record(samples, state, sw.PerIteration(state));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
    std::filesystem::remove(target);
}
BENCHMARK(BM_WriteBaseline)->Unit(benchmark::kMillisecond);

// Per-iteration seconds of save over a database loaded from the generated file.
template <class Save>
double TimeSaves(benchmark::State& state, Save save) {
    Setup();
    TYQDataBase db(g_file);
    db.LoadAll();
    Stopwatch sw;
    for (auto _ : state) {
        sw.Start();
        save(db);
        sw.Stop();
    }
    return sw.PerIteration(state);
}

void BM_SaveAll(benchmark::State& state) {
    const double seconds = TimeSaves(state, [](TYQDataBase& db) { db.SaveAll(); });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(g_file)));
    if (g_writeSeconds > 0) state.counters["saveall_time_ratio"] = seconds / g_writeSeconds;
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond);

void BM_SaveAllLiteral(benchmark::State& state) {
    const double seconds = TimeSaves(state, [](TYQDataBase& db) {
        for (int t = 0; t < TYQDataBase::kTableCount; ++t) db.FileIO().SaveTable(TYQDataBase::CodeAt(t), db.TableAt(t));
    });
    if (g_writeSeconds > 0) state.counters["literal_time_ratio"] = seconds / g_writeSeconds;
}
BENCHMARK(BM_SaveAllLiteral)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

// ---- upgrade of older resource records ----

void ReadResources(benchmark::State& state, int32_t version, double* seconds) {
    const size_t count = 100000;
    TRCJUnitDataList list;
    const size_t size = static_cast<size_t>(list.VerControl().RecordSizeOf(version));
    std::vector<uint8_t> stored(count * size);
    for (size_t i = 0; i < count; ++i) tovk::bench::FillRecord(&stored[i * size], RecordKind::RCJUnit, static_cast<long>(i));
    std::vector<uint8_t> dest(1024);
    TVerControl& vc = list.VerControl();
    long long allocations = 0;
    Stopwatch sw;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        sw.Start();
        for (size_t i = 0; i < count; ++i) vc.ReadRecord(dest.data(), &stored[i * size], version);
        sw.Stop();
        g_counting = false;
        allocations += g_allocations;
        benchmark::DoNotOptimize(dest.data());
    }
    *seconds = sw.PerIteration(state);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    state.counters["allocs_per_record"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * static_cast<int64_t>(count));
    if (allocations != 0) state.SkipWithError("the upgrade path allocated");
}

double g_currentLayoutSeconds = 0;

void BM_ReadResourcesV2(benchmark::State& state) { ReadResources(state, 2, &g_currentLayoutSeconds); }
BENCHMARK(BM_ReadResourcesV2)->Unit(benchmark::kMillisecond);

void BM_UpgradeResourcesV0(benchmark::State& state) {
    double seconds = 0;
    ReadResources(state, 0, &seconds);
    if (g_currentLayoutSeconds > 0) state.counters["upgrade_time_ratio"] = seconds / g_currentLayoutSeconds;
}
BENCHMARK(BM_UpgradeResourcesV0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TuneAllocatorForLargeProjects();  // as the program does at start-up
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--rows=", 0) == 0) g_rows = std::max(1L, std::atol(a.c_str() + 7));
        else args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_dir.empty()) std::filesystem::remove_all(g_dir);
    return 0;
}
