#pragma once
// Frame-time helpers of the benchmarks that report percentiles of single frames.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <time.h>

namespace kalimo::bench {

// CPU time of this thread: on a shared machine wall time also counts the time other programs run.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The p-th percentile (0 … 100) of the samples; 0 when there are none.
inline double percentile(std::vector<double> v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * std::size_t(p) / 100)];
}

}  // namespace kalimo::bench
