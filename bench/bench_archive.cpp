// Packing and unpacking a large project against the plain way of doing the same
// work with zlib, file to file.
//
//   bench_archive [benchmark flags]
//
// The project: the five work files of a generated project of 20,000 bill items
// (each with 3 norm resources and 2 norm fees, and the other tables in proportion:
// the grid benchmark's project), whose data file is about 190 MB.
//
// Baselines, measured in the same run, each right before one run of the product:
//   pack    each work file read with read(2) in pieces of 256 KiB, deflated by zlib
//           at level 6 as one stream, its CRC-32 computed by zlib, the stream written
//           with write(2) into a new file;
//   unpack  each of those streams inflated by zlib through a buffer of 256 KiB, its
//           CRC-32 computed, the bytes written with write(2) into a new file.
// Measured: PackProject of the work folder, UnpackProject of its archive into an
// emptied folder.
// Counters: pack_speed_ratio and unpack_speed_ratio = baseline time / product time,
// the median over the pairs (goals: pack >= 3.0 with 4 or more cores, >= 1.8 on 2
// cores; unpack >= 2.5 on any number of cores); archive_size_ratio = archive bytes /
// the zlib level-6 streams' bytes (goal <= 1.02); cores = the cores the process may
// run on; load_avg_1m = the system's load average when the run started.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "data/archive.h"
#include "data/attrfile.h"
#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/memory_tuning.h"
#include "data/work_folder.h"

namespace fs = std::filesystem;
using namespace tovk;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPiece = 256 * 1024;

double g_loadAverage = 0;

struct Project {
    fs::path root;
    std::vector<fs::path> files;  // the work files, in archive order
    uint64_t totalBytes = 0;
    std::vector<std::string> streams;  // the baseline's zlib streams, same order
    uint64_t streamBytes = 0;
};

Project& TheProject() {
    static Project* p = [] {
        auto* pr = new Project;
        std::string base = (fs::temp_directory_path() / "tovk-bench-archive-XXXXXX").string();
        if (!::mkdtemp(base.data())) std::abort();
        pr->root = base;
        InitApplicationPaths(pr->root.string());
        {
            TYQDataBase db(g_TempPath + "ATemp.dat");
            tovk::bench::Generate(db, {20000, 2, 3, 40816});
            db.SaveAll();
        }
        TPrjAttri attr;
        attr.ProjectName = "基准工程";
        WriteProjectAttrFile(g_TempPath + "ATemp.arr", attr);
        WriteFileAtomic(g_TempPath + "ATemp.zb", "{\\rtf1\\ansi\\ansicpg936 招标说明}");
        WriteFileAtomic(g_TempPath + "ATemp.tb", "{\\rtf1\\ansi\\ansicpg936 填表须知}");
        WriteFileAtomic(g_TempPath + "FLSZ.ini", Utf8ToGbk("[费率设置]\r\n工程性质=新建\r\n"));
        for (std::string_view name : kPackedWorkFiles) {
            pr->files.push_back(fs::path(g_TempPath) / std::string(name));
            pr->totalBytes += fs::file_size(pr->files.back());
        }
        return pr;
    }();
    return *p;
}

double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void WriteOrDie(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) std::abort();
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// The pack baseline: every file read in pieces, deflated as one zlib stream of level
// 6, its CRC computed and the stream written to one new file. Keeps the streams.
double PackBaselineOnce() {
    Project& p = TheProject();
    std::vector<unsigned char> in(kPiece), out(kPiece);
    p.streams.assign(p.files.size(), {});
    p.streamBytes = 0;
    const fs::path target = p.root / "baseline.z";
    fs::remove(target);
    auto t0 = Clock::now();
    const int outFd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outFd < 0) std::abort();
    for (size_t i = 0; i < p.files.size(); ++i) {
        const int fd = ::open(p.files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) std::abort();
        z_stream zs{};
        deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        uLong crc = crc32(0, nullptr, 0);
        int flush = Z_NO_FLUSH;
        do {
            const ssize_t n = ::read(fd, in.data(), in.size());
            if (n < 0) std::abort();
            crc = crc32(crc, in.data(), static_cast<uInt>(n));
            flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(n);
            do {
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                deflate(&zs, flush);
                const size_t have = out.size() - zs.avail_out;
                WriteOrDie(outFd, out.data(), have);
                p.streams[i].append(reinterpret_cast<const char*>(out.data()), have);
            } while (zs.avail_out == 0);
        } while (flush != Z_FINISH);
        benchmark::DoNotOptimize(crc);
        p.streamBytes += zs.total_out;
        deflateEnd(&zs);
        ::close(fd);
    }
    ::close(outFd);
    return SecondsSince(t0);
}

// The unpack baseline: every stream inflated through a buffer, its CRC computed, the
// bytes written to a new file.
double UnpackBaselineOnce() {
    Project& p = TheProject();
    if (p.streams.empty()) PackBaselineOnce();
    std::vector<unsigned char> out(kPiece);
    const fs::path dest = p.root / "baseline-out";
    fs::remove_all(dest);
    fs::create_directories(dest);
    auto t0 = Clock::now();
    for (size_t i = 0; i < p.files.size(); ++i) {
        const int fd = ::open((dest / p.files[i].filename()).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        z_stream zs{};
        inflateInit2(&zs, -15);
        zs.next_in = reinterpret_cast<Bytef*>(p.streams[i].data());
        zs.avail_in = static_cast<uInt>(p.streams[i].size());
        uLong crc = crc32(0, nullptr, 0);
        int r = Z_OK;
        while (r != Z_STREAM_END) {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            r = inflate(&zs, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END) std::abort();
            const size_t have = out.size() - zs.avail_out;
            crc = crc32(crc, out.data(), static_cast<uInt>(have));
            WriteOrDie(fd, out.data(), have);
        }
        benchmark::DoNotOptimize(crc);
        inflateEnd(&zs);
        ::close(fd);
    }
    return SecondsSince(t0);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

unsigned Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 0;
}

// Times product per iteration, the baseline running once right before each timed
// run; the ratio counter is the median of the per-pair ratios baseline / product,
// so that a change of the machine's load affects both sides of a pair alike.
void RunAgainstBaseline(benchmark::State& state, double (*baseline)(), const std::function<double()>& product,
                        const char* counter) {
    std::vector<double> ratios;
    for (auto _ : state) {
        const double base = baseline();
        const double s = product();
        if (s <= 0) {
            state.SkipWithError("operation failed");
            return;
        }
        ratios.push_back(base / s);
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheProject().totalBytes));
    state.counters[counter] = Median(ratios);
    state.counters["cores"] = Cores();
    state.counters["load_avg_1m"] = g_loadAverage;
}

void BM_Pack(benchmark::State& state) {
    Project& p = TheProject();
    const std::string archive = (p.root / "bench.SL").string();
    RunAgainstBaseline(state, &PackBaselineOnce, [&] {
        auto t0 = Clock::now();
        return PackProject(archive, "") ? SecondsSince(t0) : -1.0;
    }, "pack_speed_ratio");
    std::error_code ec;
    const double bytes = static_cast<double>(fs::file_size(archive, ec));
    state.counters["archive_bytes"] = bytes;
    if (p.streamBytes > 0) state.counters["archive_size_ratio"] = bytes / static_cast<double>(p.streamBytes);
}

void BM_Unpack(benchmark::State& state) {
    Project& p = TheProject();
    const std::string archive = (p.root / "bench.SL").string();
    if (!fs::exists(archive) && !PackProject(archive, "")) {
        state.SkipWithError("PackProject failed");
        return;
    }
    const fs::path dest = p.root / "unpacked";
    RunAgainstBaseline(state, &UnpackBaselineOnce, [&] {
        std::error_code ec;
        fs::remove_all(dest, ec);
        fs::create_directories(dest, ec);
        auto t0 = Clock::now();
        return UnpackProject(archive, dest.string(), "") ? SecondsSince(t0) : -1.0;
    }, "unpack_speed_ratio");
}

// Each iteration handles about 190 MB; a few iterations give stable medians.
BENCHMARK(BM_Pack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Unpack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    TuneAllocatorForLargeProjects();  // as the program does at start-up
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) g_loadAverage = load[0];
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(TheProject().root, ec);
    return 0;
}
