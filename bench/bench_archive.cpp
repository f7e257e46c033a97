// Packing and unpacking a project with a large data file, against zlib's raw
// deflate and inflate of the same bytes in memory at the same level.
//
// The work files are generated once per run: ATemp.dat holds about 100,000
// record-like rows (bill items, norm resources, norm fees in their stored layouts,
// with GUIDs, GBK texts and prices), about 130 MB. Throughput is counted in
// uncompressed bytes; pack_speed_ratio and unpack_speed_ratio are ours / zlib's
// speed, the median over runs each paired with a baseline run right before it;
// archive_bytes is the size of the packed project.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/work_folder.h"
#include "data/globals.h"
#include "data/records.h"
#include "data/routines.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace fs = std::filesystem;
using namespace tovk;

namespace {

using Clock = std::chrono::steady_clock;

template <class R>
void AppendRecord(std::string& out, const R& r) {
    out.append(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string MakeDataFile() {
    static const char* kNames[] = {"土方开挖", "石方明挖", "混凝土浇筑 C25 二级配", "钢筋制作与安装",
                                   "模板制作与安装", "浆砌石护坡", "帷幕灌浆", "固结灌浆",
                                   "闸门安装", "启闭机安装", "砂砾石回填", "排水孔钻孔"};
    static const char* kUnits[] = {"m3", "t", "m2", "m", "台", "项"};
    static const char* kResources[] = {"人工", "水泥 42.5", "砂", "碎石", "钢筋", "柴油", "汽油", "电", "风", "水"};
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> qty(1, 50000), price(1, 2000);
    std::string out;
    out.reserve(140u << 20);
    out.append(28 + 64 * 22, '\0');  // room of a header and a directory
    for (int item = 0; item < 12000; ++item) {
        TFBFXRecord r{};
        r.UID = NewGuid();
        r.FlagLock = 6;
        r.OrdCode.set("5001" + FormatInt(100000 + item));
        r.Code.set(FormatInt(item + 1));
        r.Type.set(item % 20 == 0 ? "5" : "8");
        std::string name = kNames[rng() % 12];
        r.Name.set(name + " 第" + FormatInt(item % 97) + "段");
        r.Attr.set("1. 部位：" + name + "\n2. 要求：按设计图纸施工");
        r.Unit.set(kUnits[rng() % 6]);
        r.Quantity = std::round(qty(rng) * 100) / 100;
        r.Rate = std::round(price(rng) * 100) / 100;
        r.Total = std::round(r.Quantity * r.Rate * 100) / 100;
        r.Labor = std::round(r.Total * 0.2 * 100) / 100;
        r.Machine = std::round(r.Total * 0.3 * 100) / 100;
        r.Material = r.Total - r.Labor - r.Machine;
        r.Ratio = NullDouble;
        r.EquipmentRate = r.EquipmentTotal = NullDouble;
        r.Variable.set("QD" + FormatInt(item));
        r.DEID = item;
        r.RateClass = NullInt;
        AppendRecord(out, r);
    }
    for (int i = 0; i < 55000; ++i) {
        TDEHLRecord r{};
        r.UID = NewGuid();
        r.FlagLock = 6;
        r.OrdCode.set(FormatInt(i % 40 + 1));
        r.Code.set("ZC" + FormatInt(1000 + i % 300));
        r.Name.set(kResources[rng() % 10]);
        r.Spe.set(i % 3 == 0 ? "" : "综合");
        r.Unit.set(kUnits[rng() % 6]);
        r.Quantity = std::round(qty(rng)) / 1000;
        r.Price = std::round(price(rng) * 100) / 100;
        r.LimitedPrice = NullDouble;
        r.ResourceType.set(i % 2 ? "材料" : "人工");
        AppendRecord(out, r);
    }
    for (int i = 0; i < 33000; ++i) {
        TDEQFRecord r{};
        r.UID = NewGuid();
        r.FlagLock = 6;
        r.OrdCode.set(FormatInt(i % 12 + 1));
        r.Name.set(i % 2 ? "其他直接费" : "现场经费");
        r.Unit.set("%");
        r.Rate = (i % 9) + 0.5;
        r.Total = std::round(price(rng) * 100) / 100;
        r.Formula.set("直接费*费率");
        r.FeeID = i % 12;
        AppendRecord(out, r);
    }
    return out;
}

struct Project {
    fs::path root;
    std::vector<std::string> files;  // contents in archive order
    uint64_t totalBytes = 0;
    std::vector<std::string> streams;  // baseline raw deflate streams, same order
};

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Project& TheProject() {
    static Project* p = [] {
        auto* pr = new Project;
        std::string base = (fs::temp_directory_path() / "tovk-bench-XXXXXX").string();
        if (!::mkdtemp(base.data())) std::abort();
        pr->root = base;
        InitApplicationPaths(pr->root.string());
        pr->files = {"{\\rtf1\\ansi 招标须知}", "{\\rtf1\\ansi 填表须知}", "[费率设置]\r\n工程性质=新建\r\n",
                     std::string(600, 'a'), MakeDataFile()};
        for (size_t i = 0; i < kPackedWorkFiles.size(); ++i) {
            WriteFile(fs::path(g_TempPath) / std::string(kPackedWorkFiles[i]), pr->files[i]);
            pr->totalBytes += pr->files[i].size();
        }
        return pr;
    }();
    return *p;
}

// Raw deflate at level 6 into out, which is large enough (deflateBound) and
// already in memory, so that only compression is timed; returns the stream length.
size_t Deflate(const std::string& in, std::string& out) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) std::abort();
    size_t n = zs.total_out;
    deflateEnd(&zs);
    return n;
}

void Inflate(const std::string& in, std::string& out) {
    z_stream zs{};
    inflateInit2(&zs, -15);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END) std::abort();
    inflateEnd(&zs);
}

double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double DeflateBaselineOnce() {
    Project& p = TheProject();
    static std::vector<std::string> outs;
    static std::vector<size_t> lengths;
    outs.resize(p.files.size());
    lengths.resize(p.files.size());
    for (size_t i = 0; i < p.files.size(); ++i)
        if (outs[i].empty()) outs[i].assign(deflateBound(nullptr, p.files[i].size()) + 64, '\0');
    auto t0 = Clock::now();
    for (size_t i = 0; i < p.files.size(); ++i) lengths[i] = Deflate(p.files[i], outs[i]);
    double s = SecondsSince(t0);
    p.streams.resize(p.files.size());
    for (size_t i = 0; i < p.files.size(); ++i) p.streams[i].assign(outs[i], 0, lengths[i]);
    return s;
}

double InflateBaselineOnce() {
    Project& p = TheProject();
    if (p.streams.empty()) DeflateBaselineOnce();
    static std::vector<std::string> outs;
    outs.resize(p.files.size());
    for (size_t i = 0; i < p.files.size(); ++i) outs[i].resize(p.files[i].size());
    auto t0 = Clock::now();
    for (size_t i = 0; i < p.files.size(); ++i) Inflate(p.streams[i], outs[i]);
    double s = SecondsSince(t0);
    if (outs.back() != p.files.back()) std::abort();
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void RunBaseline(benchmark::State& state, double (*once)()) {
    for (auto _ : state) state.SetIterationTime(once());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheProject().totalBytes));
}

void BM_DeflateBaseline(benchmark::State& state) { RunBaseline(state, &DeflateBaselineOnce); }
void BM_InflateBaseline(benchmark::State& state) { RunBaseline(state, &InflateBaselineOnce); }

// Times `product` per iteration. Right before each timed run the baseline runs
// once (untimed for this benchmark), and the ratio counter is the median of the
// per-pair ratios baseline / product, so that a change of machine load during the
// run affects both sides of each pair alike.
void RunAgainstBaseline(benchmark::State& state, double (*baseline)(), const std::function<double()>& product,
                        const char* counter) {
    std::vector<double> ratios;
    for (auto _ : state) {
        double base = baseline();
        double s = product();
        if (s <= 0) {
            state.SkipWithError("operation failed");
            return;
        }
        ratios.push_back(base / s);
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheProject().totalBytes));
    state.counters[counter] = Median(ratios);
}

void BM_Pack(benchmark::State& state) {
    std::string archive = (TheProject().root / "bench.SL").string();
    RunAgainstBaseline(state, &DeflateBaselineOnce, [&] {
        auto t0 = Clock::now();
        return PackProject(archive, "") ? SecondsSince(t0) : -1.0;
    }, "pack_speed_ratio");
    std::error_code ec;
    state.counters["archive_bytes"] = static_cast<double>(fs::file_size(archive, ec));
}

void BM_Unpack(benchmark::State& state) {
    Project& p = TheProject();
    std::string archive = (p.root / "bench.SL").string();
    if (!fs::exists(archive) && !PackProject(archive, "")) {
        state.SkipWithError("PackProject failed");
        return;
    }
    fs::path dest = p.root / "unpacked";
    RunAgainstBaseline(state, &InflateBaselineOnce, [&] {
        std::error_code ec;
        fs::remove_all(dest, ec);
        fs::create_directories(dest, ec);
        auto t0 = Clock::now();
        return UnpackProject(archive, dest.string(), "") ? SecondsSince(t0) : -1.0;
    }, "unpack_speed_ratio");
}

// Each iteration handles about 130 MB; a few iterations give stable figures.
BENCHMARK(BM_DeflateBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InflateBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Unpack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(TheProject().root, ec);
    return 0;
}
