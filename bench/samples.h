#pragma once
// Per-iteration seconds of the measured runs of one benchmark. The library also
// calls a benchmark with fewer iterations while it picks the iteration count; those
// first, colder runs are left out: only the runs with the largest iteration count
// (every repetition has it) count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace tovk::bench {

struct Sample {
    benchmark::IterationCount iterations;
    double seconds;
};

// The median of the samples of the runs with the most iterations; 0 for none.
inline double MedianSeconds(const std::vector<Sample>& samples) {
    if (samples.empty()) return 0;
    benchmark::IterationCount most = 0;
    for (const Sample& x : samples) most = std::max(most, x.iterations);
    std::vector<double> s;
    for (const Sample& x : samples)
        if (x.iterations == most) s.push_back(x.seconds);
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

// Adds this run's per-iteration seconds and returns the median so far.
inline double Record(std::vector<Sample>& samples, const benchmark::State& state, double seconds) {
    samples.push_back({state.iterations(), seconds});
    return MedianSeconds(samples);
}

}  // namespace tovk::bench
