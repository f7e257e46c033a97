// GBK decoding of record texts against glibc iconv of the same bytes.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

#include "data/base/gbk.h"

namespace {

std::string SampleGbk() {
    std::string utf8;
    for (int i = 0; i < 200; ++i) utf8 += "混凝土浇筑 C25 二级配 立方米 水工建筑物 ";
    return tovk::Utf8ToGbk(utf8);
}

void BM_IconvBaseline(benchmark::State& state) {
    std::string in = SampleGbk();
    // Twice the input is room enough: a two-byte GBK character becomes at most three UTF-8 bytes,
    // an ASCII byte stays one.
    std::string out(in.size() * 2, '\0');
    iconv_t cd = iconv_open("UTF-8", "GBK");
    for (auto _ : state) {
        // iconv advances both pointers and counts both sizes down, so each iteration sets them
        // anew; otherwise later passes would find no input left.
        char* ip = in.data();
        char* op = out.data();
        size_t il = in.size(), ol = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &ip, &il, &op, &ol);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    // Counts GBK input bytes, as BM_GbkToUtf8 does, so the two throughputs compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_IconvBaseline);

void BM_GbkToUtf8(benchmark::State& state) {
    std::string in = SampleGbk();
    for (auto _ : state) benchmark::DoNotOptimize(tovk::GbkToUtf8(in));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_GbkToUtf8);

}  // namespace

BENCHMARK_MAIN();
